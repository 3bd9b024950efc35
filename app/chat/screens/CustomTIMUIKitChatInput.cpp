/*
 * Takes what the user feeds into a chat besides typed text, namely chosen files, dropped files and
 * stickers, turns it into created messages and hands those to the Sender given at construction.
 * Chosen files go through sendOneByOne, while dropped files pass a confirmation and a
 * per-conversation queue that sendWaiting empties. Much of the work runs in coroutines that may
 * outlive the widget or the open conversation, so they hold a QPointer and their own copies across
 * each wait. setConversation must come first: without a conversation, drags, drops, files and
 * stickers are ignored. Panel closing hangs on an application-wide event filter, and drop events
 * are heard only while the widget is shown.
 */
#include "chat/screens/CustomTIMUIKitChatInput.h"

#include "chat/screens/ChatQuestionCard.h"
#include "platform/channels/PluginEvents.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatFileDropOverlay.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatSendFileConfirmation.h"
#include "platform/chat/kit/ChatThrottle.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "platform/chat/kit/ChatWaitingFiles.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"

#include <QApplication>
#include <QCoroTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

#include <chrono>

using namespace kolvane::chat;

namespace {
// Conversations whose waiting files are being sent right now: one sender each.
QSet<QString>& sendingConversations()
{
    // Function-local and static, so every input widget shares one set and a send that outlives its
    // view still holds its entry. There is no lock, so it must be used from one thread.
    static QSet<QString> ids;
    return ids;
}

// Names both the waiting queue and the running sender, so the two must get the same key. Without a
// conversationID it is built from the type: group "7" gives "group_7" and user "7" gives "c2c_7",
// which keeps equal ids apart.
QString keyOf(const ChatConversation& conversation)
{
    if (!conversation.conversationID.isEmpty())
        return conversation.conversationID;
    return conversation.type == ConversationType::Group ? QStringLiteral("group_") + conversation.groupID
                                                        : QStringLiteral("c2c_") + conversation.userID;
}

// `path` is taken by value because the coroutine still needs it after a suspension, when a
// caller's reference may be gone.
QCoro::Task<ChatResult<ChatCreatedMessage>> createFor(ChatMorePanel::Kind kind, QString path)
{
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    const QFileInfo info(path);
    switch (kind) {
    case ChatMorePanel::Picture:
        co_return co_await sdk.createImageMessage(path);
    case ChatMorePanel::Video: {
        // The type is the part after the last dot in lower case: "clip.MP4" gives "mp4", and a
        // name without a dot gives an empty type.
        const QString type = info.suffix().toLower();
        const QString noSnapshot;
        co_return co_await sdk.createVideoMessage(path, type, 0, noSnapshot);
    }
    case ChatMorePanel::File:
        break;
    }
    const QString name = info.fileName();
    co_return co_await sdk.createFileMessage(path, name);
}
} // namespace

CustomTIMUIKitChatInput::CustomTIMUIKitChatInput(
    Settings settings, QWidget* chatView, QWidget* messageArea, Sender sender)
    : QWidget(chatView)
    , m_settings(std::move(settings))
    , m_chatView(chatView)
    , m_messageArea(messageArea)
    , m_sender(std::move(sender))
{
    setObjectName(QStringLiteral("inputArea"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new ChatInputField(m_settings.emojiPathPrefix, m_settings.emojiPathSuffix, this);
    column->addWidget(m_field);
    connect(m_field, &ChatInputField::stickerChosen, this, &CustomTIMUIKitChatInput::sendSticker);
    connect(m_field, &ChatInputField::filesChosen, this, &CustomTIMUIKitChatInput::sendChosenFiles);

    // A child of the chat view, not of this widget, so that it can cover the whole view and not
    // just the input strip.
    m_overlay = new ChatFileDropOverlay(chatView);
    m_overlay->hide();
    m_panelHider = new ChatThrottle(
        60, [this] { m_field->hideAllPanels(); }, this);
    // Pointer moves over rows that do not track the mouse reach only the
    // application's filters.
    qApp->installEventFilter(this);
}

// Ends the watch before the members are destroyed, as eventFilter reads m_messageArea and m_field.
CustomTIMUIKitChatInput::~CustomTIMUIKitChatInput() { qApp->removeEventFilter(this); }

void CustomTIMUIKitChatInput::setConversation(const ChatConversation& conversation)
{
    // Makes every member load already under way stale. Going from A to B and back to A counts up
    // twice, so even the first load for A is dropped and only the newest one fills the field.
    ++m_generation;
    m_conversation = conversation;
    m_overlay->setTarget(conversation.showName, conversation.type == ConversationType::Group);
    // The panels belong to the conversation left: open, they would take the
    // new one's history away from its first view.
    m_field->hideAllPanels();
    // The old group's members must not be offered while the new list loads, nor in a conversation
    // that is not a group.
    m_field->clearGroupMembers();
    if (conversation.type == ConversationType::Group && !conversation.groupID.isEmpty())
        loadMembers(m_generation);
}

void CustomTIMUIKitChatInput::reloadMembers()
{
    if (m_conversation && m_conversation->type == ConversationType::Group && !m_conversation->groupID.isEmpty())
        loadMembers(m_generation);
}

// Fills the field's @-mention list. The caller must have set a group conversation, since
// m_conversation is read without a check before the first wait.
QCoro::Task<> CustomTIMUIKitChatInput::loadMembers(quint64 generation)
{
    QPointer<CustomTIMUIKitChatInput> self(this);
    // A count and not a flag: reloadMembers can start a second load while the first still runs,
    // and loadingMembers must stay true until both have ended. The guard takes the count back on
    // every way out, unless the widget has gone.
    ++m_membersLoading;
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_membersLoading;
    });
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    const QString groupID = m_conversation->groupID;
    const QString groupType = m_conversation->groupType;
    const ChatResult<QString> me = co_await sdk.getLoginUser();
    if (!self || generation != m_generation)
        co_return;
    const ChatResult<QList<ChatGroupMember>> members = co_await sdk.getGroupMemberList(groupID);
    // On a failed read the field keeps what it has: nothing after setConversation, the former list
    // after reloadMembers.
    if (!self || generation != m_generation || !members.ok())
        co_return;
    QList<ChatGroupMember> others;
    // If the login user could not be read, the role stays Member, so @all is not offered, and the
    // user's own entry stays among the others.
    int myRole = GroupMemberRole::Member;
    for (const ChatGroupMember& member : members.data) {
        if (me.ok() && member.userID == me.data)
            myRole = member.role;
        else
            others.append(member);
    }
    // Work groups take no @all; elsewhere only the owner and admins may use it.
    const bool offerAll = groupType != GroupType::Work && myRole >= GroupMemberRole::Admin;
    m_field->setGroupMembers(others, offerAll);
}

void CustomTIMUIKitChatInput::pointerMoved() { m_panelHider->call(); }

bool CustomTIMUIKitChatInput::isInMessageArea(QObject* object) const
{
    // The filter on the application sees events for windows and other plain objects too, so the
    // widget check must come before the cast. isAncestorOf does not count the widget itself, hence
    // the separate comparison below.
    if (!m_messageArea || !object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == m_messageArea || m_messageArea->isAncestorOf(widget);
}

bool CustomTIMUIKitChatInput::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::MouseButtonPress) && isVisible() && isInMessageArea(watched)) {
        // Moves are throttled; a tap closes the panels at once.
        if (type == QEvent::MouseMove)
            pointerMoved();
        else
            m_field->hideAllPanels();
    }
    // The event is only observed; the row or button under the pointer still gets it.
    return QWidget::eventFilter(watched, event);
}

void CustomTIMUIKitChatInput::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    listenForDrops(true);
}

void CustomTIMUIKitChatInput::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    listenForDrops(false);
    // Once the listener is gone no onDragExited can arrive, so an overlay left open would stay
    // until the next drag.
    m_overlay->hide();
}

void CustomTIMUIKitChatInput::listenForDrops(bool listen)
{
    if (!listen) {
        m_dropEvents.reset();
        return;
    }
    // The chat that is shown takes the window's drops.
    QPointer<CustomTIMUIKitChatInput> self(this);
    // The callback holds a QPointer, so an event that arrives after the widget's end does nothing.
    // An onDrop without arguments yields an empty path list, which dropped ignores.
    m_dropEvents = std::make_unique<kolvane::channels::PluginEvents>(
        kolvane::channels::plugin::FileDrop, [self](const QString& event, const QVariantList& arguments) {
            if (!self)
                return;
            if (event == QStringLiteral("onDragEntered"))
                self->dragEntered();
            else if (event == QStringLiteral("onDragExited"))
                self->dragExited();
            else if (event == QStringLiteral("onDrop"))
                self->dropped(arguments.value(0).toStringList());
        });
}

void CustomTIMUIKitChatInput::dragEntered()
{
    if (!m_conversation)
        return;
    // No layout manages the overlay, so it is fitted to the view's present size at each drag and
    // raised over its siblings.
    m_overlay->setGeometry(m_chatView->rect());
    m_overlay->raise();
    m_overlay->show();
}

void CustomTIMUIKitChatInput::dragExited() { m_overlay->hide(); }

void CustomTIMUIKitChatInput::dropped(const QStringList& paths)
{
    m_overlay->hide();
    if (!m_conversation || paths.isEmpty())
        return;
    // One folder among the paths refuses the whole drop; the plain files beside it are not sent
    // either.
    if (ChatSendFileConfirmation::containsFolder(paths)) {
        showFolderRefusal(m_chatView);
        return;
    }
    auto* confirmation = new ChatSendFileConfirmation(
        paths, m_conversation->showName, m_conversation->type == ConversationType::Group, m_chatView);
    connect(confirmation, &ChatSendFileConfirmation::sendRequested, this, &CustomTIMUIKitChatInput::sendDroppedFiles);
    confirmation->open();
}

// The card lives in the coroutine's frame, so it lasts until the dialog has closed.
QCoro::Task<> CustomTIMUIKitChatInput::showFolderRefusal(QWidget* context)
{
    ChatQuestionCard card(QStringLiteral("folderRefusal"), ChatTranslation::tr(QStringLiteral("无法发送，包含文件夹")),
        QStringLiteral("refusalText"));
    QWidget* content = card.content;
    QPushButton* ok = card.addButton(
        ChatTranslation::tr(QStringLiteral("确定")), QStringLiteral("refusalOk"), QStringLiteral("primary"));
    connect(ok, &QPushButton::clicked, content, [content] { DialogManager::finish(content, 1); });
    co_await DialogManager::open(context, content);
}

void CustomTIMUIKitChatInput::sendDroppedFiles(const QStringList& paths)
{
    if (!m_conversation)
        return;
    // The files must be queued before the sender starts, because a sender that finds an empty
    // queue ends at once. If one is already running, adding them is enough.
    ChatWaitingFiles::instance().add(keyOf(*m_conversation), paths);
    sendWaiting(QPointer<CustomTIMUIKitChatInput>(this), *m_conversation);
}

// Static, with the widget as a QPointer and the conversation by value, so that the loop can finish
// after the view has closed or moved to another chat.
QCoro::Task<> CustomTIMUIKitChatInput::sendWaiting(
    QPointer<CustomTIMUIKitChatInput> self, ChatConversation conversation)
{
    const QString key = keyOf(conversation);
    if (sendingConversations().contains(key))
        co_return; // the running sender takes the new files too
    sendingConversations().insert(key);
    ChatWaitingFiles& waiting = ChatWaitingFiles::instance();
    while (true) {
        // Read afresh each round. With a and b waiting, a file c dropped while a is being sent is
        // found in a later round and goes out after b.
        const QStringList queue = waiting.waiting(key);
        if (queue.isEmpty())
            break;
        const QString path = queue.first();
        if (!waiting.take(key, path))
            continue;
        const ChatResult<ChatCreatedMessage> created = co_await createFor(ChatMorePanel::File, path);
        if (self && self->m_sender) {
            // Copied because the widget, and m_sender with it, may be destroyed while the send is
            // awaited. The sender is also given failed creations, whereas the branch below sends
            // only good ones.
            const Sender sender = self->m_sender;
            co_await sender(conversation, created);
        } else if (created.ok()) {
            // The view has gone; the confirmed files still go out.
            const ChatSendOptions options = ChatSendOptions::to(conversation, created.data.id);
            co_await ChatKitCore::instance().sdk().sendMessage(options);
        }
        co_await QCoro::sleepFor(std::chrono::microseconds(300));
    }
    // Nothing suspends between finding the queue empty and this removal, so files added later find
    // no sender and start a new one.
    sendingConversations().remove(key);
}

void CustomTIMUIKitChatInput::sendChosenFiles(ChatMorePanel::Kind kind, const QStringList& paths)
{
    sendOneByOne(kind, paths);
}

// `paths` is a copy because the signal's list may be gone after the first wait. Each file is
// created and sent before the next, which keeps the chosen order. Unlike dropped files, the rest
// are given up when the widget goes.
QCoro::Task<> CustomTIMUIKitChatInput::sendOneByOne(ChatMorePanel::Kind kind, QStringList paths)
{
    QPointer<CustomTIMUIKitChatInput> self(this);
    if (!m_conversation)
        co_return;
    // Fixed at the start: switching chats halfway does not send the remaining files to the new
    // one.
    const ChatConversation conversation = *m_conversation;
    const Sender sender = m_sender;
    for (const QString& path : paths) {
        const ChatResult<ChatCreatedMessage> created = co_await createFor(kind, path);
        if (!self)
            co_return;
        if (sender)
            co_await sender(conversation, created);
    }
}

void CustomTIMUIKitChatInput::sendSticker(int setId, const QString& name)
{
    if (!m_conversation || !m_sender)
        return;
    m_field->hideAllPanels();
    const ChatConversation conversation = *m_conversation;
    const Sender sender = m_sender;
    // With this widget as context, a sticker whose message is created after the widget has gone is
    // not sent. The lambda calls the sender unchecked, so the test for an empty one above is
    // needed.
    QCoro::connect(ChatKitCore::instance().sdk().createFaceMessage(setId, name), this,
        [sender, conversation](const ChatResult<ChatCreatedMessage>& created) { sender(conversation, created); });
}
