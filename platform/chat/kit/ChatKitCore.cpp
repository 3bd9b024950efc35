/*
 * Passes start-up, sign-in, profile and theme calls on to the shared chat client and theme model,
 * and turns refused operations into error reports. init stores the error callback that reports go
 * through, so it has to run before login if a refused sign-in is to be heard. login and
 * setSelfInfo tell the callback first and then hand the same result to their caller.
 */
#include "platform/chat/kit/ChatKitCore.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "platform/chat/kit/ChatThemeModel.h"

namespace kolvane::chat {

ChatKitCore& ChatKitCore::instance()
{
    static ChatKitCore core;
    return core;
}

void ChatKitCore::resetForTest()
{
    auto& core = instance();
    core.m_initialised = false;
    core.m_appId = 0;
    core.m_onError = {};
    core.m_profileLoader = {};
}

ChatSdk& ChatKitCore::sdk() { return ChatClientManager::instance().sdk(); }

QCoro::Task<bool> ChatKitCore::init(
    qint64 appId, ChatSdkListener* listener, ErrorCallback onError, ProfileLoader profileLoader)
{
    // Stored before the wait, so that a report made while the client is still starting already
    // finds its callback.
    m_onError = std::move(onError);
    m_profileLoader = std::move(profileLoader);
    const auto result = co_await sdk().initSdk(appId, listener);
    // The flag follows the latest attempt: a refused second init clears it.
    m_initialised = result.ok();
    if (m_initialised)
        m_appId = appId;
    co_return m_initialised;
}

QCoro::Task<ChatResult<>> ChatKitCore::login(QString userID, QString userSig)
{
    const auto result = co_await sdk().login(userID, userSig);
    if (!result.ok()) {
        reportInterfaceError(result.code, result.desc);
        co_return result;
    }
    // Each sign-in starts the conversation list afresh; not awaited, the sign-in is done.
    if (const auto controller = ChatServiceLocator::instance().get<ChatConversationController>())
        controller->refresh();
    co_return result;
}

QCoro::Task<ChatResult<>> ChatKitCore::setSelfInfo(ChatSelfInfoChange change)
{
    const auto result = co_await sdk().setSelfInfo(change);
    if (!result.ok())
        reportInterfaceError(result.code, result.desc);
    co_return result;
}

void ChatKitCore::setTheme(const ChatTheme& theme) { ChatThemeModel::instance().setTheme(theme); }

const ChatTheme& ChatKitCore::theme() const { return ChatThemeModel::instance().theme(); }

void ChatKitCore::reportInformation(const QString& text)
{
    ChatErrorReport r;
    r.kind = ChatErrorKind::Information;
    r.infoRecommendText = text;
    report(r);
}

void ChatKitCore::reportInterfaceError(int code, const QString& desc)
{
    ChatErrorReport r;
    r.kind = ChatErrorKind::InterfaceError;
    r.code = code;
    // An empty description leaves errorText as the report type set it up.
    if (!desc.isEmpty())
        r.errorText = desc;
    report(r);
}

void ChatKitCore::report(const ChatErrorReport& r)
{
    // Without a callback, as before init or after resetForTest, the report is dropped silently;
    // calling an empty std::function would throw.
    if (m_onError)
        m_onError(r);
}

} // namespace kolvane::chat
