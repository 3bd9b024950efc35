/*
 * Drives a ManageOrderListState against a test server and checks both the requests it sends and
 * the rows, page number and flags it holds afterwards. The fixture is shared by the tests and
 * reset before each one, while the list state is built fresh inside each test. Two kinds of time
 * run side by side: the state's throttling follows a manual clock moved with advance(), and
 * replies are awaited in real time with the QTRY macros. A test therefore has to wait for a load
 * to end, then move the clock past the relevant window, before it expects the next request.
 */
#include "MessageCapture.h"
#include "OrderListFixture.h"
#include "SuiteMain.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;
using Pairs = QList<QPair<QString, QString>>;
using CleanUp = ManageOrderListState::CleanUp;

namespace {
// Builds the expected first-page query as an ordered list, so a comparison also checks the order
// of the parameters and repeated keys. For statuses {2, 10} it gives page, pageSize, user_id,
// keywords, status=2, status=10, sort_field, sort_type.
Pairs firstQuery(const QList<int>& statuses)
{
    // An empty keyword is still sent as a parameter with no value, unlike the clean-up flags,
    // which are left out when unset.
    Pairs q { { "page", "1" }, { "pageSize", "30" }, { "user_id", "10001" }, { "keywords", "" } };
    for (int s : statuses)
        q.append(QPair<QString, QString>("status", QString::number(s)));
    q.append(QPair<QString, QString>("sort_field", "updatetime"));
    q.append(QPair<QString, QString>("sort_type", "desc"));
    return q;
}
} // namespace

// Fetching, paging and refreshing the order list against the platform double.
class TestOrderListState : public QObject {
    Q_OBJECT
    OrderListFixture& m_world = OrderListFixture::shared();

private Q_SLOTS:
    // Qt Test runs this once before the tests, and a failed check here stops the rest of the class
    // from running.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    // Qt Test calls this before each test and before each data row, so a row never sees the orders
    // or requests of the previous one. The request counts below depend on that. Three orders are
    // fewer than a page of 30, so a test that needs a second page resets again with more.
    void init() { m_world.reset(OrderListFixture::orders(3)); }

    void theFirstQueryOfAStatusGroup_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("进行中") << QList<int> { 0 };
        QTest::newRow("已完成") << QList<int> { 1 };
        // A group of several statuses repeats the status key: seven statuses give 4 + 7 + 2 = 13
        // pairs.
        QTest::newRow("中止") << QList<int> { 2, 10, 11, 12, 110, 111, 112 };
    }
    void theFirstQueryOfAStatusGroup()
    {
        QFETCH(QList<int>, statuses);
        ManageOrderListState state(statuses);
        // The manual clock has to be in place before the first load, so that the state measures
        // its windows from a time the test controls.
        m_world.useManualTime(state);
        state.getOrderList();
        QTRY_VERIFY(state.notLoading());
        const QList<RecordedRequest> sent = m_world.listRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().query, firstQuery(statuses));
        // The session token goes into the header as it is, with no scheme word in front.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("tok-session"));
    }

    // Each row is a sequence of choices with the flags expected in the last request. Sequences
    // matter because a choice may keep a flag set by the one before it.
    void cleanUpChoices_data()
    {
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QString>("cleared"); // "": not sent
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("label");
        // The table carries the choices as int, which Qt's metatype system already handles inside
        // a QList; the test casts them back.
        const auto c = [](CleanUp x) { return static_cast<int>(x); };
        QTest::newRow("全部") << QList<int> { c(CleanUp::All) } << ""
                              << ""
                              << "全部";
        QTest::newRow("未清理") << QList<int> { c(CleanUp::NotCleared) } << "false"
                                << "false"
                                << "未清理";
        QTest::newRow("清理缓冲期") << QList<int> { c(CleanUp::Clearing) } << "false"
                                    << "true"
                                    << "清理缓冲期";
        // Choosing Cleared changes is_cleared only. Clearing first gives false/true, then Cleared
        // turns the first flag to true and leaves is_clearing at true.
        QTest::newRow("已清理 after 清理缓冲期") << QList<int> { c(CleanUp::Clearing), c(CleanUp::Cleared) } << "true"
                                                 << "true"
                                                 << "已清理";
        // Same step from another start: NotCleared gives false/false, so Cleared ends with
        // true/false.
        QTest::newRow("已清理 after 未清理") << QList<int> { c(CleanUp::NotCleared), c(CleanUp::Cleared) } << "true"
                                             << "false"
                                             << "已清理";
        // After All there is no is_clearing value to keep, so only is_cleared is sent.
        QTest::newRow("已清理 after 全部") << QList<int> { c(CleanUp::All), c(CleanUp::Cleared) } << "true"
                                           << ""
                                           << "已清理";
        // All drops both flags, whatever was set before.
        QTest::newRow("全部 after 已清理") << QList<int> { c(CleanUp::Cleared), c(CleanUp::All) } << ""
                                           << ""
                                           << "全部";
    }
    void cleanUpChoices()
    {
        QFETCH(QList<int>, choices);
        QFETCH(QString, cleared);
        QFETCH(QString, clearing);
        QFETCH(QString, label);
        ManageOrderListState state({ 1 });
        m_world.useManualTime(state);
        for (int choice : choices) {
            state.setCleanUp(static_cast<CleanUp>(choice));
            QTRY_VERIFY(state.notLoading());
            // Moves past the 1000 ms refresh window, so the next choice is fetched at once instead
            // of being held back and merged with a later one.
            m_world.advance(1001);
        }
        QCOMPARE(state.cleanUpLabel(), label);
        // The choices exclude each other: after a sequence only the last one is reported as
        // checked.
        for (CleanUp c : { CleanUp::All, CleanUp::NotCleared, CleanUp::Clearing, CleanUp::Cleared })
            QCOMPARE(state.isCleanUpChecked(c), c == static_cast<CleanUp>(choices.last()));
        const RecordedRequest last = m_world.listRequests().last();
        QCOMPARE(last.queryValues("is_cleared"), cleared.isEmpty() ? QStringList() : QStringList { cleared });
        QCOMPARE(last.queryValues("is_clearing"), clearing.isEmpty() ? QStringList() : QStringList { clearing });
        // The flags close the query, cleared before clearing.
        QStringList keys;
        for (const auto& [key, value] : last.query)
            keys.append(key);
        // Takes what follows sort_type in the query. Were sort_type missing, indexOf would give -1
        // and the whole list would be compared, so the check would fail rather than pass
        // unnoticed.
        QCOMPARE(keys.mid(keys.indexOf("sort_type") + 1),
            (QStringList() << (cleared.isEmpty() ? QStringList() : QStringList { "is_cleared" })
                           << (clearing.isEmpty() ? QStringList() : QStringList { "is_clearing" })));
    }

    void sortLabels_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("change desc") << "updatetime"
                                     << "desc"
                                     << "按照修改时间降序";
        QTest::newRow("change asc") << "updatetime"
                                    << "asc"
                                    << "按照修改时间升序";
        QTest::newRow("shoot asc") << "begin_time"
                                   << "asc"
                                   << "按照拍摄时间升序";
        QTest::newRow("shoot desc") << "begin_time"
                                    << "desc"
                                    << "按照拍摄时间降序";
        QTest::newRow("price asc") << "total_price"
                                   << "asc"
                                   << "按照订单总价升序";
        QTest::newRow("price desc") << "total_price"
                                    << "desc"
                                    << "按照订单总价降序";
        // An unknown field falls back to the wording for the change time, while the direction is
        // still respected.
        QTest::newRow("other field") << "x"
                                     << "asc"
                                     << "按照修改时间升序";
        // The direction is compared with case: only the exact "asc" reads as ascending, so "ASC"
        // gets the descending label.
        QTest::newRow("other direction counts as descending") << "total_price"
                                                              << "ASC"
                                                              << "按照订单总价降序";
    }
    void sortLabels()
    {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, label);
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.setSortField(field);
        state.setSortType(type);
        // The label follows from the chosen field and direction alone, so it is read straight away
        // without waiting for a reply.
        QCOMPARE(state.sortLabel(), label);
    }

    void keywordsAreCleanedThenFullyEncoded()
    {
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        // The input mixes outer spaces, a space and tab run, both kinds of quote, an equals sign
        // and characters with a meaning in URLs. Cleaning trims the ends, shrinks inner whitespace
        // to one space and drops the quotes and the equals sign, but keeps &, + and %.
        state.setSearchText(QStringLiteral("  张 \t三'&x=1+2\"  %  "));
        state.search();
        QTRY_VERIFY(state.notLoading());
        const RecordedRequest sent = m_world.listRequests().last();
        QCOMPARE(sent.queryValues("keywords"), QStringList { QStringLiteral("张 三&x1+2 %") });
        // The raw query is checked as well, because the decoded value alone can't show how it was
        // escaped. A bare & would split the parameter, and a bare + could be read as a space. The
        // & on both sides of the expected text shows that the keyword ends where it should.
        QVERIFY2(sent.rawQuery.contains("&keywords=%E5%BC%A0%20%E4%B8%89%26x1%2B2%20%25&"), sent.rawQuery.constData());
    }

    // 59 orders make one full page of 30 and a short one of 29. A page with fewer rows than the
    // page size is taken as the last.
    void aFullPageLetsTheNextOneLoadAShortOneEndsTheList()
    {
        m_world.reset(OrderListFixture::orders(59));
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        QSignalSpy appended(&state, &ManageOrderListState::rowsAppended);
        state.getOrderList();
        QTRY_COMPARE(appended.size(), 1);
        QTRY_VERIFY(state.notLoading());
        QCOMPARE(state.orderList().size(), 30);
        // page() is the page to ask for next, not the one last read.
        QCOMPARE(state.page(), 2);
        QVERIFY(state.hasMore());
        // Newest first.
        QCOMPARE(state.orderList().first().id, 59);

        // Within 500 ms nothing goes out.
        m_world.advance(500);
        state.getOrderList();
        QCOMPARE(m_world.listRequests().size(), 1);

        // One more millisecond makes 501 since the first load; the gap has to be longer than 500
        // ms, not equal to it.
        m_world.advance(1);
        state.getOrderList();
        QTRY_COMPARE(appended.size(), 2);
        QTRY_VERIFY(state.notLoading());
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "2" });
        QCOMPARE(state.orderList().size(), 59);
        QVERIFY(!state.hasMore());

        // The gap has passed again, so it is the end of the list, not the throttle, that holds
        // this call back.
        m_world.advance(501);
        state.getOrderList();
        QCOMPARE(m_world.listRequests().size(), 2);
    }

    // With exactly 30 orders the first page is full, so the state can't know yet that nothing
    // follows. It takes a second request, answered with no rows, to find the end.
    void anExactPageThenAnEmptyOneEndsTheList()
    {
        m_world.reset(OrderListFixture::orders(30));
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.getOrderList();
        QTRY_COMPARE(state.orderList().size(), 30);
        QTRY_VERIFY(state.notLoading());
        QVERIFY(state.hasMore());
        m_world.advance(501);
        state.getOrderList();
        QTRY_VERIFY(!state.hasMore());
        QTRY_VERIFY(state.notLoading());
        QCOMPARE(state.orderList().size(), 30);
        // An empty page adds nothing and doesn't move the page number on.
        QCOMPARE(state.page(), 2);
    }

    void failedRepliesLeaveTheList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        Json bad = OrdersEndpoint::sampleRow(99, 10001, 2);
        // The row is otherwise a usable sample; the plain number in total_price is enough to have
        // the whole reply rejected.
        bad["total_price"] = 12;
        const QString noReply = ResponseEnvelope::NoReplyMessage;
        QTest::newRow("refused") << dump(PlatformDouble::envelope(1, Json::array(), "无权查看")) << 200
                                 << QStringLiteral("无权查看");
        // A refusal without its own text falls back to the general no-reply message.
        QTest::newRow("refused without a message") << QByteArray(R"({"code":3})") << 200 << noReply;
        QTest::newRow("server error") << QByteArray("oops") << 500 << noReply;
        QTest::newRow("a malformed row") << dump(PlatformDouble::envelope(0, Json::array({ bad }), {}, "t")) << 200
                                         << noReply;
        QTest::newRow("exdata set") << dump(
            PlatformDouble::envelope(0, Json::array({ OrdersEndpoint::sampleRow(9, 1, 2) }), {}, "t", 1))
                                    << 200 << noReply;
        QTest::newRow("data not a list") << dump(PlatformDouble::envelope(0, Json::object(), {}, "t")) << 200
                                         << noReply;
        QTest::newRow("not an envelope") << QByteArray("[1,2]") << 200 << noReply;
    }
    void failedRepliesLeaveTheList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        // A full first page leaves more to load, so the next call really sends a request for page
        // 2.
        m_world.reset(OrderListFixture::orders(30));
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.getOrderList();
        QTRY_COMPARE(state.orderList().size(), 30);
        QTRY_VERIFY(state.notLoading());
        QSignalSpy failed(&state, &ManageOrderListState::loadFailed);

        // The failing handler is installed only after page 1 has been read, so there are rows and
        // a page number that a failure could spoil.
        m_world.platform().on("GET", OrdersEndpoint::ListPath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        m_world.advance(501);
        state.getOrderList();
        // Checks that the load has begun. Without this, the wait on the next line could pass at
        // once, before any request was made.
        QCOMPARE(state.notLoading(), false);
        QTRY_VERIFY(state.notLoading());
        QCOMPARE(m_world.listRequests().size(), 2);
        QCOMPARE(state.orderList().size(), 30);
        QCOMPARE(state.page(), 2);
        QVERIFY(state.hasMore());
        // Told once, as a failure: the server's list was never read.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), message);
        QCOMPARE(state.failure(), message);
        // The same page may be asked for again.
        m_world.advance(501);
        state.getOrderList();
        QTRY_VERIFY(state.notLoading());
        QCOMPARE(m_world.listRequests().size(), 3);
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "2" });
    }

    // Replies that never arrive whole, or arrive as nothing the client reads,
    // fail the load: no empty list, and the same page is asked for again.
    void lostAndHostileRepliesFailTheFirstLoad_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("lost") << true;
        QTest::newRow("nested too deep") << false;
    }
    // Both cases break the very first load, so the state must stay as if it had not asked: page 1,
    // no rows, more to come.
    void lostAndHostileRepliesFailTheFirstLoad()
    {
        QFETCH(bool, lost);
        SandboxServer& server = m_world.platform().server();
        if (lost)
            server.loseRepliesTo({ OrdersEndpoint::ListPath });
        else
            server.deepenRepliesTo({ OrdersEndpoint::ListPath });
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        QSignalSpy failed(&state, &ManageOrderListState::loadFailed);
        state.getOrderList();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), ResponseEnvelope::NoReplyMessage);
        QVERIFY(state.notLoading());
        // answered() tells a list that was never read from one the server reported as empty;
        // orderList() is empty in both cases.
        QVERIFY(!state.answered());
        QVERIFY(state.hasMore());
        QCOMPARE(state.page(), 1);
        QVERIFY(state.orderList().isEmpty());

        // Empty path lists switch both disturbances off, so the retry gets a normal reply.
        server.loseRepliesTo({});
        server.deepenRepliesTo({});
        m_world.advance(501);
        state.getOrderList();
        QTRY_COMPARE(state.orderList().size(), 3);
        QVERIFY(state.answered());
        // A successful load also clears the failure text left by the earlier one.
        QCOMPARE(state.failure(), QString());
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "1" });
    }

    // A start-over keeps the rows of the query before until the new query's
    // first page is read: a failed one leaves them, a read one replaces them,
    // and only an empty list from the server empties the list.
    void aStartOverReplacesTheRowsOnlyWithAnAnswer()
    {
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.getOrderList();
        QTRY_COMPARE(state.orderList().size(), 3);
        QTRY_VERIFY(state.notLoading());
        QSignalSpy failed(&state, &ManageOrderListState::loadFailed);
        QSignalSpy resets(&state, &ManageOrderListState::listReset);
        SandboxServer& server = m_world.platform().server();

        server.loseRepliesTo({ OrdersEndpoint::ListPath });
        // Past the refresh window, so changing the sort field sends its request immediately and
        // that request is the one that gets lost.
        m_world.advance(1001);
        state.setSortField(QStringLiteral("begin_time"));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(state.notLoading());
        QCOMPARE(state.orderList().size(), 3);
        QCOMPARE(resets.size(), 0);

        // Asked again (a scroll to the end): page 1 of the new query, in place of the old rows.
        server.loseRepliesTo({});
        m_world.advance(501);
        // The three old rows had ended the list, so this call goes out only because the start-over
        // reopened it, even though its first request failed.
        state.getOrderList();
        QTRY_COMPARE(resets.size(), 1);
        QCOMPARE(state.orderList().size(), 3);
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "1" });
        QCOMPARE(m_world.listRequests().last().queryValues("sort_field"), QStringList { "begin_time" });
        QCOMPARE(state.page(), 2);

        m_world.platform().on("GET", OrdersEndpoint::ListPath, [](const RecordedRequest&) {
            return PlatformDouble::json(PlatformDouble::envelope(0, Json::array(), {}, "tok-session"));
        });
        m_world.advance(1001);
        state.setSortType(QStringLiteral("asc"));
        QTRY_COMPARE(resets.size(), 2);
        QVERIFY(state.orderList().isEmpty());
        QVERIFY(state.answered());
        QVERIFY(!state.hasMore());
        // The count is still the one from the lost reply: an empty list is an answer, not a
        // failure.
        QCOMPARE(failed.size(), 1);
    }

    void aChangeDuringASlowReplyDropsItAndRefreshesAfterTheWindow()
    {
        // Answers by sort field: the old query gets order 1 after a 300 ms delay, the new one gets
        // order 2 without it. The id and theme then show which reply filled the list.
        m_world.platform().on("GET", OrdersEndpoint::ListPath, [](const RecordedRequest& r) {
            const bool old = r.queryValues("sort_field") == QStringList { "updatetime" };
            Json row = OrdersEndpoint::sampleRow(old ? 1 : 2, 10001, 2);
            row["theme"] = old ? "旧的查询" : "新的查询";
            SandboxResponse response
                = PlatformDouble::json(PlatformDouble::envelope(0, Json::array({ row }), {}, "tok-session"));
            if (old)
                response.delayMs = 300;
            return response;
        });
        // Has to exist before the old reply arrives, since the line logged when that reply is
        // dropped is the only sign the test waits for.
        MessageCapture console;
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.getOrderList();
        m_world.advance(200);
        state.setSortField(QStringLiteral("begin_time"));
        QVERIFY(state.refreshPending());
        // Scrolling meanwhile fetches nothing: the list waits for the new query.
        m_world.advance(400);
        // At 200 + 400 = 600 ms the 500 ms gap between loads is over, so it is the pending refresh
        // that blocks this call.
        state.getOrderList();

        QTRY_VERIFY(console.contains(ManageOrderListState::StaleReplyLine));
        QVERIFY(state.orderList().isEmpty());
        QCOMPARE(m_world.listRequests().size(), 1);

        // 200 + 400 + 401 = 1001 ms since the first load, just past the 1000 ms window. The window
        // counts from that load, not from the change at 200 ms.
        m_world.advance(401);
        QVERIFY(!state.refreshPending());
        QTRY_COMPARE(state.orderList().size(), 1);
        QCOMPARE(state.orderList().first().theme, QStringLiteral("新的查询"));
        QCOMPARE(m_world.listRequests().size(), 2);
        QCOMPARE(m_world.listRequests().last().queryValues("sort_field"), QStringList { "begin_time" });
    }

    void manyChangesInOneWindowMakeOneRefresh()
    {
        ManageOrderListState state({ 0 });
        m_world.useManualTime(state);
        state.getOrderList();
        QTRY_VERIFY(state.notLoading());
        m_world.advance(100);
        state.setSortType(QStringLiteral("asc"));
        state.setSortField(QStringLiteral("total_price"));
        state.setCleanUp(CleanUp::NotCleared);
        // Goes far beyond the window to show that the three changes share one refresh and don't
        // queue up three. The total is then two requests, and the second carries the final value
        // of each setting.
        m_world.advance(5000);
        QTRY_VERIFY(state.notLoading());
        const QList<RecordedRequest> sent = m_world.listRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().queryValues("sort_type"), QStringList { "asc" });
        QCOMPARE(sent.last().queryValues("sort_field"), QStringList { "total_price" });
        QCOMPARE(sent.last().queryValues("is_cleared"), QStringList { "false" });
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output is included after its
// definition; without it the meta-object code would be missing at link time.
KOLVANE_TEST_CLASS(TestOrderListState)
#include "test_order_list_state.moc"
