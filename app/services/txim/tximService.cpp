/*
 * Sends texts to group chats, sends failed ones again, refreshes the unread count and opens the
 * customer service chat. A send has two steps: the chat client makes a message and gives its id,
 * then the message goes out under that id, which is what makes a later resend possible. Failures
 * become a toast and a false result. The only state held here is the function that opens a chat
 * page, which must be set before the jump can do anything.
 */
#include "services/txim/tximService.h"

#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatSendOptions.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

using namespace kolvane::chat;

namespace {
// `receiver` stays empty because the message is addressed by `groupID`. The text is not passed: it
// belongs to the message already made under `msgID`.
ChatSendOptions groupTextOptions(const QString& msgID, const QString& groupId)
{
    ChatSendOptions options;
    options.id = msgID;
    options.receiver = QString();
    options.groupID = groupId;
    options.priority = MessagePriority::High;
    options.onlineUserOnly = false;
    options.needReadReceipt = false;
    return options;
}
// The chat client's description follows the text when the user can read
// it; its English (the service's and the client's own words) goes to the log.
QString failureText(const QString& text, const QString& separator, int code, const QString& desc)
{
    // One Latin letter is enough, so a mixed description is logged too. With code 5, "timeout"
    // logs "创建消息失败: 5 timeout" and returns "创建消息失败"; "网络错误" with the separator "：" returns
    // "创建消息失败：网络错误" and logs nothing.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    if (desc.isEmpty())
        return text;
    if (desc.contains(latin)) {
        LoggerManager::error(text + QStringLiteral(": ") + QString::number(code) + QLatin1Char(' ') + desc);
        return text;
    }
    return text + separator + desc;
}
} // namespace

QCoro::Task<bool> tximService::sendMessage(QWidget* context, QString groupId, QString text)
{
    // The null function selects the overload with `made` and tests false there, so nobody is told
    // the id.
    auto sending = sendMessage(context, std::move(groupId), std::move(text), nullptr);
    co_return co_await sending;
}

QCoro::Task<bool> tximService::resendMessage(QWidget* context, QString messageId)
{
    // The page may be destroyed while the answer is awaited; this then reads null where a plain
    // pointer would dangle.
    QPointer<QWidget> page(context);
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    const ChatResult<ChatMessage> sent = co_await sdk.resendMessage(messageId);
    // A message no longer waiting counts as done: reporting a failure would invite retries that
    // could never succeed.
    if (sent.ok() || sent.code == ChatCode::NoSuchMessage)
        co_return true;
    ServiceNotifier::notify(
        page, ServiceNotifier::Kind::Error, failureText(QStringLiteral("发送消息失败"), QString(), sent.code, sent.desc));
    co_return false;
}

QCoro::Task<bool> tximService::sendMessage(
    QWidget* context, QString groupId, QString text, std::function<void(QString id)> made)
{
    QPointer<QWidget> page(context);
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    const ChatResult<ChatCreatedMessage> created = co_await sdk.createTextMessage(text);
    // Called before the send is awaited, so the caller holds the id by the time the send can fail.
    // If no message was made, there is no id and `made` is not called.
    if (created.ok() && made)
        made(created.data.id);
    if (!created.ok()) {
        ServiceNotifier::notify(page, ServiceNotifier::Kind::Error,
            failureText(QStringLiteral("创建消息失败"), QStringLiteral("："), created.code, created.desc));
        co_return false;
    }
    const ChatResult<ChatMessage> sent = co_await sdk.sendMessage(groupTextOptions(created.data.id, groupId));
    if (!sent.ok()) {
        ServiceNotifier::notify(page, ServiceNotifier::Kind::Error,
            failureText(QStringLiteral("发送消息失败"), QString(), sent.code, sent.desc));
        co_return false;
    }
    co_return true;
}

namespace {
// Constant-initialised: the router sets it while the library loads.
tximService::ChatPageOpener chatPageOpener = nullptr;
} // namespace

QCoro::Task<qint64> tximService::freshUnreadMessageCount()
{
    const ChatResult<int> total = co_await ChatKitCore::instance().sdk().getTotalUnreadMessageCount();
    // The caller cannot tell a failure from an empty inbox, and a failure overwrites the last good
    // count.
    const qint64 count = total.ok() ? total.data : 0;
    GlobalData::tximTotalUnreadMessageCount().setValue(count);
    co_return count;
}

void tximService::jumpToCustomerServiceChat()
{
    ChatConversation conversation;
    // Gives "c2c_customerservice", while `userID` takes the bare id; both must name the same user.
    conversation.conversationID = QStringLiteral("c2c_") + CustomerServiceId;
    conversation.type = ConversationType::C2C;
    conversation.userID = CustomerServiceId;
    conversation.showName = CustomerServiceName;
    // Until an opener is set, the jump does nothing and reports nothing.
    if (chatPageOpener)
        chatPageOpener(conversation.toJson());
}

// Replaces the opener set before; null turns the jump off.
void tximService::setChatPageOpener(ChatPageOpener opener) { chatPageOpener = opener; }
