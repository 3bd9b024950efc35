/*
 * Drives ChatPage against doubles of the platform and the chat service, checking which chats
 * request an order summary and when the header's picture button shows. The platform double,
 * preferences and plugin host last for the whole class, while init builds a new chat service,
 * signed-in user, order list and window for each test. A test that needs another reply sets it on
 * the platform double before building its page, then waits for a recorded request, a renewed token
 * or a toast before checking what the page shows.
 */
#include "ChatFixture.h"
#include "MemoryPreferences.h"
#include "OrdersEndpoint.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "demo/ChatDemo.h"
#include "demo/OrdersDemo.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "router/Router.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/order/GetOrderInfoServe.h"
#include "widgets/overlay/Toast.h"

#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
// The platform's user id, set as GlobalData::userId and compared with an order's buyer; the chat
// service signs in with chatfixture::Me instead.
constexpr qint64 Me = 10001;

ChatConversation groupConversation(const QString& groupID)
{
    ChatConversation c;
    c.conversationID = QStringLiteral("group_") + groupID;
    c.type = ConversationType::Group;
    c.groupID = groupID;
    c.showName = groupID;
    return c;
}

// The id goes into userID and groupID stays unset, so "@KWDX#123" passed here looks like an order
// group only by its text.
ChatConversation oneToOne(const QString& userID)
{
    ChatConversation c;
    c.conversationID = QStringLiteral("c2c_") + userID;
    c.type = ConversationType::C2C;
    c.userID = userID;
    return c;
}

// Me is put on the other side of the order when the buyer is someone else: buyer Me gives 10002 as
// the other party, buyer 20002 gives Me.
Json orderRow(qint64 id, qint64 buyerId, qint64 goodsType)
{
    Json row = OrdersEndpoint::sampleRow(id, buyerId, buyerId == Me ? 10002 : Me);
    row["goods_type_id"] = goodsType;
    return row;
}

// The search is recursive, so toasts parented to a page inside the window are found too, hidden or
// not.
QStringList toastsShownIn(QWidget* window)
{
    QStringList texts;
    for (Toast* toast : window->findChildren<Toast*>())
        texts.append(toast->text());
    return texts;
}
} // namespace

// The chat page of an order's group asks the platform double for the order's
// summary and offers the order's pictures from its header.
class TestChatOrderLink : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-chat-orders") };
    // Parent of the pages, so those made with plain new are deleted when cleanup resets it.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ChatServiceDouble> m_chat;

    QList<RecordedRequest> summaryRequests() { return m_platform.acceptedTo(OrdersEndpoint::SimplePath); }

    void installOrders(QList<Json> rows)
    {
        QList<OrdersEndpoint::Order> orders;
        for (const Json& row : rows)
            orders.append(OrdersEndpoint::Order { row, false });
        OrdersEndpoint::install(m_platform, orders);
    }

    // Callers dereference the result directly, so the object name must match the one the page
    // gives its button.
    QToolButton* orderIcon(ChatPage& page) { return page.findChild<QToolButton*>(QStringLiteral("orderPictures")); }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so none runs without the platform
    // double in place.
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-chat-order-link"));
    }

    void init()
    {
        ChatClientManager::resetForTest();
        // Signed in to chat, with the groups and the peer these chats show:
        // their histories read, and any toast is the order summary's.
        m_chat = std::make_unique<ChatServiceDouble>(chatfixture::Key, chatfixture::AppId);
        chatfixture::addUser(*m_chat, chatfixture::Me);
        chatfixture::addUser(*m_chat, QStringLiteral("txim20001"));
        for (const char* id : { "@KWDX#123", "@KWDX#124" }) {
            ChatGroupInfo group;
            group.groupID = QString::fromLatin1(id);
            group.groupType = GroupType::Work;
            QVERIFY(m_chat->engine().createGroup(group, { chatfixture::Me }).ok());
        }
        QVERIFY(chatfixture::signInAsMe(*m_chat));
        // A known starting token: when a test later reads "tok-new" or "tok-late", the reply
        // carrying it must have been processed.
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        GlobalData::userId = Me;
        installOrders({ orderRow(123, Me, 1), orderRow(124, 20002, 1), orderRow(125, Me, 3) });
        // The double outlives each test, so its records are emptied for the request counts to
        // cover this test's pages only.
        m_platform.clearRecords();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        router().resetForTest();
        router().attach(m_window.get());
        m_window->show();
    }

    void cleanup()
    {
        // Taken while the window and its pages still exist, but verified last: a failing QVERIFY2
        // returns at once and would skip the teardown below.
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        router().resetForTest();
        // The pages go before the client manager and the chat service they work with.
        m_window.reset();
        ChatClientManager::resetForTest();
        m_chat.reset();
        GlobalData::userId = 0;
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    // Each row breaks one condition: a non-digit after the prefix, no "#", no number, another
    // prefix, and lastly a valid order group id used in a one-to-one chat.
    void onlyAnOrderGroupAsksForItsSummary_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("id");
        QTest::newRow("letters") << true << "@KWDX#12a";
        QTest::newRow("five characters") << true << "@KWDX";
        QTest::newRow("prefix only") << true << "@KWDX#";
        QTest::newRow("other group") << true << "im_discuss_123";
        QTest::newRow("one to one") << false << "@KWDX#123";
    }
    void onlyAnOrderGroupAsksForItsSummary()
    {
        QFETCH(bool, group);
        QFETCH(QString, id);
        ChatPage other(group ? groupConversation(id) : oneToOne(id), m_window.get());
        QVERIFY(!orderIcon(other)->isVisible());
        // A real order chat afterwards: when its request has arrived, the first
        // page's would have arrived before it.
        ChatPage order(groupConversation(QStringLiteral("@KWDX#123")), m_window.get());
        QTRY_COMPARE(summaryRequests().size(), 1);
        QCOMPARE(summaryRequests().first().query, (QList<QPair<QString, QString>> { { "order_id", "123" } }));
        QCOMPARE(summaryRequests().first().method, QByteArray("GET"));
        QTRY_VERIFY(order.orderSummary());
        // Counted again once the summary is in. In the "one to one" row a wrong request would also
        // carry order_id 123, so only a second record would reveal it.
        QCOMPARE(summaryRequests().size(), 1);
        QVERIFY(!other.orderSummary());
    }

    void theIconOpensTheOrdersPictures_data()
    {
        QTest::addColumn<QString>("groupID");
        QTest::addColumn<QString>("location");
        QTest::newRow("as buyer") << "@KWDX#123"
                                  << "/manageImage?order_id=123&is_buyer=true";
        QTest::newRow("as seller") << "@KWDX#124"
                                   << "/manageImage?order_id=124&is_buyer=false";
    }
    void theIconOpensTheOrdersPictures()
    {
        QFETCH(QString, groupID);
        QFETCH(QString, location);
        auto* page = new ChatPage(groupConversation(groupID), m_window.get());
        // isVisible is false for any child of a hidden parent, so the page must be shown before
        // the button can count as visible.
        page->show();
        QTRY_VERIFY(orderIcon(*page)->isVisible());
        QVERIFY(page->isOrderChat());
        // The expected role is read from the end of the location: "is_buyer=true" for order 123,
        // "is_buyer=false" for 124, whose buyer is 20002.
        QCOMPARE(page->isBuyer(), location.endsWith(QLatin1String("true")));
        QTest::mouseClick(orderIcon(*page), Qt::LeftButton);
        // Compared without retrying, so the click has to navigate before mouseClick returns.
        QCOMPARE(router().location(), location);
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    void noIconWithoutAPictureOrder_data()
    {
        QTest::addColumn<QByteArray>("reply");
        Json summary = OrdersEndpoint::summaryOf(orderRow(123, Me, 1));
        // A copy, so that erasing buyer_id leaves the full summary for the "refused with a record"
        // row, where the non-zero code alone must keep the button hidden.
        Json noBuyer = summary;
        noBuyer.erase("buyer_id");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        QTest::newRow("another goods type")
            << dump(PlatformDouble::envelope(0, OrdersEndpoint::summaryOf(orderRow(123, Me, 3)), {}, "tok-new"));
        QTest::newRow("refused with a record") << dump(PlatformDouble::envelope(1, summary, "不是你的订单", "tok-new"));
        QTest::newRow("refused") << dump(PlatformDouble::envelope(1, nullptr, "订单不存在", "tok-new"));
        QTest::newRow("unreadable record") << dump(PlatformDouble::envelope(0, noBuyer, {}, "tok-new"));
    }
    void noIconWithoutAPictureOrder()
    {
        QFETCH(QByteArray, reply);
        m_platform.on("GET", OrdersEndpoint::SimplePath,
            [reply](const RecordedRequest&) { return SandboxResponse::json(reply); });
        auto* page = new ChatPage(groupConversation(QStringLiteral("@KWDX#123")), m_window.get());
        page->show();
        // The reply's token renews the session whatever the reply says.
        QTRY_COMPARE(runTask(TokenService::getData()), QStringLiteral("tok-new"));
        // Being an order chat follows from the conversation, not from the reply, so it holds even
        // when the order is refused.
        QVERIFY(page->isOrderChat());
        QVERIFY(!orderIcon(*page)->isVisible());
        // The refused replies carry a message, and it must not surface as a toast.
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    void noReplyShowsTheNetworkToast()
    {
        m_platform.on("GET", OrdersEndpoint::SimplePath,
            [](const RecordedRequest&) { return SandboxResponse::json("<html>", 502); });
        auto* page = new ChatPage(groupConversation(QStringLiteral("@KWDX#123")), m_window.get());
        page->show();
        // The whole list is compared, so a second toast would fail as well.
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { QStringLiteral("网络连接不畅，请稍后再试") });
        QVERIFY(!orderIcon(*page)->isVisible());
        QVERIFY(!page->orderSummary());
    }

    // Checks the demo data alone, without a page: one demo group must belong to a goods type 1
    // order bought by the demo user, the other to an order of a different type.
    void theDemoOrderGroupsBelongToDemoOrders()
    {
        std::optional<Json> pictures;
        std::optional<Json> other;
        for (const OrdersEndpoint::Order& order : OrdersDemo::orders()) {
            const QString group = QString::fromStdString(order.row["txim_group_id"].get<std::string>());
            if (group == ChatDemo::OrderGroup)
                pictures = order.row;
            if (group == ChatDemo::SecondOrderGroup)
                other = order.row;
        }
        // Stops here if either group has no order, before the optionals are dereferenced.
        QVERIFY(pictures && other);
        QCOMPARE((*pictures)["goods_type_id"].get<qint64>(), 1);
        QCOMPARE((*pictures)["buyer_id"].get<qint64>(), OrdersDemo::DemoUser);
        QVERIFY((*other)["goods_type_id"].get<qint64>() != 1);
    }

    void aSwitchBeforeTheReplyShowsNoIcon()
    {
        m_platform.on("GET", OrdersEndpoint::SimplePath, [](const RecordedRequest&) {
            SandboxResponse response = PlatformDouble::json(
                PlatformDouble::envelope(0, OrdersEndpoint::summaryOf(orderRow(123, Me, 1)), {}, "tok-late"));
            // Keeps the reply in flight long enough for the conversation to be switched after the
            // request was recorded.
            response.delayMs = 600;
            return response;
        });
        auto* page = new ChatPage(groupConversation(QStringLiteral("@KWDX#123")), m_window.get());
        page->show();
        QTRY_COMPARE(summaryRequests().size(), 1);
        page->setConversation(oneToOne(QStringLiteral("txim20001")));
        QVERIFY(!page->isOrderChat());
        // The late answer has come in (its token renewed the session) and
        // was dropped for the chat now shown.
        QTRY_COMPARE(runTask(TokenService::getData()), QStringLiteral("tok-late"));
        // The token can change before the page has handled the reply, so the event loop runs a
        // little longer before checking that nothing appeared.
        QTest::qWait(100);
        QVERIFY(!page->orderSummary());
        QVERIFY(!orderIcon(*page)->isVisible());
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }
};

// The moc include that follows is needed because this Q_OBJECT class is defined in a .cpp file.
KOLVANE_TEST_CLASS(TestChatOrderLink)
#include "test_chat_order_link.moc"
