/*
 * Drives the conversation controller against a service double and checks what reaches the shared
 * conversation model: paging, joined loads, deleting, pinning and clearing. Before each test, init
 * gives the service 130 conversations, installs a network client as the process-wide one and signs
 * in. Controller calls then travel to the service, and their effect is read from the model and
 * from the service's request log. Client and model are shared by the whole process, so cleanup has
 * to reset both.
 */
#include "ChatServiceDouble.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/net/NetworkChatSdk.h"

#include "SuiteMain.h"
#include "TestTasks.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kolvane::chat;

namespace {
const QByteArray Key = "controller-test-signature-key";
constexpr qint64 AppId = 1400000001;
} // namespace

// The kit's conversation list over the network client, paged from a service
// holding more conversations than one refresh brings.
class TestConversationController : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    std::unique_ptr<ChatConversationController> m_controller;

    ChatSdk& sdk() { return ChatClientManager::instance().sdk(); }

    // Keeps the model's own order, on which the checks of the first and last place depend.
    QStringList listedIDs() const
    {
        QStringList ids;
        for (const auto& c : ChatConversationModel::instance().conversations())
            ids << c.conversationID;
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        ChatConversationModel::resetForTest();
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        // 130 peers, each with one message to "me"; the last written comes first.
        for (int i = 1; i <= 130; ++i) {
            ChatMessage m;
            m.elemType = ElemType::Text;
            m.textElem = ChatTextElem { QStringLiteral("第%1条").arg(i) };
            ChatSendOptions o;
            o.receiver = QStringLiteral("me");
            ChatUserInfo peer;
            // Padded with zeros to three digits, so 1 becomes peer001 and 50 becomes peer050.
            peer.userID = QStringLiteral("peer%1").arg(i, 3, 10, QLatin1Char('0'));
            m_service->engine().addUser(peer);
            ChatUserInfo me;
            me.userID = QStringLiteral("me");
            m_service->engine().addUser(me);
            QVERIFY(m_service->sendAs(peer.userID, m, o).ok());
        }
        NetworkChatOptions options;
        options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), options));
        QVERIFY(runTask(sdk().initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(sdk().login(QStringLiteral("me"), m_service->signatureFor(QStringLiteral("me")))).ok());
        m_controller = std::make_unique<ChatConversationController>();
        // What every sign-in reads by itself has arrived before the test starts counting.
        QTRY_COMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 1);
        // Emptied only after the wait above. If the sign-in's own read came in later, a test that
        // expects 2 requests would count 3.
        m_service->clearRequests();
    }

    // Takes down the controller before the client, and the client before the service it talks to.
    // The model is reset last, when nothing that fills it is left.
    void cleanup()
    {
        m_controller.reset();
        ChatClientManager::resetForTest();
        m_service.reset();
        ChatConversationModel::resetForTest();
    }

    // The 130 conversations arrive as 100 and then 30, the second request asking from "100" on.
    // The third load yields false without asking the service, which the count of 2 requests
    // confirms.
    void refreshThenPagesUntilTheEnd()
    {
        auto& model = ChatConversationModel::instance();
        QVERIFY(runTask(m_controller->refresh()));
        QCOMPARE(model.conversations().size(), 100);
        QVERIFY(model.hasMore());
        QCOMPARE(listedIDs().first(), QStringLiteral("c2c_peer130"));

        QVERIFY(runTask(m_controller->loadData()));
        QCOMPARE(model.conversations().size(), 130);
        QVERIFY(!model.hasMore());
        QCOMPARE(listedIDs().last(), QStringLiteral("c2c_peer001"));
        // Sorted by the service's order key, highest first.
        const auto all = model.conversations();
        // is_sorted needs a strict comparison; with it, neighbours of equal key still count as
        // sorted.
        QVERIFY(std::is_sorted(all.begin(), all.end(),
            [](const ChatConversation& a, const ChatConversation& b) { return a.orderkey > b.orderkey; }));
        QVERIFY(!runTask(m_controller->loadData()));

        const auto requests = m_service->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].arguments["nextSeq"].get<std::string>(), "100");
        QCOMPARE(requests[1].arguments["count"].get<int>(), ChatConversationController::PageSize);
    }

    // Thirty conversations are still to come, so the second call's false cannot mean the end of
    // the list; it gives way to the load already under way. Only one request may show in the log.
    void twoLoadsAskedTogetherSendOneRequest()
    {
        QVERIFY(runTask(m_controller->refresh()));
        m_service->clearRequests();
        auto first = m_controller->loadData();
        auto second = m_controller->loadData();
        QVERIFY(!runTask(std::move(second)));
        QVERIFY(runTask(std::move(first)));
        QCOMPARE(m_service->operations(), QStringList({ "getConversationList" }));
    }

    void deletingRemovesOnSuccessOnly()
    {
        QVERIFY(runTask(m_controller->refresh()));
        QVERIFY(runTask(m_controller->deleteConversation(QStringLiteral("c2c_peer130"))).ok());
        QTRY_VERIFY(!listedIDs().contains(QStringLiteral("c2c_peer130")));
        const int before = listedIDs().size();
        QVERIFY(!runTask(m_controller->deleteConversation(QStringLiteral("nonsense"))).ok());
        QCOMPARE(listedIDs().size(), before);
    }

    void pinningMovesTheConversationFirst()
    {
        // By age peer050 stands 81st, behind peer130 to peer051, so it is on the first page of 100
        // and only pinning can bring it to the front.
        QVERIFY(runTask(m_controller->refresh()));
        QVERIFY(runTask(m_controller->pinConversation(QStringLiteral("c2c_peer050"), true)).ok());
        QTRY_COMPARE(listedIDs().first(), QStringLiteral("c2c_peer050"));
        QVERIFY(ChatConversationModel::instance().conversations().first().isPinned);
    }

    void clearingHistoryIsAnnouncedByConversation()
    {
        QVERIFY(runTask(m_controller->refresh()));
        QSignalSpy cleared(&ChatConversationModel::instance(), &ChatConversationModel::historyCleared);
        const auto target = ChatConversationModel::instance().conversation(QStringLiteral("c2c_peer107"));
        QVERIFY(target);
        QVERIFY(runTask(m_controller->clearHistory(*target)).ok());
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(cleared.first().first().toString(), QStringLiteral("c2c_peer107"));
        QCOMPARE(m_service->requests().last().operation, QStringLiteral("clearC2CHistoryMessage"));
        QCOMPARE(m_service->requests().last().arguments["userID"].get<std::string>(), "peer107");

        // A conversation with nothing filled in is refused, and the signal count stays at 1:
        // nothing is announced for a history that was not cleared.
        ChatConversation nothing;
        QVERIFY(!runTask(m_controller->clearHistory(nothing)).ok());
        QCOMPARE(cleared.size(), 1);
    }

    // Clears the model directly, without a logout. hasMore goes back to true, so an empty list
    // here means "not loaded yet" and a later load is not held back.
    void signingOutClearsTheModel()
    {
        auto& model = ChatConversationModel::instance();
        QVERIFY(runTask(m_controller->refresh()));
        model.setSelectedConversation(model.conversations().first());
        model.clear();
        QVERIFY(model.conversations().isEmpty());
        QVERIFY(!model.selectedConversation());
        QVERIFY(model.hasMore());
    }
};

KOLVANE_TEST_CLASS(TestConversationController)
#include "test_conversation_controller.moc"
