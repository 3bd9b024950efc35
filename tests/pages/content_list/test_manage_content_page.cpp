/*
 * Drives a real ManageContentPage against the platform double and checks both what it shows and
 * which list requests reached the server. Before each test init() resets the shared world to three
 * posts and builds two separate widgets: one holds the pages that makePage() creates directly, the
 * other is handed to the router. Tests about fetch timing go through settledPage(), which waits
 * for the first reply and then puts the page state on the manual clock, so advance() decides when
 * the next fetch may go out. A test that needs other posts has to call reset() again before it
 * makes its page, because the page fetches on its own.
 */
#include "AppLook.h"
#include "ContentListFixture.h"
#include "MenuTexts.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "models/common/ResponseEnvelope.h"
#include "models/content/ContentWaterfallModel.h"
#include "pages/contentPages/manageContent/ContentCardDelegate.h"
#include "pages/contentPages/manageContent/ManageContentPage.h"
#include "pages/contentPages/manageContent/ManageContentPageState.h"
#include "router/Router.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

using Json = nlohmann::ordered_json;
using Fault = ContentEndpoints::Fault;

namespace {
// Returns the keys in the order they were sent, repeats included, because the query is a list of
// pairs and not a map. A request for two statuses therefore yields "status" twice.
QStringList keysOf(const RecordedRequest& request)
{
    QStringList keys;
    for (const auto& [key, value] : request.query)
        keys.append(key);
    return keys;
}
} // namespace

// The my-works page as a user meets it: the first request, paging, failures,
// start-overs, menus, clicks and the figures menu.
class TestManageContentPage : public QObject {
    Q_OBJECT
    ContentListFixture& m_world = ContentListFixture::shared();
    // Parent of the pages made by makePage(), so destroying it in cleanup() destroys them too.
    // Toasts are also looked up here.
    std::unique_ptr<QWidget> m_window;
    // Host for pages opened through router(). It is kept apart from m_window so that a page made
    // directly and one the router made never share a parent.
    std::unique_ptr<QWidget> m_routed;

    // Returns without waiting for the first reply, so callers poll with QTRY_ before they look at
    // cards. The window is resized first because the page copies the window's rect as its own
    // geometry.
    ManageContentPage* makePage(QList<int> statuses = { 0 }, QSize size = QSize(1000, 600))
    {
        m_window->resize(size);
        auto* page = new ManageContentPage(std::move(statuses), m_window.get());
        page->setGeometry(m_window->rect());
        page->show();
        return page;
    }

    // A page whose first fetch has been answered, on the test's clock.
    ManageContentPage* settledPage(QList<int> statuses = { 0 })
    {
        ManageContentPage* page = makePage(std::move(statuses));
        // QTRY_VERIFY leaves its function with a bare return when it fails, which does not compile
        // in a function that returns a pointer; the void lambda absorbs it. On a timeout the
        // failure is recorded, but the page is still returned.
        [&] { QTRY_VERIFY(page->state()->notLoading()); }();
        // Done after the first reply, so that the first fetch needs no advance() and the later
        // ones do.
        m_world.useManualTime(*page->state());
        return page;
    }

    // Makes the bar report that it reached the end, even when it is there already. A scroll bar
    // signals only a change of value, so it is moved back first: with a maximum of 500 it goes to
    // 480 and then to 500.
    static void scrollToEnd(ManageContentPage* page)
    {
        QScrollBar* bar = page->grid()->verticalScrollBar();
        // The cards are laid out some time after the model fills, so the range may still be 0
        // here. On a timeout this returns from the helper alone and the calling test goes on to
        // its next line.
        QTRY_VERIFY(bar->maximum() > 10);
        bar->setValue(bar->maximum() - 20);
        bar->setValue(bar->maximum());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    void init()
    {
        // The world comes before the widgets, so that whatever a test opens finds the session and
        // the three posts in place.
        m_world.reset(3);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        m_routed = std::make_unique<QWidget>();
        m_routed->resize(1000, 600);
        router().attach(m_routed.get());
        // Gives each test a known starting location, "/photo". The click tests compare against it
        // to show that nothing was opened.
        router().go(QStringLiteral("photo"));
    }

    // A menu left open by a test that stopped early would be found as the active popup of the next
    // one, so it goes first. The router is reset while the widget it is attached to still exists.
    void cleanup()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        router().resetForTest();
        m_routed.reset();
        m_window.reset();
    }

    void theFirstRequestAsksForPageOne()
    {
        // Three published posts and two drafts make five in all. The newest id comes first, so row
        // 0 is draft 5, which also proves that both statuses were asked for.
        m_world.reset(3, 2);
        ManageContentPage* page = makePage({ 0, 1 });
        QTRY_COMPARE(page->grid()->model()->rowCount(), 5);
        const QList<RecordedRequest> sent = m_world.listRequests();
        QCOMPARE(sent.size(), 1);
        // Both comparisons are exact: the order of the parameters, one "status" entry for each
        // status, and "keywords" sent even when it is empty.
        QCOMPARE(keysOf(sent.first()),
            (QStringList { "page", "pageSize", "my_uid", "target_type", "only_my_post", "content_type", "status",
                "status", "sort_field", "sort_type", "keywords" }));
        QCOMPARE(sent.first().query,
            (QList<QPair<QString, QString>> { { "page", "1" }, { "pageSize", "30" }, { "my_uid", "10001" },
                { "target_type", "1" }, { "only_my_post", "1" }, { "content_type", "2" }, { "status", "0" },
                { "status", "1" }, { "sort_field", "updatetime" }, { "sort_type", "desc" }, { "keywords", "" } }));
        // The session token travels bare, with no scheme word before it.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("tok-session"));
        QCOMPARE(page->grid()->model()->index(0, 0).data().toString(), QStringLiteral("草稿5"));
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照修改时间降序"));
        QCOMPARE(page->searchBox()->placeholderText(), QStringLiteral("搜索标题、正文"));
        QVERIFY(page->grid()->isVisible());
    }

    void noPostsShowTheEmptyText()
    {
        m_world.reset(0);
        ManageContentPage* page = makePage();
        // An answered but empty first page ends the list. hasMore() is what separates this case
        // from a failed first page, where it stays true.
        QTRY_VERIFY(page->state()->notLoading() && !page->state()->hasMore());
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(page->emptyText()->text(), QStringLiteral("暂无数据"));
    }

    // A first page that fails, or whose "data" is no list of posts, is no
    // empty list: the page says it failed, never "暂无数据".
    void aFailedFirstPageIsNotAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("lost");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        // The body stays empty because this row drops the reply instead of sending one. The other
        // two rows do get an envelope, and only its data has the wrong shape.
        QTest::newRow("lost") << QByteArray() << true;
        QTest::newRow("data an object") << dump(PlatformDouble::envelope(0, Json::object(), {}, "tok-session"))
                                        << false;
        QTest::newRow("data null") << dump(PlatformDouble::envelope(0, nullptr, {}, "tok-session")) << false;
    }
    void aFailedFirstPageIsNotAnEmptyList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, lost);
        AppLook look;
        if (lost)
            m_world.platform().server().loseRepliesTo({ ContentEndpoints::ListPath });
        else
            m_world.platform().on("GET", ContentEndpoints::ListPath,
                [body](const RecordedRequest&) { return SandboxResponse::json(body); });
        ManageContentPage* page = makePage();
        // Comparing the whole list checks that exactly one toast appeared, not merely that the
        // message is among several.
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        QTRY_VERIFY(page->state()->notLoading());
        // The failure must not count as the end of the list, or the page could not ask for page 1
        // again.
        QVERIFY(page->state()->hasMore());
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(page->emptyText()->text(), ResponseEnvelope::NoReplyMessage);
    }

    void aFullPageKeepsPagingAndAnEmptyOneEndsIt()
    {
        // Thirty posts fill exactly one page of 30. The client cannot know from a full page that
        // nothing follows, so it has to ask for page 2, and the empty answer ends the list.
        m_world.reset(30);
        ManageContentPage* page = settledPage();
        QCOMPARE(page->grid()->model()->rowCount(), 30);
        QVERIFY(page->state()->hasMore());
        // Steps past the gap the page keeps between fetches. Without it the scroll would be
        // dropped, as the test with 300 ms shows.
        m_world.advance(501);
        scrollToEnd(page);
        QTRY_COMPARE(m_world.listRequests().size(), 2);
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "2" });
        QTRY_VERIFY(page->state()->notLoading());
        QVERIFY(!page->state()->hasMore());
        QCOMPARE(page->state()->contentList().size(), 30);
        QCOMPARE(page->state()->page(), 2);
        // Time is moved on again so that the ended list is the one reason left for sending
        // nothing.
        m_world.advance(501);
        scrollToEnd(page);
        // QTRY_ can wait for a request but not for its absence, so real time is given for an
        // unwanted one to arrive.
        QTest::qWait(100);
        QCOMPARE(m_world.listRequests().size(), 2);
    }

    void aShortPageEndsTheList()
    {
        // Twelve is fewer than the page size of 30, so the first reply already ends the list and
        // page 2 is not asked for.
        m_world.reset(12);
        ManageContentPage* page = settledPage();
        QCOMPARE(page->grid()->model()->rowCount(), 12);
        QVERIFY(!page->state()->hasMore());
        m_world.advance(501);
        scrollToEnd(page);
        QTest::qWait(100);
        QCOMPARE(m_world.listRequests().size(), 1);
    }

    void cardsThatFitFetchNothingMore()
    {
        m_world.reset(30);
        // A window this large shows all 30 cards without scrolling. The list could go on, but with
        // no scrolling there is no end to reach and so no second request.
        ManageContentPage* page = makePage({ 0 }, QSize(3000, 2600));
        QTRY_COMPARE(page->grid()->model()->rowCount(), 30);
        QTRY_VERIFY(page->state()->notLoading());
        QVERIFY(page->state()->hasMore());
        QVERIFY(page->grid()->verticalScrollBar()->maximum() <= 10);
        // This page runs on real time, so the wait is longer than the 501 ms that other tests step
        // over by hand.
        QTest::qWait(600);
        QCOMPARE(m_world.listRequests().size(), 1);
    }

    void scrollEnds300msApartSendOneRequest()
    {
        // Ninety posts leave a third page to fetch after the second. When no third request goes
        // out, the gap is the cause and not the end of the list.
        m_world.reset(90);
        ManageContentPage* page = settledPage();
        m_world.advance(501);
        scrollToEnd(page);
        QTRY_COMPARE(page->grid()->model()->rowCount(), 60);
        QTRY_VERIFY(page->state()->notLoading());
        m_world.advance(300);
        scrollToEnd(page);
        QTest::qWait(100);
        QCOMPARE(m_world.listRequests().size(), 2);
        // Dropped, not delayed.
        m_world.advance(1000);
        QTest::qWait(50);
        QCOMPARE(m_world.listRequests().size(), 2);
    }

    void aFailedFetchKeepsTheListAndAsksAgain_data()
    {
        // The kind travels as an int, which QTest can store in a column without the enum being
        // declared as a metatype.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reply") << int(Fault::Kind::HttpError) << ResponseEnvelope::NoReplyMessage;
        QTest::newRow("refused") << int(Fault::Kind::Code) << QStringLiteral("稍后再试");
        QTest::newRow("unreadable") << int(Fault::Kind::Unreadable) << ResponseEnvelope::NoReplyMessage;
    }
    void aFailedFetchKeepsTheListAndAsksAgain()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        m_world.reset(45);
        ManageContentPage* page = settledPage();
        QCOMPARE(page->state()->contentList().size(), 30);
        Fault fault;
        fault.kind = Fault::Kind(kind);
        // Set for every row, though only the refused one expects to see it. The other two must
        // show the page's own message for a missing reply.
        fault.message = QStringLiteral("稍后再试");
        m_world.content().faultNext(ContentEndpoints::ListPath, fault);
        m_world.advance(501);
        scrollToEnd(page);
        QTRY_VERIFY(page->state()->notLoading());
        QCOMPARE(page->state()->contentList().size(), 30);
        // page() is the page to ask for next. Page 1 moved it to 2 and the failure leaves it
        // there, so the retry asks for 2 again and adds the missing 15 posts to the 30.
        QCOMPARE(page->state()->page(), 2);
        QVERIFY(page->state()->hasMore());
        // Said once, over the cards, which stay.
        QCOMPARE(toastsShownIn(m_window.get()), QStringList { message });
        QVERIFY(page->grid()->isVisible());
        m_world.advance(501);
        scrollToEnd(page);
        QTRY_COMPARE(page->state()->contentList().size(), 45);
        const QList<RecordedRequest> sent = m_world.listRequests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).queryValues("page"), QStringList { "2" });
        QCOMPARE(sent.at(2).queryValues("page"), QStringList { "2" });
    }

    void aLateReplyAfterAStartOverIsNotShown()
    {
        // With 45 posts, page 1 holds 45 down to 16 and the delayed page 2 holds 15 down to 1.
        // Titles such as "作品15" do not match the search, so a late merge would show up in the loop
        // at the end.
        m_world.reset(45);
        ManageContentPage* page = settledPage();
        Fault late;
        late.kind = Fault::Kind::Delay;
        late.delayMs = 400;
        m_world.content().faultNext(ContentEndpoints::ListPath, late);
        m_world.advance(501);
        scrollToEnd(page);
        QVERIFY(!page->state()->notLoading());
        // The user searches while page 2 is out.
        m_world.advance(1001);
        page->searchBox()->setText(QStringLiteral("作品4"));
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(m_world.listRequests().size(), 3);
        QTRY_VERIFY(page->state()->notLoading());
        QTest::qWait(500); // the late page 2 lands meanwhile
        // The search fetched its own page 1, so the next is 2. Had the late reply been counted as
        // well, this would be 3.
        QCOMPARE(page->state()->page(), 2);
        const QList<ContentWaterfallData>& posts = page->state()->contentList();
        QVERIFY(!posts.isEmpty());
        for (const ContentWaterfallData& post : posts)
            QVERIFY2(post.title.contains(QStringLiteral("作品4")), qPrintable(post.title));
    }

    // Two choices made inside one window must lead to a single request that carries both. The
    // labels change at once, while the reload waits for the window to end.
    void aSortChosenInsideTheWindowReloadsOnceAtItsEnd()
    {
        ManageContentPage* page = settledPage();
        // A fetch that stops at the ended list still takes the time.
        page->state()->getMyContentWaterfall();
        QCOMPARE(m_world.listRequests().size(), 1);
        m_world.advance(200);
        QTest::mousePress(page->sortFieldButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QMenu* menu = openPopup();
        QVERIFY(menu);
        // The tick marks the current choice. The dash at the end is an entry too, and the next
        // check makes sure it cannot be chosen.
        QCOMPARE(menuTexts(menu), (QStringList { "✓修改时间", "套图价格", "单图价格", "点赞数", "收藏数", "—" }));
        QVERIFY(!menu->actions().last()->isEnabled());
        const QPoint pointer = page->sortFieldButton()->mapToGlobal(QPoint(5, 5));
        QCOMPARE(menu->pos().y(), pointer.y() - 24);
        actionNamed(menu, "单图价格")->trigger();
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照单图价格降序"));

        QTest::mousePress(page->sortTypeButton(), Qt::LeftButton, {}, QPoint(3, 3));
        menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList { "升序", "✓降序" }));
        actionNamed(menu, "升序")->trigger();
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照单图价格升序"));

        QCOMPARE(m_world.listRequests().size(), 1);
        // The window began with the direct fetch and 200 ms of it have passed, so this step goes
        // well beyond its end and releases the one waiting reload.
        m_world.advance(1001);
        QTRY_VERIFY(page->state()->notLoading());
        QCOMPARE(m_world.listRequests().size(), 2);
        const RecordedRequest sent = m_world.listRequests().last();
        QCOMPARE(sent.queryValues("sort_field"), QStringList { "single_img_price" });
        QCOMPARE(sent.queryValues("sort_type"), QStringList { "asc" });
        QCOMPARE(sent.queryValues("page"), QStringList { "1" });
        QTRY_COMPARE(page->grid()->model()->index(0, 0).data().toString(), QStringLiteral("作品1"));
        // Nothing may still be queued: a reload for each choice would send its second request
        // during this step.
        m_world.advance(5000);
        QCOMPARE(m_world.listRequests().size(), 2);
    }

    void searchTextIsCleanedAndTypingAloneFetchesNothing()
    {
        ManageContentPage* page = settledPage();
        // Puts the page outside the gap, so that typing alone, and not the gap, explains why no
        // request follows.
        m_world.advance(2000);
        page->searchBox()->insert(QStringLiteral("  作品'2 \" "));
        QCOMPARE(m_world.listRequests().size(), 1);
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_VERIFY(page->state()->notLoading());
        QCOMPARE(m_world.listRequests().size(), 2);
        // The blanks and both kinds of quote are removed, so the text typed above becomes "作品2"
        // and matches one post.
        QCOMPARE(m_world.listRequests().last().queryValues("keywords"), QStringList { "作品2" });
        QTRY_COMPARE(page->grid()->model()->rowCount(), 1);
    }

    void aClickOpensTheEditorWithThePostsId()
    {
        ManageContentPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        // The posts are listed 3, 2, 1, so row 1 is the post with id 2. Using a middle row shows
        // that the id comes from the post and not from its position.
        const QRect card = page->grid()->visualRect(page->grid()->model()->index(1, 0));
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, card.center());
        QTRY_COMPARE(router().location(), QStringLiteral("/editContent?content_id=2"));
    }

    void aDoubleClickOpensNothing()
    {
        ManageContentPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        const QPoint at = page->grid()->visualRect(page->grid()->model()->index(0, 0)).center();
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, {}, at);
        // Opening is checked only after the double-click interval has passed, because a click may
        // be held back until it is known to be single.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QCOMPARE(router().location(), QStringLiteral("/photo"));
    }

    void theFigures()
    {
        // This ContentEndpoints object is used just to build a complete post in the server's
        // format; the lines below overwrite the figures under test.
        Json post = ContentEndpoints(1).listingOf(ContentEndpoints::Post());
        post["attach_picture"] = Json::array();
        post["single_img_price"] = 12;
        post["group_img_price"] = 300;
        // A count above 10000 is shown in units of ten thousand with one decimal, so 12345 becomes
        // "1.2w". The 10000 below sits on the limit and is still written out.
        post["num_views"] = 12345;
        post["num_reads"] = 10000;
        post["num_likes"] = 7;
        post["num_favorites"] = 0;
        QCOMPARE(ManageContentPage::figureLines(ContentWaterfallData::fromJson(post)),
            (QStringList { "图片：0张", "单图：12积分/张", "套图：300积分/套", "曝光：1.2w", "阅读：10000", "点赞：7",
                "收藏：0" }));
    }

    void aRightClickOrAHeldPressShowsTheFigures()
    {
        ManageContentPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        const QPoint at = page->grid()->visualRect(page->grid()->model()->index(0, 0)).center();
        // The event is built by hand with both the local and the global position, and sendEvent()
        // delivers it before it returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(page->grid()->viewport(), &event);
        QMenu* menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        auto* figures = menu->findChild<QLabel*>(QStringLiteral("contentFigures"));
        QVERIFY(figures);
        QCOMPARE(figures->textFormat(), Qt::PlainText);
        QCOMPARE(figures->text().split('\n').size(), 7);
        QCOMPARE(figures->text().split('\n').first(), QStringLiteral("图片：0张"));
        QCOMPARE(figures->parentWidget()->width(), 200);
        menu->actions().first()->trigger();
        QCOMPARE(router().location(), QStringLiteral("/photo"));
        menu->close();

        // Pressed and not released, so the menu has to come from the time the press is held.
        QTest::mousePress(page->grid()->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(openPopup());
        // The release goes to the popup, at a point outside it, as a finger or mouse let go beside
        // the menu would.
        QTest::mouseRelease(openPopup(), Qt::LeftButton, {}, QPoint(-5, -5));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // The held press opened no editor.
        QCOMPARE(router().location(), QStringLiteral("/photo"));
    }

    void theColumnRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 100 << 1;
        // The expected columns equal the width divided by 216, rounded up: 216 gives 1, 217 gives
        // 2, and 960 / 216 = 4.4 gives 5.
        QTest::newRow("one step") << 216 << 1;
        QTest::newRow("just over") << 217 << 2;
        QTest::newRow("wide") << 960 << 5;
    }
    void theColumnRule()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(ContentCardDelegate::columnCount(width), columns);
        const QSize cell = ContentCardDelegate::cellSize(width);
        const QRect card = ContentCardDelegate::cardRect(QRect(QPoint(0, 0), cell));
        // Cards are 3 wide to 4 high, so 150 goes with 200. The tolerance covers rounding to whole
        // pixels, a little over one pixel of height.
        QVERIFY(qAbs(card.height() * 3 - card.width() * 4) <= 4);
        const QRect cover = ContentCardDelegate::coverRect(card);
        QVERIFY(cover.width() <= card.width());
        QVERIFY(cover.width() <= 200);
        QCOMPARE(cover.width(), cover.height());
    }

    void theSideBarsEntriesShowFreshLists()
    {
        m_world.reset(3, 2);
        // Both paths lead to the same page and differ in the query alone. The second must still
        // send its own request instead of keeping the published list.
        router().goPath(QStringLiteral("/manageContent?status=0"));
        QTRY_COMPARE(m_world.listRequests().size(), 1);
        QCOMPARE(m_world.listRequests().last().queryValues("status"), QStringList { "0" });
        router().goPath(QStringLiteral("/manageContent?status=1"));
        QTRY_COMPARE(m_world.listRequests().size(), 2);
        QCOMPARE(m_world.listRequests().last().queryValues("status"), QStringList { "1" });
        auto* page = m_routed->findChild<ManageContentPage*>();
        QVERIFY(page);
        QTRY_COMPARE(page->grid()->model()->rowCount(), 2);
    }
};

KOLVANE_TEST_CLASS(TestManageContentPage)
#include "test_manage_content_page.moc"
