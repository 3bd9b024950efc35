/*
 * Holds the one chat client of the process. The first call of sdk() builds an in-process client
 * over a fresh engine, unless install() has already put another client in place; an application
 * clean-up routine releases whatever is held.
 */
#include "platform/chat/ChatClientManager.h"

#include "platform/chat/ChatEngine.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/net/NetworkChatSdk.h"

#include <QCoreApplication>

namespace kolvane::chat {

ChatClientManager::ChatClientManager() = default;
ChatClientManager::~ChatClientManager() = default;

ChatClientManager& ChatClientManager::instance()
{
    static ChatClientManager manager;
    // The client goes among the application's last clean-ups, while the
    // application object still exists: a network client closing its TLS
    // socket after that reaches for an application object that is gone.
    static const bool releasedWithTheApplication = [] {
        qAddPostRoutine([] {
            // The client goes before the engine, because an in-process client was built on a
            // reference to it.
            instance().m_sdk.reset();
            instance().m_engine.reset();
        });
        return true;
    }();
    Q_UNUSED(releasedWithTheApplication);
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
    // The assignment destroys the previous client while the engine it may refer to still exists.
    // Installing null then drops the engine too, and the next sdk() call starts afresh.
    m_sdk = std::move(sdk);
    if (!m_sdk)
        m_engine.reset();
}

bool ChatClientManager::installNetworkClient(const QString& chatUrl, QString* error)
{
    const QUrl url(chatUrl, QUrl::StrictMode);
    // Checked before anything is replaced, so a refused address leaves the current client working.
    if (!NetworkChatSdk::isAcceptableUrl(url)) {
        if (error)
            *error = QStringLiteral("the chat address must be wss (ws only to this machine)");
        return false;
    }
    NetworkChatOptions options;
    options.localStorePath = ChatLocalStore::defaultPath();
    install(std::make_unique<NetworkChatSdk>(url, options));
    return true;
}

void ChatClientManager::resetForTest()
{
    auto& manager = instance();
    manager.m_sdk.reset();
    manager.m_engine.reset();
}

} // namespace kolvane::chat
