/*
 * Shows one message's reactions as a row of chips and name labels that follows a model. A signal
 * from the model leads to rebuild(), which drops the row and lays it out again from the model's
 * current data, so nothing is patched in place. A click on a chip goes to the model's toggle() and
 * leaves the row alone until the model signals. The child widgets are the record of what is shown:
 * the two text accessors read them back by type and object name.
 */
#include "platform/chat/kit/ChatReactionPanel.h"

#include "platform/chat/kit/ChatReactionModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QToolButton>

namespace kolvane::chat {

ChatReactionPanel::ChatReactionPanel(ChatReactionModel* model, const QString& msgID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_msgID(msgID)
{
    setObjectName(QStringLiteral("reactionList"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(4);
    // rebuild() inserts from index 0, so this stretch stays last and keeps the row packed at its
    // leading edge.
    line->addStretch(1);
    if (m_model) {
        connect(m_model, &ChatReactionModel::changed, this, [this](const QString& changed) {
            // The signal carries the id of the message that changed; other messages' changes are
            // passed over.
            if (changed == m_msgID)
                rebuild();
        });
        // A name is not tied to one message, so this connection has no check against m_msgID.
        connect(m_model, &ChatReactionModel::namesChanged, this, &ChatReactionPanel::rebuild);
        m_model->request(msgID);
    }
    // Runs without a model too, which leaves the row empty and the panel hidden.
    rebuild();
}

QStringList ChatReactionPanel::reactorTexts() const
{
    QStringList texts;
    // The label's own text is HTML, so the readable names are taken from the "plainText" property
    // set in reactorNames().
    for (const QLabel* names : findChildren<QLabel*>(QStringLiteral("reactorNames"), Qt::FindDirectChildrenOnly)) {
        texts.append(names->property("plainText").toString());
    }
    return texts;
}

QStringList ChatReactionPanel::chipTexts() const
{
    QStringList texts;
    for (const QToolButton* chip : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        texts.append(chip->text());
    return texts;
}

QLabel* ChatReactionPanel::reactorNames(const QStringList& userIDs)
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("reactorNames"));
    label->setProperty("kind", QStringLiteral("weak"));
    label->setTextFormat(Qt::RichText);
    QStringList links;
    QStringList plain;
    for (const QString& id : userIDs) {
        // Without a model the raw id stands in for the name.
        const QString name = m_model ? m_model->displayName(id) : id;
        plain.append(name);
        // Names and ids come from peers: escaped, the id carried percent-encoded.
        links.append(QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">%2</a>")
                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(id)), name.toHtmlEscaped()));
    }
    label->setText(links.join(QStringLiteral("、")));
    label->setProperty("plainText", plain.join(QStringLiteral("、")));
    // Undoes the encoding of the href: an id "a/b" travels as "a%2Fb" and is emitted as "a/b"
    // again.
    connect(label, &QLabel::linkActivated, this,
        [this](const QString& link) { Q_EMIT memberTapped(QUrl::fromPercentEncoding(link.toLatin1())); });
    return label;
}

void ChatReactionPanel::rebuild()
{
    auto* line = static_cast<QHBoxLayout*>(layout());
    // Deleting a child also removes its layout item, so after both loops the stretch alone is left
    // and inserting can start at 0.
    for (QToolButton* chip : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        delete chip;
    for (QLabel* names : findChildren<QLabel*>(QStringLiteral("reactorNames"), Qt::FindDirectChildrenOnly))
        delete names;
    const QList<ChatReaction> reactions = m_model ? m_model->reactions(m_msgID) : QList<ChatReaction>();
    int at = 0;
    for (const ChatReaction& reaction : reactions) {
        auto* chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("reactionChip"));
        chip->setProperty("kind", reaction.reactedByMyself ? QStringLiteral("primary") : QStringLiteral("tag"));
        chip->setAutoRaise(true);
        // Peer text, shown as it is.
        chip->setText(reaction.reactionID + QLatin1Char(' ') + QString::number(reaction.totalUserCount));
        // Always rich text, escaped, so that no user id is taken for markup.
        chip->setToolTip(
            QStringLiteral("<p>%1</p>").arg(reaction.partialUserList.join(QStringLiteral("、")).toHtmlEscaped()));
        const QString reactionID = reaction.reactionID;
        connect(chip, &QToolButton::clicked, this, [this, reactionID] {
            if (m_model)
                m_model->toggle(m_msgID, reactionID);
        });
        // With names on the first reaction and none on the second, the order is chip at 0, names
        // at 1, chip at 2.
        line->insertWidget(at++, chip);
        if (!reaction.partialUserList.isEmpty()) {
            line->insertWidget(at++, reactorNames(reaction.partialUserList));
            if (m_model)
                m_model->requestNames(reaction.partialUserList);
        }
    }
    setVisible(!reactions.isEmpty());
}

} // namespace kolvane::chat
