#pragma once

#include "app_export.h"
#include "platform/chat/ChatSdk.h"

#include <memory>

namespace kolvane::chat {

class ChatEngine;

// The process-wide chat client. Until a network client is installed it is the
// in-process client over an engine of its own, which holds no signature key and so
// refuses every sign-in.
class APP_EXPORT ChatClientManager {
public:
    static ChatClientManager& instance();

    ChatSdk& sdk();
    void install(std::unique_ptr<ChatSdk> sdk);

    static void resetForTest();

private:
    ChatClientManager();
    ~ChatClientManager();

    std::unique_ptr<ChatEngine> m_engine;
    std::unique_ptr<ChatSdk> m_sdk;
};

} // namespace kolvane::chat
