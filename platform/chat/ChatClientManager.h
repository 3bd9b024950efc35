#pragma once

#include "app_export.h"
#include "platform/chat/ChatSdk.h"

#include <memory>

namespace kolvane::chat {

class ChatEngine;

// The process-wide chat client: the network client when start-up installed one for
// the `chat_url` setting; otherwise the in-process client over an engine of its own,
// which holds no signature key and so refuses every sign-in.
class APP_EXPORT ChatClientManager {
public:
    static ChatClientManager& instance();

    ChatSdk& sdk();
    void install(std::unique_ptr<ChatSdk> sdk);
    // Puts the network client for `chatUrl` in place. A bad address (not wss, or ws
    // to anything but a loopback host) leaves the current client and says why.
    bool installNetworkClient(const QString& chatUrl, QString* error = nullptr);

    static void resetForTest();

private:
    ChatClientManager();
    ~ChatClientManager();

    std::unique_ptr<ChatEngine> m_engine;
    std::unique_ptr<ChatSdk> m_sdk;
};

} // namespace kolvane::chat
