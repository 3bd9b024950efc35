#include "platform/chat/ChatClientManager.h"

#include "platform/chat/ChatEngine.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/net/NetworkChatSdk.h"

namespace kolvane::chat {

ChatClientManager::ChatClientManager() = default;
ChatClientManager::~ChatClientManager() = default;

ChatClientManager& ChatClientManager::instance()
{
    static ChatClientManager manager;
    return manager;
}

ChatSdk& ChatClientManager::sdk()
{
    if (!m_sdk) {
        m_engine = std::make_unique<ChatEngine>();
        m_sdk = std::make_unique<InProcessChatSdk>(*m_engine);
    }
    return *m_sdk;
}

void ChatClientManager::install(std::unique_ptr<ChatSdk> sdk)
{
    m_sdk = std::move(sdk);
    if (!m_sdk)
        m_engine.reset();
}

bool ChatClientManager::installNetworkClient(const QString& chatUrl, QString* error)
{
    const QUrl url(chatUrl, QUrl::StrictMode);
    if (!NetworkChatSdk::isAcceptableUrl(url)) {
        if (error)
            *error = QStringLiteral("the chat address must be wss (ws only to this machine)");
        return false;
    }
    install(std::make_unique<NetworkChatSdk>(url));
    return true;
}

void ChatClientManager::resetForTest()
{
    auto& manager = instance();
    manager.m_sdk.reset();
    manager.m_engine.reset();
}

} // namespace kolvane::chat
