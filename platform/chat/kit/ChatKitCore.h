#pragma once

#include "app_export.h"
#include "platform/chat/ChatSdk.h"
#include "platform/chat/kit/ChatErrorReport.h"
#include "platform/chat/kit/ChatTheme.h"

#include <functional>

namespace kolvane::chat {

// The chat kit's core, one for the process: initialises the chat client, signs in,
// and routes every failure and notice to the error callback that start-up gave it.
class APP_EXPORT ChatKitCore {
public:
    using ErrorCallback = std::function<void(const ChatErrorReport&)>;
    using ProfileLoader = std::function<QCoro::Task<>()>;

    static ChatKitCore& instance();
    static void resetForTest();

    // True when the chat client accepted the app id. The profile loader is kept for
    // the kit's own use; start-up loads the profile itself.
    QCoro::Task<bool> init(
        qint64 appId, ChatSdkListener* listener, ErrorCallback onError, ProfileLoader profileLoader = {});
    bool isInitialised() const { return m_initialised; }

    // A refusal also reaches the error callback as an interface error.
    QCoro::Task<ChatResult<>> login(QString userID, QString userSig);
    QCoro::Task<ChatResult<>> setSelfInfo(ChatSelfInfoChange change);

    void setTheme(const ChatTheme& theme);
    const ChatTheme& theme() const;

    // Information texts (a notice for the user) and failures of chat operations.
    void reportInformation(const QString& text);
    void reportInterfaceError(int code, const QString& desc);

    ChatSdk& sdk();

private:
    ChatKitCore() = default;
    void report(const ChatErrorReport& report);

    bool m_initialised = false;
    qint64 m_appId = 0;
    ErrorCallback m_onError;
    ProfileLoader m_profileLoader;
};

} // namespace kolvane::chat
