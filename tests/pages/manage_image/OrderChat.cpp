/*
 * Runs a local chat service and signs the seller in to it through the network client, so a test
 * can read back what the client posted. Each reset tears down the previous pair, starts a service,
 * seeds two users and their group in its engine, then installs a client pointed at the service's
 * address and certificate. Later calls read the service's own record of requests, not the client's
 * state.
 */
#include "OrderChat.h"

#include "ChatSends.h"
#include "TestTasks.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/NetworkChatSdk.h"

#include <QSslCertificate>

using namespace kolvane::chat;

// Allocated once and never deleted, so no destructor of it runs during static teardown at exit.
OrderChat& OrderChat::shared()
{
    static OrderChat* chat = new OrderChat;
    return *chat;
}

// Order 7 with seller 3 and buyer 5 gives users txim3 and txim5 in group @KWDX#7. On false,
// `error` is set and the seller is not marked as signed in, so the next `stop` skips settling.
bool OrderChat::reset(qint64 orderId, qint64 seller, qint64 buyer, QString* error)
{
    stop();
    m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
    if (!m_service->start(0, error))
        return false;
    const QString me = QStringLiteral("txim%1").arg(seller);
    const QString other = QStringLiteral("txim%1").arg(buyer);
    for (const QString& id : { me, other }) {
        ChatUserInfo user;
        user.userID = id;
        m_service->engine().addUser(user);
    }
    ChatGroupInfo group;
    group.groupID = QStringLiteral("@KWDX#%1").arg(orderId);
    group.groupName = QStringLiteral("订单%1").arg(orderId);
    group.groupType = QStringLiteral("Work");
    if (!m_service->engine().createGroup(group, { me, other }).ok()) {
        *error = QStringLiteral("the order group could not be made");
        return false;
    }
    NetworkChatOptions options;
    options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
    ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), options));
    ChatSdk& sdk = ChatClientManager::instance().sdk();
    if (!runTask(sdk.initSdk(AppId, nullptr)).ok() || !runTask(sdk.login(me, m_service->signatureFor(me))).ok()) {
        *error = QStringLiteral("the seller could not sign in to the chat double");
        return false;
    }
    m_signedIn = true;
    // Sign-in traffic is dropped here, so the record starts with what the test itself causes.
    m_service->clearRequests();
    return true;
}

// The order matters: settling counts sends on the service, and the client goes before the service
// it talks to.
void OrderChat::stop()
{
    if (m_signedIn)
        settle();
    m_signedIn = false;
    ChatClientManager::resetForTest();
    m_service.reset();
}

qsizetype OrderChat::sendCount() const
{
    const QStringList operations = m_service->operations();
    return operations.count(QStringLiteral("sendMessage"));
}

void OrderChat::settle()
{
    settleChatSends([this] { return sendCount(); });
}

QList<QPair<QString, QString>> OrderChat::notices() const
{
    QList<QPair<QString, QString>> sent;
    if (!m_service)
        return sent;
    for (const ChatRecordedCall& call : m_service->requests()) {
        if (call.operation != QLatin1String("sendMessage"))
            continue;
        const ordered_json& a = call.arguments;
        const QString group = QString::fromStdString(a.value("groupID", std::string()));
        // A message without a text element still gets an entry, with an empty text.
        QString text;
        if (a.contains("message") && a["message"].contains("textElem") && a["message"]["textElem"].is_object())
            text = QString::fromStdString(a["message"]["textElem"].value("text", std::string()));
        sent.append({ group, text });
    }
    return sent;
}
