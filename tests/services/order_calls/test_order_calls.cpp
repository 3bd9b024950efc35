/*
 * Sends order reads, phase writes and picture records through the real services to a platform
 * double, and checks the request, the value handed back, the toasts and the stored token. init()
 * installs a fresh order book and stores "tok-session" before each case; a case that needs another
 * reply then registers its own handler for the same method and path. The token runs through the
 * whole suite: depending on the call and on the reply, it is replaced, kept or, after a sign-out,
 * must stay absent.
 */
#include "MemoryPreferences.h"
#include "OrdersEndpoint.h"
#include "PlatformDouble.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/order/GetOrderInfoServe.h"
#include "services/order/OrderPicManage.h"
#include "services/order/UpdateOrderServe.h"
#include "widgets/overlay/Toast.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Gives nullopt when there is no value or it isn't text, so a session that was signed out can be
// told from one with an empty token.
std::optional<QString> storedToken()
{
    const auto value = Storage::getData(TokenService::TokenKey);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

// The three order calls over HTTPS against the platform double, with the real
// token keeper behind them.
class TestOrderCalls : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // m_host is given the address of these and is declared before them, so by member order it
    // would be destroyed after them. cleanupTestCase() therefore resets it by hand.
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-orders") };
    // Shared with the installed endpoints, so a case can look up what a write changed on the
    // platform's side.
    std::shared_ptr<OrdersEndpoint::Book> m_book;
    std::unique_ptr<QWidget> m_window;

    // Fixes the reply for one method and path. Reply and status are captured by value, because the
    // handler runs later, when the arguments of this call are gone.
    void answer(const QByteArray& method, const QString& path, const Json& reply, int status = 200)
    {
        m_platform.on(
            method, path, [reply, status](const RecordedRequest&) { return PlatformDouble::json(reply, status); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-order-calls"));
    }

    void init()
    {
        // The book holds a single order with the id 7 and the buyer 10001, which the cases ask
        // for.
        m_book = OrdersEndpoint::install(
            m_platform, { OrdersEndpoint::Order { OrdersEndpoint::sampleRow(7, 10001, 10002), false } });
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        // Comes after the set-up steps, so that the counts in a case cover its own requests only.
        m_platform.clearRecords();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
    }

    void cleanup() { m_window.reset(); }

    void cleanupTestCase()
    {
        // The token lives in the host's storage, so it is cleared before the host goes.
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void theSummaryOfOneOrder()
    {
        const std::optional<SimpleOrderInfoData> order = runTask(GetOrderInfoServe::simple(7));
        QVERIFY(order);
        QCOMPARE(order->buyerId, 10001);
        QCOMPARE(order->buyerName, QStringLiteral("买家10001"));
        const QList<RecordedRequest> sent = m_platform.acceptedTo(GetOrderInfoServe::SimplePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // The id travels as text in the query string.
        QCOMPARE(sent.first().query, (QList<QPair<QString, QString>> { { "order_id", "7" } }));
        // The header carries the bare token, with no scheme word before it.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("tok-session"));
    }

    // Each row spoils one thing about the reply and names the token expected afterwards. Reading
    // the order and taking over the token are separate matters: a well-formed envelope with status
    // 200 renews the token even if its order is refused or incomplete, while a 500 or a body that
    // isn't JSON leaves the old one.
    void aSummaryThatDoesNotReadGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tokenAfter");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        Json summary = OrdersEndpoint::summaryOf(OrdersEndpoint::sampleRow(7, 1, 2));
        // A copy, so the rows below that use the full summary still have their "theme".
        Json noTheme = summary;
        noTheme.erase("theme");
        QTest::newRow("refused, token kept")
            << dump(PlatformDouble::envelope(1, nullptr, "订单不存在", "tok-new")) << 200 << "tok-new";
        QTest::newRow("a key missing, token kept")
            << dump(PlatformDouble::envelope(0, noTheme, {}, "tok-new")) << 200 << "tok-new";
        QTest::newRow("exdata set") << dump(PlatformDouble::envelope(0, summary, {}, "tok-new", "x")) << 200
                                    << "tok-new";
        QTest::newRow("server error") << dump(PlatformDouble::envelope(0, summary, {}, "tok-new")) << 500
                                      << "tok-session";
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << "tok-session";
    }
    void aSummaryThatDoesNotReadGivesNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, tokenAfter);
        // Replaces the installed endpoint and sends the bytes as they are, which lets a row answer
        // with something other than JSON.
        m_platform.on("GET", GetOrderInfoServe::SimplePath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        QVERIFY(!runTask(GetOrderInfoServe::simple(7)));
        QCOMPARE(storedToken(), std::optional<QString>(tokenAfter));
    }

    void aPhaseWriteSendsItsBodyInOrder()
    {
        QVERIFY(runTask(UpdateOrderServe::updateOrderInfo(6, 6, 7, m_window.get())));
        const QList<RecordedRequest> sent = m_platform.acceptedTo(UpdateOrderServe::Path);
        QCOMPARE(sent.size(), 1);
        // Compared as bytes, so the order of the keys counts and not just their values. The third
        // argument of the call is the order's id.
        QCOMPARE(sent.first().body, QByteArray(R"({"order_id":7,"buyer_phase_sort":6,"seller_phase_sort":6})"));
        QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));
        // The write also arrived: the row in the book has the new phase.
        QVERIFY(m_book->orders.first().row["seller_phase_sort"] == Json(6));
        // The double hands the session's own token back.
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-session")));
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    void anAcceptedWriteWithoutTokenKeepsTheSession()
    {
        // The reply is a success with an empty token. Storing that would end the session, so it
        // has to be passed over.
        answer("POST", UpdateOrderServe::Path, PlatformDouble::envelope(0, nullptr, QStringLiteral("ok"), QString()));
        QVERIFY(runTask(UpdateOrderServe::updateOrderInfo(7, 7, 7, m_window.get())));
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-session")));
    }

    // The toast shows the platform's own message if there is one. A refusal with an empty message
    // and a 502 without a body both fall back to the same general text.
    void aRefusedWriteSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray::fromStdString(
            PlatformDouble::envelope(3, nullptr, QStringLiteral("订单已关闭"), "tok-x").dump())
                                 << 200 << "订单已关闭";
        QTest::newRow("refused without message")
            << QByteArray::fromStdString(PlatformDouble::envelope(3, nullptr).dump()) << 200
            << ResponseEnvelope::NoReplyMessage;
        QTest::newRow("no reply") << QByteArray() << 502 << ResponseEnvelope::NoReplyMessage;
    }
    void aRefusedWriteSaysWhy()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, toast);
        m_platform.on("POST", UpdateOrderServe::Path,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        QVERIFY(!runTask(UpdateOrderServe::updateOrderInfo(6, 6, 7, m_window.get())));
        QCOMPARE(toastsShownIn(m_window.get()), QStringList { toast });
        // The first row's refusal carries "tok-x", which isn't taken over: unlike the summary
        // read, a refused write leaves the token alone.
        QCOMPARE(storedToken(), std::optional<QString>(QStringLiteral("tok-session")));
    }

    void aFailedWriteWhoseViewIsGoneShowsNothing()
    {
        answer("POST", UpdateOrderServe::Path, PlatformDouble::envelope(3, nullptr, QStringLiteral("订单已关闭")));
        // A child of the window, so the page can be deleted while the window stays and can still
        // be searched for toasts.
        auto* page = new QWidget(m_window.get());
        auto write = UpdateOrderServe::updateOrderInfo(6, 6, 7, page);
        // The page goes while the write is still held here unfinished. The service must notice
        // that before it uses the page for its toast.
        delete page;
        QVERIFY(!runTask(std::move(write)));
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    void anOriginalIsRecordedWithAllTwelveKeys()
    {
        OrderPicManage manage;
        // Eight values are passed in; the service adds "upload_platform" 4 and zeros for "count",
        // "is_picked" and "is_bought", which makes the twelve keys.
        const qint64 id = runTask(manage.createOneOriginalPicLog(7, QStringLiteral("https://oss.example/a.jpg"),
            QString(), 2048, 6000, 4000, QStringLiteral("/home/u/Pictures/a.jpg"), QStringLiteral("a.jpg")));
        QCOMPARE(id, 1);
        const QList<RecordedRequest> sent = m_platform.acceptedTo(OrderPicManage::OriginalPicPath);
        QCOMPARE(sent.size(), 1);
        // The missing compressed address goes out as an empty text, not as null, and the keys keep
        // this order.
        QCOMPARE(sent.first().body,
            QByteArray(R"({"order_id":7,"url":"https://oss.example/a.jpg","compressed_img_url":"","size":2048,)"
                       R"("width":6000,"height":4000,"local_path":"/home/u/Pictures/a.jpg","upload_platform":4,)"
                       R"("count":0,"name":"a.jpg","is_picked":0,"is_bought":0})"));
    }

    // Only a number in "data" gives an id, and the code isn't looked at: 57 comes back even with
    // code 1. Null, the text "57" and a failed request all give 0. The token follows the same
    // line: "tok-c" arrives next to null data and isn't stored, whereas "tok-a" arrives next to a
    // numeric 0 and is.
    void theRecordIdComesFromTheData_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("tokenAfter");
        QTest::newRow("refused with 0")
            << R"({"code":1,"data":0,"exdata":null,"message":"失败","time":1,"token":"tok-a"})" << 200 << qint64(0)
            << "tok-a";
        QTest::newRow("57 whatever the code")
            << R"({"code":1,"data":57,"exdata":null,"message":"","time":1,"token":"tok-b"})" << 200 << qint64(57)
            << "tok-b";
        QTest::newRow("null data") << R"({"code":0,"data":null,"exdata":null,"message":"","time":1,"token":"tok-c"})"
                                   << 200 << qint64(0) << "tok-session";
        QTest::newRow("data as text") << R"({"code":0,"data":"57","exdata":null,"message":"","time":1,"token":""})"
                                      << 200 << qint64(0) << "tok-session";
        QTest::newRow("no reply") << "" << 500 << qint64(0) << "tok-session";
    }
    void theRecordIdComesFromTheData()
    {
        QFETCH(QString, reply);
        QFETCH(int, status);
        QFETCH(qint64, id);
        QFETCH(QString, tokenAfter);
        m_platform.on("POST", OrderPicManage::OriginalPicPath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply.toUtf8(), status); });
        OrderPicManage manage;
        // 0 stands for "no record", so a caller can't tell a refusal from a lost reply by the id
        // alone.
        QCOMPARE(runTask(manage.createOneOriginalPicLog(7, {}, {}, 1, 1, 1, {}, QStringLiteral("a.jpg"))), id);
        QCOMPARE(storedToken(), std::optional<QString>(tokenAfter));
    }

    void aReplyAfterSignOutDoesNotBringTheSessionBack()
    {
        m_platform.on("GET", GetOrderInfoServe::SimplePath, [](const RecordedRequest& r) {
            SandboxResponse response = PlatformDouble::json(PlatformDouble::envelope(
                0, OrdersEndpoint::summaryOf(OrdersEndpoint::sampleRow(7, 1, 2)), {}, QStringLiteral("tok-late")));
            response.delayMs = 2000; // long enough for the sign-out to land first on a loaded machine
            Q_UNUSED(r);
            return response;
        });
        auto fetch = GetOrderInfoServe::simple(7);
        // Waits until the double has the request, so that the sign-out falls between request and
        // reply. Clearing the token earlier would test a request sent without a session.
        QTRY_COMPARE(m_platform.acceptedTo(GetOrderInfoServe::SimplePath).size(), 1);
        runTask(TokenService::clearData());
        // The order itself is still delivered; just the late token is dropped.
        QVERIFY(runTask(std::move(fetch)));
        QCOMPARE(storedToken(), std::nullopt);
    }
};

KOLVANE_TEST_CLASS(TestOrderCalls)
#include "test_order_calls.moc"
