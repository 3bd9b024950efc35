/*
 * Shows the conversations as rows with check boxes and hands the checked ones to ChatForwarder.
 * The constructor fills the list from the conversation model, or starts load() when the model is
 * empty; both ways end in showConversations(), which builds the rows through rowFor(). The rows,
 * m_checks and m_conversations share one index: row i, box i and conversation i belong together.
 * The click handler, targets() and setChecked() rely on that order, so the three have to be
 * rebuilt together.
 */
#include "platform/chat/kit/ChatForwardScreen.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatDefaultHead.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace kolvane::chat {

// With a filled model the rows are built and `loaded` is emitted inside this constructor, before a
// caller can connect to it. A caller can read conversations() right after construction to cover
// that case.
ChatForwardScreen::ChatForwardScreen(QList<ChatMessage> messages, ChatForwarder::Mode mode, ChatConversation source,
    FaceBuilder faceBuilder, QWidget* parent)
    : QWidget(parent)
    , m_messages(std::move(messages))
    , m_mode(mode)
    , m_source(std::move(source))
    , m_faceBuilder(std::move(faceBuilder))
{
    setObjectName(QStringLiteral("forwardScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("forwardTargets"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    column->addWidget(m_list);
    // A click anywhere on a row turns its check box.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Rows and boxes are appended in the same order, so the row number is also the index of
        // the box.
        const int row = m_list->row(item);
        if (row >= 0 && row < m_checks.size())
            m_checks.at(row)->toggle();
    });
    const QList<ChatConversation> known = ChatConversationModel::instance().conversations();
    if (known.isEmpty())
        load();
    else
        showConversations(known);
}

QCoro::Task<> ChatForwardScreen::load()
{
    // The screen may be closed while the request runs. The guarded pointer is tested after the
    // wait, before a member is touched; on a failed answer the list stays empty and `loaded` is
    // not emitted.
    QPointer<ChatForwardScreen> self(this);
    const ChatResult<ChatConversationPage> page
        = co_await ChatClientManager::instance().sdk().getConversationList(QString(), 100);
    if (!self || !page.ok())
        co_return;
    showConversations(page.data.conversationList);
}

// Besides building the widget, this appends the row's box to m_checks, so it has to be called once
// per conversation, in list order.
QWidget* ChatForwardScreen::rowFor(const ChatConversation& conversation)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("forwardTarget_") + conversation.conversationID);
    row->setFixedHeight(RowHeight);
    auto* line = new QHBoxLayout(row);
    // The margins 10 and 11 take 21 of the 61 pixels of RowHeight, which leaves exactly the 40 of
    // FaceSide.
    line->setContentsMargins(12, 10, 12, 11);
    line->setSpacing(12);
    auto* check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("forwardCheck"));
    // The count is taken afresh from all boxes, so it is right whether the box was turned by a
    // click, a row click or setChecked().
    connect(check, &QCheckBox::toggled, this, [this] { Q_EMIT targetsChanged(int(targets().size())); });
    line->addWidget(check);
    m_checks.append(check);
    // A builder may be absent or return null for a conversation; both cases fall back to the
    // default head.
    QWidget* face = m_faceBuilder ? m_faceBuilder(conversation, FaceSide) : nullptr;
    if (!face) {
        auto* head = new QLabel;
        head->setPixmap(ChatDefaultHead::picture(conversation.type, FaceSide));
        face = head;
    }
    // The row takes ownership here, whoever made the face, so the face goes when the row goes.
    face->setParent(row);
    face->setObjectName(QStringLiteral("forwardFace"));
    face->setFixedSize(FaceSide, FaceSide);
    // The clicks on the face count for the row.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(face);
    // The name as the conversation list gives it; peer-chosen, so plain text.
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("forwardName"));
    name->setTextFormat(Qt::PlainText);
    name->setText(conversation.showName);
    // The label's own width is ignored, so a long name can't widen the row; the stretch below
    // gives it the space that is left.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = name->font();
    font.setPixelSize(14);
    name->setFont(font);
    line->addWidget(name, 1);
    return row;
}

void ChatForwardScreen::showConversations(const QList<ChatConversation>& list)
{
    m_conversations = list;
    // The boxes belong to the row widgets that the list drops in clear(), so their pointers are
    // forgotten first.
    m_checks.clear();
    m_list->clear();
    for (const ChatConversation& conversation : list) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, conversation.conversationID);
        // Enabled is enough for itemClicked to arrive; without the selectable flag a click leaves
        // no highlight.
        item->setFlags(Qt::ItemIsEnabled);
        // The list sizes a row by its item and not by the widget set on it, so the height has to
        // be given here too.
        item->setSizeHint(QSize(0, RowHeight));
        m_list->setItemWidget(item, rowFor(conversation));
    }
    Q_EMIT loaded();
}

// The answer follows the order of the list, not the order in which the boxes were checked.
QList<ChatConversation> ChatForwardScreen::targets() const
{
    QList<ChatConversation> chosen;
    for (qsizetype i = 0; i < m_checks.size() && i < m_conversations.size(); ++i) {
        if (m_checks.at(i)->isChecked())
            chosen.append(m_conversations.at(i));
    }
    return chosen;
}

// An id that isn't listed changes nothing. `targetsChanged` follows only if the box really changes
// state.
void ChatForwardScreen::setChecked(const QString& conversationID, bool checked)
{
    for (qsizetype i = 0; i < m_checks.size() && i < m_conversations.size(); ++i) {
        if (m_conversations.at(i).conversationID == conversationID)
            m_checks.at(i)->setChecked(checked);
    }
}

// The messages, targets and source are copied into the forwarder's coroutine at this call. Boxes
// turned later don't alter a running forward, and it doesn't read this screen again.
QCoro::Task<ChatResult<>> ChatForwardScreen::forward(ChatForwarder::Progress progress)
{
    return ChatForwarder::forward(m_messages, targets(), m_mode, m_source, std::move(progress));
}

} // namespace kolvane::chat
