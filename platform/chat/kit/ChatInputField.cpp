/*
 * Lays out the editor with its tool buttons and panels, and turns key presses and panel choices
 * into text or signals. Typing "@" runs through three steps: onContentsChange() notes the position
 * in m_atStart, updateAtPanel() filters the panel as the cursor moves, and addMention() replaces
 * the typed part with the chosen name. m_atStart is -1 whenever no mention is being completed, and
 * closeAtPanel() is the one place that resets it. Mentions are remembered in m_mentions and
 * checked against the text when they are read.
 */
#include "platform/chat/kit/ChatInputField.h"

#include "platform/chat/kit/ChatAtMemberPanel.h"
#include "platform/chat/kit/ChatStickerPanel.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/views/ResourceIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvane::chat {

ChatInputField::ChatInputField(ChatStickers::PathPart prefix, ChatStickers::PathPart suffix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("inputField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // The order in which widgets join the column is their order on screen: member panel, tool
    // buttons, editor, send button, stickers, more panel.
    m_atPanel = new ChatAtMemberPanel(this);
    m_atPanel->hide();
    column->addWidget(m_atPanel);
    connect(m_atPanel, &ChatAtMemberPanel::memberChosen, this, &ChatInputField::addMention);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    m_stickerButton = new QToolButton(this);
    m_stickerButton->setObjectName(QStringLiteral("stickerButton"));
    m_stickerButton->setAutoRaise(true);
    ResourceIcons::setIcon(m_stickerButton, ResourceIcons::Name::Smile);
    m_stickerButton->setIconSize(QSize(20, 20));
    m_stickerButton->setCheckable(true);
    // A click has already flipped the checkable button when this slot runs; the slot sets the
    // checked state again from the panel, so the two can't drift apart.
    connect(m_stickerButton, &QToolButton::clicked, this, &ChatInputField::toggleStickerPanel);
    tools->addWidget(m_stickerButton);
    m_moreButton = new QToolButton(this);
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setAutoRaise(true);
    ResourceIcons::setIcon(m_moreButton, ResourceIcons::Name::Plus);
    m_moreButton->setIconSize(QSize(20, 20));
    m_moreButton->setCheckable(true);
    connect(m_moreButton, &QToolButton::clicked, this, &ChatInputField::toggleMorePanel);
    tools->addWidget(m_moreButton);
    tools->addStretch(1);
    column->addLayout(tools);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("messageInput"));
    m_editor->setFixedHeight(96);
    // The filter sees Enter and the arrow keys before the editor does, which lets eventFilter()
    // take them for sending and for the member panel.
    m_editor->installEventFilter(this);
    connect(m_editor->document(), &QTextDocument::contentsChange, this, &ChatInputField::onContentsChange);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &ChatInputField::updateAtPanel);
    column->addWidget(m_editor);

    m_send = new QPushButton(ChatTranslation::tr(QStringLiteral("发送")), this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setProperty("kind", QStringLiteral("primary"));
    // Clicked, it leaves the keys with the text: the next message is typed at once.
    m_send->setFocusPolicy(Qt::TabFocus);
    connect(m_send, &QPushButton::clicked, this, &ChatInputField::sendRequested);
    column->addWidget(m_send, 0, Qt::AlignRight);

    m_stickers = new ChatStickerPanel(std::move(prefix), std::move(suffix), this);
    m_stickers->hide();
    column->addWidget(m_stickers);
    connect(m_stickers, &ChatStickerPanel::emojiChosen, this, [this](const QString& emoji) {
        // The emoji goes in at the cursor, and the sticker panel stays open so that several can be
        // picked in a row.
        m_editor->insertPlainText(emoji);
        m_editor->setFocus();
    });
    connect(m_stickers, &ChatStickerPanel::stickerChosen, this, &ChatInputField::stickerChosen);

    m_more = new ChatMorePanel(this);
    m_more->hide();
    column->addWidget(m_more);
    connect(m_more, &ChatMorePanel::filesChosen, this, [this](ChatMorePanel::Kind kind, const QStringList& paths) {
        // The panels are closed before the files are announced, so listeners find the field
        // already tidied.
        hideAllPanels();
        Q_EMIT filesChosen(kind, paths);
    });
}

QString ChatInputField::text() const { return m_editor->toPlainText(); }

// An open completion is ended before the text changes, because its position refers to the old
// text. The cursor then goes to the end, as setPlainText() leaves it at the start.
void ChatInputField::setText(const QString& text)
{
    m_mentions.clear();
    closeAtPanel();
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
}

// Mentions aren't removed when their text is deleted; they are filtered out here instead. If Ann
// is mentioned twice and Bob once, and "@Bob" is then deleted, the answer holds Ann's id once.
QStringList ChatInputField::atUserList() const
{
    const QString current = text();
    QStringList ids;
    for (const Mention& mention : m_mentions) {
        if (!ids.contains(mention.userID) && current.contains(QLatin1Char('@') + mention.name))
            ids << mention.userID;
    }
    return ids;
}

void ChatInputField::setGroupMembers(const QList<ChatGroupMember>& members, bool offerAll)
{
    m_group = true;
    // Offering "all" is enough to open the panel, even when the member list is empty.
    m_hasMembers = !members.isEmpty() || offerAll;
    m_atPanel->setMembers(members, offerAll);
}

// Outside a group "@" is plain text: with m_group false, onContentsChange() ignores it.
void ChatInputField::clearGroupMembers()
{
    m_group = false;
    m_hasMembers = false;
    m_atPanel->setMembers({}, false);
    closeAtPanel();
}

// Both parts are needed: the name for the text, the id for atUserList(). The insertion adds more
// than one character, so it doesn't open the member panel.
void ChatInputField::startMention(const QString& name, const QString& userID)
{
    if (name.isEmpty() || userID.isEmpty())
        return;
    m_mentions.append(Mention { name, userID });
    m_editor->insertPlainText(QLatin1Char('@') + name + QLatin1Char(' '));
    requestFocus();
}

void ChatInputField::addMention(const QString& name, const QString& userID)
{
    QTextCursor cursor = m_editor->textCursor();
    // Read before closeAtPanel() sets it to -1.
    const int start = m_atStart;
    closeAtPanel();
    if (name.isEmpty() || userID.isEmpty())
        return;
    m_mentions.append(Mention { name, userID });
    // With "hi @an" the "@" is at 3 and the cursor at 6, so characters 3 to 5 are replaced and the
    // text becomes "hi @Anna ". Without a completion in progress the mention is inserted at the
    // cursor.
    if (start >= 0 && start < cursor.position()) {
        // Replace "@" and what was typed after it.
        cursor.setPosition(start);
        // `cursor` is a copy, so the editor's own cursor still stands at the end of the typed part
        // and gives the end of the selection.
        cursor.setPosition(m_editor->textCursor().position(), QTextCursor::KeepAnchor);
        cursor.insertText(QLatin1Char('@') + name + QLatin1Char(' '));
        m_editor->setTextCursor(cursor);
    } else {
        m_editor->insertPlainText(QLatin1Char('@') + name + QLatin1Char(' '));
    }
    requestFocus();
}

// Closes all three panels and clears both buttons. `panelsHidden` is emitted even if nothing was
// open.
void ChatInputField::hideAllPanels()
{
    m_stickers->hide();
    m_more->hide();
    m_stickerButton->setChecked(false);
    m_moreButton->setChecked(false);
    closeAtPanel();
    Q_EMIT panelsHidden();
}

void ChatInputField::requestFocus() { m_editor->setFocus(Qt::OtherFocusReason); }

void ChatInputField::toggleStickerPanel()
{
    // isHidden() tells whether the panel itself was hidden, while isVisible() would also be false
    // when a parent isn't shown yet.
    const bool show = m_stickers->isHidden();
    // The sticker and more panels share the space below the editor, so opening one closes the
    // other.
    m_more->hide();
    m_moreButton->setChecked(false);
    m_stickers->setVisible(show);
    m_stickerButton->setChecked(show);
}

void ChatInputField::toggleMorePanel()
{
    const bool show = m_more->isHidden();
    m_stickers->hide();
    m_stickerButton->setChecked(false);
    m_more->setVisible(show);
    m_moreButton->setChecked(show);
}

void ChatInputField::onContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    // A single added character stands for typing. Longer insertions, such as pasted text, don't
    // start a completion even if they contain "@".
    if (!m_group || !m_hasMembers || added != 1)
        return;
    if (m_editor->document()->characterAt(position) != QLatin1Char('@'))
        return;
    // A second "@" simply moves the start, and the completion continues from the newer one.
    m_atStart = position;
    // The cursor moves after this signal; the panel follows it.
}

void ChatInputField::updateAtPanel()
{
    if (m_atStart < 0)
        return;
    const int cursor = m_editor->textCursor().position();
    const QString all = m_editor->toPlainText();
    // The completion ends when the cursor moves to or before the "@", or when the "@" itself is
    // gone, for example after a backspace.
    if (cursor <= m_atStart || m_atStart >= all.size() || all.at(m_atStart) != QLatin1Char('@')) {
        closeAtPanel();
        return;
    }
    // For "hi @an" with the start at 3 and the cursor at 6 this takes 2 characters from index 4:
    // "an". Right after "@" the query is empty.
    const QString query = all.mid(m_atStart + 1, cursor - m_atStart - 1);
    // A space or line break ends the name, and so does a query the panel's filter refuses. The
    // panel then stays closed until "@" is typed again, even if the query is shortened.
    if (query.contains(QLatin1Char(' ')) || query.contains(QLatin1Char('\n')) || !m_atPanel->filter(query)) {
        closeAtPanel();
        return;
    }
    m_atPanel->show();
}

void ChatInputField::closeAtPanel()
{
    m_atStart = -1;
    m_atPanel->hide();
}

// Returning true keeps a key from the editor, so a chosen member or a sent message leaves no line
// break behind. Other keys go on to the editor as usual.
bool ChatInputField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // This comes before the send check: while the panel is open, Enter picks the current
        // member and doesn't send.
        if (m_atPanel->isVisible()) {
            if (enter) {
                m_atPanel->chooseCurrent();
                return true;
            }
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                m_atPanel->moveCurrent(key->key() == Qt::Key_Up ? -1 : 1);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                closeAtPanel();
                return true;
            }
        }
        // Only Shift and Ctrl are tested, because the Enter key of the number pad brings a
        // modifier of its own and should send as well.
        if (enter && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            Q_EMIT sendRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kolvane::chat
