/*
 * Drives the order list page against the platform double and checks what it shows, what it asks
 * the server for and where it leads. init() gives a test three orders and two host widgets: one
 * for pages the test makes itself, one for the shell the router fills. Tests that depend on delays
 * wait for the first load, then hand the page's state the manual clock and move it with advance().
 * Lost replies are switched on in the shared world after reset(), because reset() switches them
 * off again.
 */
#include "AppLook.h"
#include "MenuTexts.h"
#include "OrderListFixture.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/navigation/NavigationPage.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/ManageOrderPage.h"
#include "pages/orderPages/manageOrder/OrderCardDelegate.h"
#include "router/Router.h"
#include "services/core/HttpsClient.h"
#include "services/core/FormatDate.h"
#include "widgets/cardGrid/IconGridWidth.h"
#include "widgets/overlay/Toast.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using Json = nlohmann::ordered_json;


// The order list page as a user meets it: cards, menus, clicks and paging.
class TestManageOrderPage : public QObject {
    Q_OBJECT
    OrderListFixture& m_world = OrderListFixture::shared();
    // Parent of the pages made by makePage(). Toasts of those pages are looked for here.
    std::unique_ptr<QWidget> m_window;
    // The widget the router is attached to. Pages opened by address live under it, not under
    // m_window.
    std::unique_ptr<QWidget> m_routed;

    // The page belongs to m_window, so the returned pointer is good until cleanup() drops that
    // window. A test that wants other orders must call reset() before this, since the first load
    // may start as soon as the page exists.
    ManageOrderPage* makePage(QList<int> statuses = { 0 })
    {
        auto* page = new ManageOrderPage(std::move(statuses), m_window.get());
        page->setGeometry(m_window->rect());
        page->show();
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    void init()
    {
        // Three orders suit many of the tests. The others call reset() again with their own rows,
        // which replaces this book.
        m_world.reset(OrderListFixture::orders(3));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        m_routed = std::make_unique<QWidget>();
        m_routed->resize(1000, 600);
        router().attach(m_routed.get());
        // Gives tests a known starting address. Finding "/photo" later shows that nothing has
        // navigated.
        router().go(QStringLiteral("photo"));
    }

    void cleanup()
    {
        // A menu left open by a test that failed halfway would otherwise still be up when its
        // window is destroyed and the next test looks for its own popup.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The router lets go of its widget before that widget is deleted in the next step.
        router().resetForTest();
        m_routed.reset();
        m_window.reset();
    }

    void cardsShowOnceTheFirstPageArrives()
    {
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(page->grid()->isVisible());
        QVERIFY(!page->emptyText()->isVisible());
        // The list starts sorted by change time, newest first. Ids 1 to 3 have rising change
        // times, so order 3 takes row 0.
        QCOMPARE(page->grid()->model()->index(0, 0).data().toString(), QStringLiteral("订单3"));
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照修改时间降序"));
        QCOMPARE(page->clearStatusLabel()->text(), QStringLiteral("全部"));
        QCOMPARE(page->searchBox()->placeholderText(), QStringLiteral("搜索订单买家/卖家/主题/地址"));
    }

    void aCardsCoverKeepsItsHeightInANarrowCard()
    {
        // No cover address: the cover is drawn as its placeholder ground.
        QList<OrdersEndpoint::Order> orders = OrderListFixture::orders(3);
        // The loop changes a local copy, so it has to be followed by another reset() to reach the
        // server.
        for (OrdersEndpoint::Order& order : orders)
            order.row["cover_url"] = "";
        m_world.reset(orders);
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QListView* grid = page->grid();
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        // The smallest window makes cards narrower than 200 (and so shorter).
        QVERIFY2(cell.width() - OrderCardDelegate::ColumnGap < 200, qPrintable(QString::number(cell.width())));
        // The picture is read with widget coordinates below, which fits only while one widget
        // pixel is one image pixel.
        const QImage shot = grid->viewport()->grab().toImage();
        // The cover without a picture is filled with this palette colour, so its height can be
        // measured by colour alone.
        const QColor placeholder = grid->palette().color(QPalette::AlternateBase);
        int coverRows = 0;
        // Walks down the middle column from the top of the cell and stops at the first pixel of
        // another colour. The bound on y ends the walk at the cell's edge even if the whole cell
        // had that colour.
        for (int y = cell.top(); y <= cell.bottom() && shot.pixelColor(cell.center().x(), y) == placeholder; ++y)
            ++coverRows;
        // 150 high as on a full-width card, not shrunk with the width.
        QVERIFY2(qAbs(coverRows - OrderCardDelegate::CoverSize.height()) <= 1, qPrintable(QString::number(coverRows)));
        // The theme and the other party stay inside the card, above the row gap.
        const QColor ground = shot.pixelColor(cell.left(), cell.bottom());
        // Rows are visited from top to bottom, so the last assignment is the lowest row holding a
        // pixel that differs from the ground. The ground sample comes from the cell's bottom left
        // corner, which lies in the gap around the card.
        int lowestInk = cell.top();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shot.pixelColor(x, y) != ground)
                    lowestInk = y;
        // Something must be drawn below the cover. Without this check a card with no text at all
        // would pass the next one.
        QVERIFY(lowestInk > cell.top() + coverRows);
        QVERIFY2(lowestInk < cell.bottom() - OrderCardDelegate::RowGap, qPrintable(QString::number(lowestInk)));
    }

    void aCardIsPaintedOnceAndCopiedAfterItsCoverHasArrived()
    {
        // One flat colour comes through PNG, which is lossless, and through scaling unchanged, so
        // the pixel checks below can ask for exactly this red.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The handler keeps its own copy of the bytes, so it does not depend on the local array
        // still being there when a request arrives.
        m_world.platform().server().on("GET", QStringLiteral("/covers/red.png"),
            [png](const RecordedRequest&) { return SandboxResponse::bytes(png, "image/png"); });
        QList<OrdersEndpoint::Order> orders = OrderListFixture::orders(3);
        for (OrdersEndpoint::Order& order : orders)
            order.row["cover_url"] = "/covers/red.png";
        m_world.reset(orders);
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QListView* grid = page->grid();
        auto* delegate = qobject_cast<OrderCardDelegate*>(grid->itemDelegate());
        // The cast gives null for another kind of delegate, and the paint counter is read through
        // this pointer below.
        QVERIFY(delegate);
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        // 75 is half of the cover's height of 150, so the sample lies well away from the rounded
        // corners and the text.
        const QPoint coverCentre(cell.center().x(), cell.top() + 75);
        // Painted with its placeholder while the cover is on its way, then with the cover.
        QTRY_COMPARE(grid->viewport()->grab().toImage().pixelColor(coverCentre), QColor(200, 30, 30));
        // One more full repaint before the counter is read, so that the painting caused by the
        // cover's arrival is already in the base number.
        grid->viewport()->repaint();
        const int painted = delegate->cards().paints();
        const QImage shown = grid->viewport()->grab().toImage();
        // repaint() draws at once, while update() would only queue the work and might join several
        // frames into one. Three frames have therefore really been drawn when the counter is
        // compared.
        for (int frame = 0; frame < 3; ++frame)
            grid->viewport()->repaint();
        // The counter standing still means the frames came from stored pictures of the cards. The
        // comparison after it shows that those copies look the same as before.
        QCOMPARE(delegate->cards().paints(), painted);
        QCOMPARE(grid->viewport()->grab().toImage(), shown);
        // The cover's corners are rounded off down to the view's ground.
        const QPoint cardCorner(cell.left() + OrderCardDelegate::ColumnGap / 2, cell.top());
        // The card begins half a column gap inside its cell, so this pixel is the very corner of
        // the card and lies outside the curve.
        QCOMPARE(shown.pixelColor(cardCorner), grid->viewport()->palette().color(grid->viewport()->backgroundRole()));
        // Eight pixels further in both ways the curve has been passed and the cover itself shows.
        QCOMPARE(shown.pixelColor(cardCorner + QPoint(8, 8)), QColor(200, 30, 30));
    }

    void aRowOfCardsFillsTheGridsWidth_data()
    {
        QTest::addColumn<int>("layoutWidth");
        // Widths the cells divide exactly, and one they do not.
        QTest::newRow("four columns exactly") << 4 * (OrderCardDelegate::MaxCardWidth + OrderCardDelegate::ColumnGap);
        QTest::newRow("eight hundred") << 800;
        // 733 leaves a remainder that has to be spread or left over, which is where rounding could
        // push the last card into a second row.
        QTest::newRow("uneven") << 733;
    }

    void aRowOfCardsFillsTheGridsWidth()
    {
        QFETCH(int, layoutWidth);
        // One row of cards: no scroll bar shows.
        m_world.reset(OrderListFixture::orders(4));
        ManageOrderPage* page = makePage();
        QListView* grid = page->grid();
        QTRY_COMPARE(grid->model()->rowCount(), 4);
        // Changes the page's width by what the grid is off. If the grid had 980 and the row wants
        // 733, the page becomes 247 narrower. This relies on the grid taking up the whole change.
        page->resize(page->width() + layoutWidth - iconGridWidth(grid), page->height());
        QTRY_COMPARE(iconGridWidth(grid), layoutWidth);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        const int columns = OrderCardDelegate::columnCount(layoutWidth);
        // There are only four cards. With more columns than that the first row could not be full
        // and the count below would say nothing.
        QVERIFY(columns <= 4);
        // Counts the cards whose top equals that of the first card. A card that has wrapped has a
        // larger top and is left out.
        const auto firstRow = [grid] {
            int count = 0;
            const int top = grid->visualRect(grid->model()->index(0, 0)).top();
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                count += grid->visualRect(grid->model()->index(row, 0)).top() == top ? 1 : 0;
            return count;
        };
        // The grid size follows a resize only after events have been handled, so it is waited for
        // before the cards are counted.
        QTRY_COMPARE(grid->gridSize(), OrderCardDelegate::cellSize(layoutWidth));
        // As many cards stand in the row as the rule gives: none wraps.
        QCOMPARE(firstRow(), columns);
        // No band wider than the bar's room and a pixel a column is left at the right.
        const QRect last = grid->visualRect(grid->model()->index(columns - 1, 0));
        // QRect::right() is the last pixel inside the rectangle and the viewport's last pixel is
        // width - 1, so a card that touches the edge gives 0.
        const int band = grid->viewport()->width() - 1 - last.right();
        // With 4 columns, a layout width of 800 and a viewport of 814, up to 4 + 14 = 18 pixels
        // may stay empty.
        QVERIFY2(band <= columns + grid->viewport()->width() - layoutWidth, qPrintable(QString::number(band)));
    }

    void noOrdersShowTheEmptyText()
    {
        m_world.reset({});
        ManageOrderPage* page = makePage();
        // The row count is 0 both before and after this answer, so the end of the load is read
        // from the state instead.
        QTRY_VERIFY(page->state()->notLoading() && !page->state()->hasMore());
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(page->emptyText()->text(), QStringLiteral("暂无数据"));
    }

    // Nothing read yet is not "暂无数据": while the first page is on its way
    // the page says nothing, and when it fails it says why, once.
    void aFailedFirstLoadSaysWhyNotThatThereIsNothing()
    {
        AppLook look;
        // Set after init() has called reset(), and before the page exists, so that the very first
        // load is the one that gets no answer.
        m_world.platform().server().loseRepliesTo({ OrdersEndpoint::ListPath });
        ManageOrderPage* page = makePage();
        // Read straight after the page is made, before the test waits for the load to fail.
        QCOMPARE(page->emptyText()->text(), QString());
        // The whole list is compared, so a second toast with the same message would fail here too.
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        QTRY_VERIFY(page->state()->notLoading());
        QVERIFY(page->emptyText()->isVisible());
        QCOMPARE(page->emptyText()->text(), ResponseEnvelope::NoReplyMessage);
        QVERIFY(!page->emptyText()->text().contains(QStringLiteral("暂无数据")));
    }

    void aFailedNextPageLeavesTheCardsUnderTheMessage()
    {
        AppLook look;
        m_world.reset(OrderListFixture::orders(45));
        ManageOrderPage* page = makePage();
        // A page holds 30 orders, which leaves 15 of the 45 for the load that is going to fail.
        QTRY_COMPARE(page->grid()->model()->rowCount(), 30);
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        // Replies are lost only from here on. Set earlier, this would take away the first page,
        // whose cards the test needs.
        m_world.platform().server().loseRepliesTo({ OrdersEndpoint::ListPath });
        m_world.advance(501);
        QScrollBar* bar = page->grid()->verticalScrollBar();
        // The scroll range is known only after the cards have been laid out. Without the wait the
        // bar could be at its end already and setting its value would change nothing.
        QTRY_VERIFY(bar->maximum() > 10);
        // Reaching the end is what asks for the second page.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        QTRY_VERIFY(page->state()->notLoading());
        // The 30 cards of the first page stay, and the message goes to the toast alone because the
        // text for an empty list would hide nothing but confuse.
        QCOMPARE(page->grid()->model()->rowCount(), 30);
        QVERIFY(page->grid()->isVisible());
        QVERIFY(!page->emptyText()->isVisible());
        // The toast lies over the cards, inside the window, once it has slid in.
        Toast* toast = m_window->findChildren<Toast*>().value(0);
        QVERIFY(toast);
        // The toast's position is relative to its parent, so it is mapped to the window before the
        // rectangles are compared.
        QTRY_VERIFY(m_window->rect().contains(QRect(toast->mapTo(m_window.get(), QPoint(0, 0)), toast->size())));
    }

    // A search whose answer is lost leaves the cards of the search before.
    void aFailedSearchKeepsTheCardsShown()
    {
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QTRY_VERIFY(page->state()->notLoading());
        // The clock is exchanged only when no load is running, so the first load is finished on
        // the clock it began with.
        m_world.useManualTime(*page->state());
        m_world.advance(2000);
        m_world.platform().server().loseRepliesTo({ OrdersEndpoint::ListPath });
        // insert() puts the text in without key events. The Return key that follows is what starts
        // the search.
        page->searchBox()->insert(QStringLiteral("订单2"));
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        // The search would have left one card if its answer had come, so three cards show that the
        // old result was kept.
        QCOMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(page->grid()->isVisible());
    }

    // The cards of a start-over replace the old ones once they arrive, and
    // the grid shows them from the first.
    void aStartOverShowsItsCardsFromTheTop()
    {
        // 25 orders fit into one page of 30, so scrolling cannot bring in more rows and disturb
        // the count.
        m_world.reset(OrderListFixture::orders(25));
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 25);
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        QScrollBar* bar = page->grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10);
        bar->setValue(bar->maximum() / 2);
        m_world.advance(1001);
        // Changing the sort field starts the list over with a new request.
        page->state()->setSortField(QStringLiteral("begin_time"));
        // Until the answer comes, the cards shown stay where they are.
        QCOMPARE(page->grid()->model()->rowCount(), 25);
        // Nothing has been waited for since the change, so this is the state before the new
        // answer.
        QCOMPARE(bar->value(), bar->maximum() / 2);
        // The count is 25 before and after, so it cannot tell when the new cards are in. The
        // state's own flag can.
        QTRY_VERIFY(page->state()->answered());
        QCOMPARE(page->grid()->model()->rowCount(), 25);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(m_world.listRequests().last().queryValues("sort_field"), QStringList { "begin_time" });
    }

    void menusShowTheirChoicesAndApplyThem()
    {
        // With three orders the first page is also the last, which the attempt below depends on.
        ManageOrderPage* page = makePage();
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        // An attempt on the test's clock (the list has ended, so it sends
        // nothing) opens the window the three choices fall into.
        page->state()->getOrderList();

        // A press is enough to open the menu, no release is sent. The point is kept in mind for
        // the position check below.
        QTest::mousePress(page->sortFieldButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QMenu* menu = openPopup();
        QVERIFY(menu);
        // The tick marks the choice in force, here the change time the list starts with.
        QCOMPARE(menuTexts(menu), (QStringList { "✓修改时间", "拍摄时间", "订单总价", "—" }));
        // Its box stands 24 pixels above the pointer.
        const QPoint pointer = page->sortFieldButton()->mapToGlobal(QPoint(5, 5));
        QCOMPARE(menu->pos().y(), pointer.y() - 24);
        QVERIFY(menu->pos().x() <= pointer.x()); // moved left only to stay on the screen
        actionNamed(menu, "订单总价")->trigger();
        // The label changes at once, although no request has gone out for the new choice yet.
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照订单总价降序"));

        // The right button opens the menu as well as the left one.
        QTest::mousePress(page->sortTypeButton(), Qt::RightButton, {}, QPoint(3, 3));
        menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList { "升序", "✓降序" }));
        actionNamed(menu, "升序")->trigger();
        // The field chosen in the first menu is kept while only the direction changes.
        QCOMPARE(page->sortFieldLabel()->text(), QStringLiteral("按照订单总价升序"));

        QTest::mousePress(page->clearStatusButton(), Qt::LeftButton, {}, QPoint(3, 3));
        menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), (QStringList { "✓全部", "未清理", "清理缓冲期", "已清理" }));
        actionNamed(menu, "清理缓冲期")->trigger();
        QCOMPARE(page->clearStatusLabel()->text(), QStringLiteral("清理缓冲期"));

        // All three choices inside one window: one refresh when it ends.
        QCOMPARE(m_world.listRequests().size(), 1);
        // Just over a second on the manual clock ends the window and lets the waiting refresh go.
        m_world.advance(1001);
        QTRY_VERIFY(page->state()->notLoading());
        // One request carries all three choices, so none of them was lost when they were joined.
        const RecordedRequest sent = m_world.listRequests().last();
        QCOMPARE(sent.queryValues("sort_field"), QStringList { "total_price" });
        QCOMPARE(sent.queryValues("sort_type"), QStringList { "asc" });
        QCOMPARE(sent.queryValues("is_clearing"), QStringList { "true" });
    }

    void enterSearchesTypingAloneDoesNot()
    {
        ManageOrderPage* page = makePage();
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        m_world.advance(2000);
        page->searchBox()->insert(QStringLiteral("订单2"));
        // Still only the first load: the text alone has asked for nothing.
        QCOMPARE(m_world.listRequests().size(), 1);
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        QTRY_VERIFY(page->state()->notLoading());
        QCOMPARE(m_world.listRequests().size(), 2);
        QCOMPARE(m_world.listRequests().last().queryValues("keywords"), QStringList { "订单2" });
        // Of the three orders only the second matches the text.
        QTRY_COMPARE(page->grid()->model()->rowCount(), 1);
    }

    void aClickOpensThePicturesOfItsKind_data()
    {
        QTest::addColumn<qint64>("buyer");
        QTest::addColumn<int>("goodsType");
        QTest::addColumn<QString>("location"); // empty: stays, with the toast
        // The user is 10001 and the order has id 5. is_buyer is true only when the buyer's id is
        // the user's, so 20000 and 30000 both give false.
        QTest::newRow("as buyer") << qint64(10001) << 1 << "/manageImage?order_id=5&is_buyer=true";
        QTest::newRow("as seller") << qint64(20000) << 1 << "/manageImage?order_id=5&is_buyer=false";
        QTest::newRow("neither party") << qint64(30000) << 1 << "/manageImage?order_id=5&is_buyer=false";
        // The user is the buyer as in the first row, so the goods type alone makes the difference
        // here.
        QTest::newRow("no pictures to manage") << qint64(10001) << 2 << "";
    }
    void aClickOpensThePicturesOfItsKind()
    {
        QFETCH(qint64, buyer);
        QFETCH(int, goodsType);
        QFETCH(QString, location);
        Json row = OrdersEndpoint::sampleRow(5, buyer, buyer == 10001 ? 20000 : 10001);
        row["goods_type_id"] = goodsType;
        m_world.reset({ OrdersEndpoint::Order { row, false } });
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 1);
        // Opens the row by a direct call, so these cases do not depend on where the card lies. The
        // next test covers the way from the mouse.
        page->openOrder(0);
        if (location.isEmpty()) {
            // The address is still the one init() went to.
            QCOMPARE(router().location(), QStringLiteral("/photo"));
            QCOMPARE(toastsShownIn(m_window.get()), QStringList { "该类订单无需传图" });
        } else {
            QCOMPARE(router().location(), location);
            QVERIFY(toastsShownIn(m_window.get()).isEmpty());
        }
    }

    void aMouseClickOnACardOpensIt()
    {
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        const QRect card = page->grid()->visualRect(page->grid()->model()->index(0, 0));
        // visualRect() gives viewport coordinates, so the click has to go to the viewport and not
        // to the list view around it.
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, card.center());
        // Row 0 is order 3, the newest. orders() made it in its third step, an even index, so the
        // user is its seller and is_buyer is false.
        QTRY_COMPARE(router().location(), QStringLiteral("/manageImage?order_id=3&is_buyer=false"));
    }

    void theSummaryOfAnOrder()
    {
        Json row = OrdersEndpoint::sampleRow(5, 10001, 20000);
        // The price arrives as text and is shown with two decimals, 1280.5 becoming 1280.50.
        row["total_price"] = "1280.5";
        // Markup in a theme has to come out letter for letter, neither removed nor escaped.
        row["theme"] = "<b>毕业照</b>";
        const ManageOrderData order = ManageOrderData::fromJson(row);
        const QStringList lines = ManageOrderPage::summaryLines(order);
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.at(0), QStringLiteral("主题：<b>毕业照</b>"));
        QCOMPARE(lines.at(1), QStringLiteral("价格：1280.50元"));
        QCOMPARE(lines.at(2), QStringLiteral("买家：买家10001"));
        QCOMPARE(lines.at(3), QStringLiteral("卖家：卖家20000"));
        QCOMPARE(lines.at(4), QStringLiteral("买家阶段：等待拍摄"));
        QCOMPARE(lines.at(5), QStringLiteral("卖家阶段：等待拍摄"));
        // The expected times go through the same formatter, so the check holds in whatever time
        // zone the test runs.
        QCOMPARE(lines.at(6), QStringLiteral("开始时间：") + *FormatDate::int2DateTime(order.beginTime));
        QCOMPARE(lines.at(7), QStringLiteral("结束时间：") + *FormatDate::int2DateTime(order.endTime));
        QCOMPARE(lines.at(8), QStringLiteral("约定地点：西湖"));
        // A price that is not a number counts as zero and does not make the order unreadable.
        row["total_price"] = "面议";
        QCOMPARE(ManageOrderPage::summaryLines(ManageOrderData::fromJson(row)).at(1), QStringLiteral("价格：0.00元"));
    }

    void aRightClickShowsTheSummaryAsPlainText()
    {
        Json row = OrdersEndpoint::sampleRow(5, 10001, 20000);
        row["theme"] = "<b>毕业照</b>";
        m_world.reset({ OrdersEndpoint::Order { row, false } });
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 1);
        const QPoint at = page->grid()->visualRect(page->grid()->model()->index(0, 0)).center();
        // The event is built by hand because it needs both positions: the local one finds the
        // card, the global one places the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(page->grid()->viewport(), &event);
        QMenu* menu = openPopup();
        QVERIFY(menu);
        const QList<QLabel*> labels = menu->findChildren<QLabel*>();
        // One label for each of the nine summary lines.
        QCOMPARE(labels.size(), 9);
        QCOMPARE(labels.first()->text(), QStringLiteral("主题：<b>毕业照</b>"));
        // QLabel guesses the format by default and would show the tags as bold text, so the format
        // has to be set to plain.
        QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
        QCOMPARE(labels.first()->parentWidget()->width(), 320);
        // Choosing it does nothing but close it.
        menu->actions().first()->trigger();
        // The menu entry leads nowhere, the address is still that of init().
        QCOMPARE(router().location(), QStringLiteral("/photo"));
    }

    // Near the window's bottom edge the summary opens upwards, inside the
    // window, not past its edge (the screen below it is not the window's).
    void theSummaryOpensInsideTheWindow()
    {
        AppLook look;
        m_world.reset(OrderListFixture::orders(45));
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 30);
        QListView* grid = page->grid();
        QPoint at;
        // Looks for a point on a card close to the lower edge: upwards from two pixels above the
        // bottom through 38 rows, in steps of 20 across. The gap between rows may lie at the very
        // bottom, so one row would not do. x starts at 10, so a point that was found is never null
        // and ends the outer loop.
        for (int y = grid->viewport()->height() - 2; y > grid->viewport()->height() - 40 && at.isNull(); --y) {
            for (int x = 10; x < grid->viewport()->width(); x += 20) {
                if (grid->indexAt(QPoint(x, y)).isValid()) {
                    at = QPoint(x, y);
                    break;
                }
            }
        }
        QVERIFY(!at.isNull());
        const QPoint global = grid->viewport()->mapToGlobal(at);
        // The window is 600 high, so the pointer is in its last 60 pixels, too low for the nine
        // lines to open downwards.
        QVERIFY(global.y() > m_window->mapToGlobal(QPoint(0, 0)).y() + 540);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(grid->viewport(), &event);
        QMenu* menu = openPopup();
        QVERIFY(menu);
        // Put into screen coordinates, which a popup's geometry uses too.
        const QRect window(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        QVERIFY2(window.contains(menu->geometry()),
            qPrintable(QStringLiteral("menu %1,%2 %3x%4")
                           .arg(menu->x())
                           .arg(menu->y())
                           .arg(menu->width())
                           .arg(menu->height())));
        // As close to the pointer as the window allows.
        QCOMPARE(menu->geometry().bottom(), window.bottom());
        // right() is one less than left plus width, hence the + 1. In a window 1000 wide at the
        // screen's left edge a menu of 320 starts at 680 at most, and at the pointer if that is
        // further left.
        QCOMPARE(menu->x(), std::min(global.x(), window.right() + 1 - menu->width()));
    }

    void scrollingToTheEndLoadsTheNextPage()
    {
        m_world.reset(OrderListFixture::orders(45));
        ManageOrderPage* page = makePage();
        QTRY_COMPARE(page->grid()->model()->rowCount(), 30);
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        QScrollBar* bar = page->grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 10);
        // Ten pixels before the end is not the end yet, so the next line still finds only the
        // first request.
        bar->setValue(bar->maximum() - 10);
        QCOMPARE(m_world.listRequests().size(), 1);
        bar->setValue(bar->maximum());
        // The second page adds its 15 orders to the 30 shown and does not replace them.
        QTRY_COMPARE(page->grid()->model()->rowCount(), 45);
        QCOMPARE(m_world.listRequests().last().queryValues("page"), QStringList { "2" });
        QVERIFY(!page->state()->hasMore());
    }

    void theSideBarsGroupsDriveTheList()
    {
        // This page is made by the router, so its requests and address are checked without
        // makePage().
        router().goPath(QStringLiteral("/manageOrder?status=0"));
        QTRY_COMPARE(m_world.listRequests().size(), 1);
        router().shell()->tapEntry(NavigationPage::OrdersAborted);
        QTRY_COMPARE(m_world.listRequests().size(), 2);
        // The commas between the statuses are escaped as %2C in the address, while the request
        // below repeats the parameter once for each status.
        QCOMPARE(router().location(), QStringLiteral("/manageOrder?status=2%2C10%2C11%2C12%2C110%2C111%2C112"));
        QCOMPARE(m_world.listRequests().last().queryValues("status"),
            (QStringList { "2", "10", "11", "12", "110", "111", "112" }));
        router().shell()->tapEntry(NavigationPage::OrdersCompleted);
        QTRY_COMPARE(m_world.listRequests().size(), 3);
        QCOMPARE(m_world.listRequests().last().queryValues("status"), QStringList { "1" });
    }

    // The list's own entry opens it again as a new page would start it, but
    // over the cards shown: a load that fails leaves them under its message.
    void theListsOwnEntryOpensItAgainOverItsCards()
    {
        // isVisible() is true only when the parents are shown too, and the grid's visibility is
        // checked at the end.
        m_routed->show();
        router().goPath(QStringLiteral("/manageOrder?status=1"));
        // Every list asked for so far has reached the server before counting.
        QTRY_COMPARE(m_world.listRequests().size(), 1);
        router().shell()->tapEntry(NavigationPage::OrdersInProgress);
        // The first entry leaves status 1 for the group of running orders, so the second tap
        // further down is on the entry already open.
        QTRY_VERIFY(router().location() != QStringLiteral("/manageOrder?status=1"));
        QTRY_COMPARE(m_world.listRequests().size(), 2);
        auto* page = qobject_cast<ManageOrderPage*>(router().shell()->child());
        // The page pointer is kept to tell later whether the same page is still there.
        QVERIFY(page);
        QTRY_COMPARE(page->grid()->model()->rowCount(), 3);
        QTRY_VERIFY(page->state()->notLoading());
        m_world.useManualTime(*page->state());
        m_world.advance(2000);
        // Typed but not searched. Opening the list again has to drop this text.
        page->searchBox()->insert(QStringLiteral("订单2"));
        // Taken just before the tap, so the comparison counts only what the tap sends.
        const qsizetype asked = m_world.listRequests().size();

        // The answer is held until the requests are counted, then lost: once
        // its connection has closed unanswered, Qt may send the same read
        // again by itself, which is no second load of the page. On a
        // connection of its own the held read is not tried again either.
        SandboxServer& server = m_world.platform().server();
        m_world.platform().on(
            "GET", OrdersEndpoint::ListPath, [](const RecordedRequest&) { return SandboxResponse::silent(); });
        HttpsClient::closeIdleConnectionsForTest();
        const QString location = router().location();
        router().shell()->tapEntry(NavigationPage::OrdersInProgress);
        // Exactly one new load, counted while the server still holds its answer.
        QTRY_COMPARE(m_world.listRequests().size(), asked + 1);
        // Set before the held reply is dropped, so that a read sent again by Qt is lost as well
        // and cannot bring an answer after all.
        server.loseRepliesTo({ OrdersEndpoint::ListPath });
        server.loseHeldReplies();
        QTRY_COMPARE(toastsShownIn(m_routed.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        QTRY_VERIFY(page->state()->notLoading());
        // The same object as before the tap: the page was started again in place, not replaced by
        // a new one.
        QCOMPARE(router().shell()->child(), page);
        QCOMPARE(page->grid()->model()->rowCount(), 3);
        QVERIFY(page->grid()->isVisible());
        // The text typed before the tap is gone from the box, and the request checked next did not
        // carry it either.
        QVERIFY(page->searchBox()->text().isEmpty());
        QCOMPARE(m_world.listRequests().last().queryValues("keywords"), QStringList { QString() });
        QCOMPARE(router().location(), location);
    }
};

// The class with Q_OBJECT is declared in a source file, so the generated moc code has to be
// included after it for its slots to be found.
KOLVANE_TEST_CLASS(TestManageOrderPage)
#include "test_manage_order_page.moc"
