/*
 * Creates forwarded messages through the chat client and sends them, one at a time. forward()
 * chooses between a message per source message and target, and one merged message per target; both
 * paths pass the created message to sendCreated(), which sends it and reports its states to the
 * progress callback. A failure doesn't stop the loops: the first one is kept and returned after
 * the last target has been tried.
 */
#include "platform/chat/kit/ChatForwarder.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatTranslation.h"

namespace kolvane::chat {

namespace {
// Sends one created message and reports it first as sending, then as sent or failed. The
// parameters are taken by value because the coroutine still uses them after it has been suspended.
QCoro::Task<ChatResult<>> sendCreated(
    ChatResult<ChatCreatedMessage> created, ChatConversation target, ChatForwarder::Progress progress)
{
    // Without a created message there is nothing to show, so progress isn't called and the failure
    // goes back to the caller alone.
    if (!created.ok())
        co_return ChatResult<>::failureOf(created);
    ChatMessage pending = created.data.messageInfo;
    // The id from the creation result marks the message before it is sent; the later reports carry
    // an id too, so that a view can find the entry it already shows.
    pending.id = created.data.id;
    pending.isSelf = true;
    pending.status = MessageStatus::Sending;
    if (progress)
        progress(target, pending);
    // Named, not temporaries of the co_await expression (g++ 12 destroys those twice).
    auto sending = ChatClientManager::instance().sdk().sendMessage(ChatSendOptions::to(target, created.data.id));
    const ChatResult<ChatMessage> sent = co_await sending;
    if (!sent.ok()) {
        // The same pending message is reported again with only its status changed.
        pending.status = MessageStatus::Failed;
        if (progress)
            progress(target, pending);
        co_return ChatResult<>::failureOf(sent);
    }
    if (progress) {
        ChatMessage done = sent.data;
        // The answer may come without an id. The pending one is then kept, otherwise the finished
        // message couldn't be matched with the one reported as sending.
        if (done.id.isEmpty())
            done.id = pending.id;
        progress(target, done);
    }
    co_return ChatResult<>::success();
}
} // namespace

QString ChatForwarder::mergedTitle(const ChatConversation& source, const QString& myName)
{
    if (source.type == ConversationType::Group)
        return ChatTranslation::tr(QStringLiteral("群聊的聊天记录"));
    // A peer without a shown name appears by user id. With myName "Ann" and peer "Bob" the title
    // is "Ann和Bob的聊天记录".
    const QString peer = source.showName.isEmpty() ? source.userID : source.showName;
    ChatTranslation::Options options;
    options.insert(QStringLiteral("option1"), myName);
    options.insert(QStringLiteral("option2"), peer);
    return ChatTranslation::tr(QStringLiteral("{{option1}}和{{option2}}的聊天记录"), options);
}

QStringList ChatForwarder::abstractLines(const QList<ChatMessage>& messages)
{
    QStringList lines;
    for (const ChatMessage& message : messages) {
        // Six messages give four lines, from the first four; two messages give two.
        if (lines.size() >= MaxAbstractLines)
            break;
        lines.append(
            ChatMessageSummary::senderName(message) + QStringLiteral("：") + ChatMessageSummary::text(message));
    }
    return lines;
}

QCoro::Task<ChatResult<>> ChatForwarder::forward(
    QList<ChatMessage> messages, QList<ChatConversation> targets, Mode mode, ChatConversation source, Progress progress)
{
    // Nothing to forward or nobody to forward to counts as success, without a request.
    if (messages.isEmpty() || targets.isEmpty())
        co_return ChatResult<>::success();
    std::optional<ChatResult<>> firstFailure;
    // Later failures are dropped once one is held, so the caller learns what went wrong first.
    const auto note = [&firstFailure](ChatResult<> result) {
        if (!result.ok() && !firstFailure)
            firstFailure = result;
    };
    // With targets A, B and messages 1, 2 the sends run A1, A2, B1, B2. Each send is awaited
    // before the next message is created, which keeps the order within a conversation.
    if (mode == Mode::OneByOne) {
        for (const ChatConversation& target : targets) {
            for (const ChatMessage& message : messages) {
                // A new message is created for each pair of message and target, so no created id
                // is sent twice.
                ChatResult<ChatCreatedMessage> created
                    = co_await ChatClientManager::instance().sdk().createForwardMessage(message.msgID);
                auto sending = sendCreated(std::move(created), target, progress);
                const ChatResult<> sent = co_await sending;
                note(sent);
            }
        }
        co_return firstFailure.value_or(ChatResult<>::success());
    }

    QString myName;
    // The group title names nobody, so the user is looked up only for other conversations. The
    // name is the nickname if there is one, else the user id; if the login user can't be read it
    // stays empty and forwarding goes on.
    if (source.type != ConversationType::Group) {
        ChatSdk& sdk = ChatClientManager::instance().sdk();
        const ChatResult<QString> me = co_await sdk.getLoginUser();
        if (me.ok()) {
            myName = me.data;
            QStringList ids;
            ids.append(me.data);
            const ChatResult<QList<ChatUserInfo>> info = co_await ChatClientManager::instance().sdk().getUsersInfo(ids);
            if (info.ok() && !info.data.isEmpty() && !info.data.first().nickName.isEmpty())
                myName = info.data.first().nickName;
        }
    }
    // Title, summary lines and ids don't depend on the target, so they are made once for all of
    // them.
    const QString title = mergedTitle(source, myName);
    const QStringList lines = abstractLines(messages);
    QStringList ids;
    for (const ChatMessage& message : messages)
        ids.append(message.msgID);
    for (const ChatConversation& target : targets) {
        // The merged message is created anew for each target, as each send uses up its own created
        // id.
        ChatResult<ChatCreatedMessage> created
            = co_await ChatClientManager::instance().sdk().createMergerMessage(ids, title, lines);
        auto sending = sendCreated(std::move(created), target, progress);
        const ChatResult<> sent = co_await sending;
        note(sent);
    }
    co_return firstFailure.value_or(ChatResult<>::success());
}

} // namespace kolvane::chat
