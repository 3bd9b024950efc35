/*
 * Drives the router through real pages and checks what each navigation leaves behind: the current
 * page, its location text, the shell around it and the stack beneath. Before each test init()
 * resets the router and gives it a fresh root widget, and cleanup() resets it again before
 * dropping that root. Tests navigate by name, by path text or through SimpleRouteService, then
 * cast currentPage() to the expected class and read its state. Argument parsing is tested apart,
 * straight on RouteTable and without pages. Old pages and answered questions settle through the
 * event loop, hence the QTRY_ checks.
 */
#include "LeaveQuestion.h"
#include "ScreenColours.h"
#include "SuiteMain.h"
#include "main/MyApp.h"
#include "pages/calendar/DetailCalendar.h"
#include "pages/chat/ChatPage.h"
#include "pages/contentPages/editContent/EditContentPage.h"
#include "pages/navigation/NavigationPage.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/ManageOrderPage.h"
#include "pages/placeholder/CounterView.h"
#include "pages/placeholder/FixedTextView.h"
#include "platform/views/StyledTextField.h"
#include "provider/Counter.h"
#include "router/PendingRoutePage.h"
#include "router/RouteTable.h"
#include "router/Router.h"
#include "router/SimpleRouteService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Keeps three outcomes apart: an unknown path gives an empty map, a known path that refuses the
// query gives { "unbuildable": true }, and otherwise the route's own arguments come back. A
// misspelt path in a row therefore cannot pass for a refused query.
QVariantMap argumentsOf(const QString& path, const RouteQuery& query)
{
    const RouteDefinition* route = RouteTable::byPath(path);
    return route ? route->arguments(query).value_or(QVariantMap { { "unbuildable", true } }) : QVariantMap();
}

// Wraps the list as a QList<int>, the type the expected maps compare against; a bare braced list
// could not go into a QVariantMap entry as such.
QVariant statuses(QList<int> list) { return QVariant::fromValue(list); }

// Stands in for the sign-in check. It awaits nothing, so the result is ready as soon as the
// coroutine has run.
QCoro::Task<bool> answer(bool signedIn) { co_return signedIn; }
} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. The reset comes before attach() so that
    // nothing an earlier test left in the router meets the new root, and the counter goes back to
    // its starting value for the tests that read it. The root stays hidden; tests that need a
    // visible window show it themselves.
    void init()
    {
        m_root = std::make_unique<QWidget>();
        m_root->resize(1000, 600);
        router().resetForTest();
        router().attach(m_root.get());
        Counter::instance().resetForTest();
    }
    // The router lets go of its pages while their root still exists; destroying the root first
    // would leave it with pointers to deleted widgets.
    void cleanup()
    {
        router().resetForTest();
        m_root.reset();
    }

    // Each row holds a path, the query as text pairs and the typed arguments expected from it.
    // Defaults belong to the route, and they apply when a key is missing, not when its value is
    // bad.
    void routeArguments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<RouteQuery>("query");
        QTest::addColumn<QVariantMap>("arguments");
        const QString status = QStringLiteral("status");
        QTest::newRow("orders default") << "/manageOrder" << RouteQuery()
                                        << QVariantMap { { status, statuses({ 1 }) } };
        QTest::newRow("orders list") << "/manageOrder" << RouteQuery { { status, "1,2" } }
                                     << QVariantMap { { status, statuses({ 1, 2 }) } };
        // Pieces that are not numbers are dropped one by one: "a,3" leaves { 3 }.
        QTest::newRow("orders partly bad")
            << "/manageOrder" << RouteQuery { { status, "a,3" } } << QVariantMap { { status, statuses({ 3 }) } };
        // The key is present, so the default { 1 } does not step in: "x" is dropped and an empty
        // list remains.
        QTest::newRow("orders all bad is empty")
            << "/manageOrder" << RouteQuery { { status, "x" } } << QVariantMap { { status, statuses({}) } };
        QTest::newRow("orders aborted") << "/manageOrder" << RouteQuery { { status, "2,10,11,12,110,111,112" } }
                                        << QVariantMap { { status, statuses({ 2, 10, 11, 12, 110, 111, 112 }) } };
        // The default differs by route: 0 here, 1 for orders and transfers.
        QTest::newRow("posts default") << "/manageContent" << RouteQuery()
                                       << QVariantMap { { status, statuses({ 0 }) } };
        QTest::newRow("transfers default")
            << "/transferList" << RouteQuery() << QVariantMap { { status, statuses({ 1 }) } };
        QTest::newRow("transfers failed")
            << "/transferList" << RouteQuery { { status, "4,5" } } << QVariantMap { { status, statuses({ 4, 5 }) } };
        // Bad values do not refuse the route. "abc" falls back to order 0, and "TRUE" counts as
        // false because the comparison is case-sensitive.
        QTest::newRow("pictures bad id, capital TRUE")
            << "/manageImage" << RouteQuery { { "order_id", "abc" }, { "is_buyer", "TRUE" } }
            << QVariantMap { { "orderId", qint64(0) }, { "isBuyer", false } };
        QTest::newRow("pictures buyer") << "/manageImage" << RouteQuery { { "order_id", "42" }, { "is_buyer", "true" } }
                                        << QVariantMap { { "orderId", qint64(42) }, { "isBuyer", true } };
        QTest::newRow("pictures defaults")
            << "/manageImage" << RouteQuery() << QVariantMap { { "orderId", qint64(0) }, { "isBuyer", false } };
        // The route passes on the keys it knows; is_buyer leaves no trace in the arguments.
        QTest::newRow("script ignores buyer")
            << "/editScript" << RouteQuery { { "order_id", "7" }, { "is_buyer", "true" } }
            << QVariantMap { { "orderId", qint64(7) } };
        QTest::newRow("editor new post") << "/editContent" << RouteQuery()
                                         << QVariantMap { { "contentId", qint64(0) } };
        QTest::newRow("editor post") << "/editContent" << RouteQuery { { "content_id", "12" } }
                                     << QVariantMap { { "contentId", qint64(12) } };
        // Unlike the other routes here, chat has no default to fall back on, so a missing
        // conversation makes the route unbuildable.
        QTest::newRow("chat without conversation")
            << "/chatPage" << RouteQuery() << QVariantMap { { "unbuildable", true } };
        // "%7Bnot" is the percent-encoded form of "{not", which is not valid JSON, so it ends the
        // same way as no conversation.
        QTest::newRow("chat with garbage") << "/chatPage" << RouteQuery { { "selectedConversation", "%7Bnot" } }
                                           << QVariantMap { { "unbuildable", true } };
    }
    void routeArguments()
    {
        QFETCH(QString, path);
        QFETCH(RouteQuery, query);
        QFETCH(QVariantMap, arguments);
        QCOMPARE(argumentsOf(path, query), arguments);
    }

    // Comparing the sizes makes this list exhaustive: a route added to the table fails here until
    // its path is listed too. The name is the path without its slash, so "/login" must be found as
    // "login", and every route except that one lives in the shell.
    void everyRouteIsNamedAfterItsPath()
    {
        const QStringList paths { "/login", "/file", "/photo", "/password", "/subscribe", "/recentlyPlayed",
            "/favorites", "/myProfile", "/recycle", "/transferList", "/settings", "/calendar", "/manageOrder",
            "/manageImage", "/editScript", "/manageContent", "/editContent", "/contactListPage", "/chatGroupListPage",
            "/conversationListPage", "/chatPage" };
        QCOMPARE(RouteTable::routes().size(), paths.size());
        for (const QString& path : paths) {
            const RouteDefinition* route = RouteTable::byName(path.mid(1));
            QVERIFY2(route && route->path == path, qPrintable(path));
            QCOMPARE(route->inShell, path != "/login");
        }
    }

    // The user id is asked for each time the page is built, not once when the source is set: after
    // userId changes from 5 to 9, the next calendar reads 9.
    void calendarReadsTheUserIdWhenBuilt()
    {
        qint64 userId = 5;
        RouteTable::setUserIdSource([&userId] { return userId; });
        router().go("calendar");
        QCOMPARE(qobject_cast<DetailCalendar*>(router().currentPage())->userId(), qint64(5));
        userId = 9;
        router().go("photo");
        router().go("calendar");
        QCOMPARE(qobject_cast<DetailCalendar*>(router().currentPage())->userId(), qint64(9));
        // The source refers to the local userId, so it must not outlive this function.
        RouteTable::setUserIdSource(nullptr);
    }

    // A query given as pairs is written into the location, and a query in path text is read back
    // into arguments. Without a query the location is the bare path: the default status is applied
    // to the page but not written out.
    void locationTextCarriesTheQuery()
    {
        router().go("manageOrder");
        QCOMPARE(router().location(), QStringLiteral("/manageOrder"));
        router().go("manageOrder", { { "status", "0" } });
        QCOMPARE(router().location(), QStringLiteral("/manageOrder?status=0"));
        router().goPath("/manageOrder?status=1,2");
        const auto* orders = qobject_cast<ManageOrderPage*>(router().currentPage());
        QVERIFY(orders);
        QCOMPARE(orders->state()->statusList(), (QList<int> { 1, 2 }));
    }

    // The shell is one object that swaps its child for as long as navigation stays among shell
    // pages, whether by go() or push(). Comparing the pointer shows that it is reused and not
    // rebuilt.
    void shellSurvivesNavigationBetweenItsPages()
    {
        router().go("manageOrder");
        NavigationPage* shell = router().shell();
        QVERIFY(shell);
        QCOMPARE(shell->child(), router().currentPage());
        router().go("calendar");
        QCOMPARE(router().shell(), shell);
        router().push("editContent", { { "content_id", "0" } });
        QCOMPARE(router().shell(), shell);
        QCOMPARE(shell->child(), router().currentPage());

        // Sign-in is outside the shell, and ends it.
        QPointer<NavigationPage> gone(shell);
        router().go("login");
        QVERIFY(!router().shell());
        // shell() is empty at once, but the widget itself is deleted later from the event loop, so
        // this has to wait.
        QTRY_VERIFY(gone.isNull());
        router().go("file");
        QVERIFY(router().shell());
    }

    // Going to the route already shown still replaces its page. The QPointer turns null when the
    // old page dies, so a new page that happened to reuse the old address could not be mistaken
    // for it.
    void pagesAreBuiltAnewOnEveryNavigation()
    {
        router().go("manageOrder");
        QPointer<QWidget> first = router().currentPage();
        router().go("manageOrder");
        QVERIFY(router().currentPage() != first.data());
        QTRY_VERIFY(first.isNull());
    }

    // A push keeps the page beneath alive, and pop() brings back that same widget instead of
    // building a new one.
    void popReturnsToThePageAsItWas()
    {
        router().go("photo");
        QPointer<QWidget> photo = router().currentPage();
        QVERIFY(qobject_cast<CounterView*>(photo.data()));
        // A marker that no page constructor would create: the typed text is found again after the
        // pop only if this very widget survived. The page owns it as its parent.
        auto* field = new QLineEdit(photo);
        field->setText(QStringLiteral("typed"));

        // The conversation travels as JSON inside the location's query, and the chat page parses
        // it back, so the fields checked below have made the full round trip.
        SimpleRouteService::routeToChatPage(
            nlohmann::ordered_json { { "conversationID", "c2c_txim7" }, { "unreadCount", 2 } });
        QVERIFY(router().location().startsWith("/chatPage?selectedConversation="));
        const auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        QVERIFY(chat);
        QVERIFY(chat->conversation());
        QCOMPARE(chat->conversation()->conversationID, QStringLiteral("c2c_txim7"));
        QCOMPARE(chat->conversation()->unreadCount, 2);
        QVERIFY(router().canPop());

        QVERIFY(router().pop());
        QCOMPARE(router().currentPage(), photo.data());
        QCOMPARE(router().location(), QStringLiteral("/photo"));
        QCOMPARE(field->text(), QStringLiteral("typed"));
        QCOMPARE(router().shell()->child(), photo.data());
        // Only the photo page is left on the stack. With nothing beneath it, pop() reports false
        // and does nothing.
        QVERIFY(!router().pop());
    }

    // The question belongs to navigation that would destroy an editor with unsaved work. Pushing
    // over the editor and coming back to it ask nothing; a go() or pop() away from it waits for
    // the answer. Each refused navigation emits leaveRefused once, which the spy counts.
    void unsavedWorkIsAskedForBeforeANavigationDropsIt()
    {
        m_root->show();
        router().go("manageContent");
        router().push("editContent", { { "content_id", "0" } });
        QPointer<EditContentPage> editor = qobject_cast<EditContentPage*>(router().currentPage());
        QVERIFY(editor);
        const QString editorAt = router().location();
        QSignalSpy refused(&router(), &Router::leaveRefused);
        // Filling in the title is enough to make hasUnsavedWork() true.
        editor->titleField()->setProgramText(QStringLiteral("春日外拍"));
        QVERIFY(editor->hasUnsavedWork());

        // A push keeps the editor beneath: nothing to ask.
        router().push("transferList", { { "status", "1,2" } });
        router().push("calendar");
        QVERIFY(!shownLeaveQuestion());
        // Back to it past the pages on top, as the pops would go.
        QVERIFY(!router().backTo("/photo"));
        // The first call named a location that is not on the stack, so it returned false and moved
        // nothing. This one drops calendar and transferList together and uncovers the same editor.
        QVERIFY(router().backTo(editorAt));
        QCOMPARE(router().currentPage(), editor.data());
        QCOMPARE(router().location(), editorAt);
        // manageContent is still beneath the editor, which the pop() in the loop relies on.
        QVERIFY(router().canPop());

        // A go and a pop would drop it: asked, and "取消" keeps everything.
        for (const auto& leave : { std::function<void()>([] { router().go("calendar"); }),
                 std::function<void()>([] { QVERIFY(router().pop()); }) }) {
            // Returns while the question is still open. For the pop, true means that the request
            // was taken up, not that the page has gone, since the location has not moved yet.
            leave();
            ConfirmDialog* question = shownLeaveQuestion();
            QVERIFY(question);
            QCOMPARE(router().location(), editorAt);
            // One question at a time: a second navigation meanwhile does not happen.
            router().go("photo");
            // The go("photo") is refused on the spot, without waiting for the event loop: count 1.
            // Declining the question then refuses the navigation that raised it: count 2.
            QCOMPARE(refused.size(), 1);
            answerLeaveQuestion(question, false);
            QTRY_COMPARE(refused.size(), 2);
            // Starts the second pass from zero, and leaves the spy empty for the final check that
            // an accepted navigation refuses nothing.
            refused.clear();
            QCOMPARE(router().currentPage(), editor.data());
            QCOMPARE(router().location(), editorAt);
            QCOMPARE(editor->titleField()->text(), QStringLiteral("春日外拍"));
        }

        // "确认" lets it go.
        router().go("calendar");
        answerLeaveQuestion(shownLeaveQuestion(), true);
        QTRY_COMPARE(router().location(), QStringLiteral("/calendar"));
        QTRY_VERIFY(editor.isNull());
        QVERIFY(refused.isEmpty());
    }

    // Two ways to leave an editor without a question: it holds no changes, or the caller passes
    // Leave::Discard, which drops the changes unasked.
    void workThatIsSavedOrMustGoIsNotAskedFor()
    {
        m_root->show();
        router().go("editContent", { { "content_id", "0" } });
        // Nothing entered.
        router().go("photo");
        QVERIFY(!shownLeaveQuestion());
        QCOMPARE(router().location(), QStringLiteral("/photo"));
        // The session ended: nothing can be kept, so nothing is asked.
        router().go("editContent", { { "content_id", "0" } });
        auto* editor = qobject_cast<EditContentPage*>(router().currentPage());
        editor->titleField()->setProgramText(QStringLiteral("春日外拍"));
        router().go("login", {}, Router::Leave::Discard);
        QVERIFY(!shownLeaveQuestion());
        QTRY_COMPARE(router().location(), QStringLiteral("/login"));
    }

    // The helper takes the buyer flag first and the order number second, while the location puts
    // order_id first. Both values are read back from the page to show that they were not swapped.
    void orderPicturesFromChat()
    {
        router().go("conversationListPage");
        SimpleRouteService::routeToManageImagePage(true, 31);
        QCOMPARE(router().location(), QStringLiteral("/manageImage?order_id=31&is_buyer=true"));
        auto* page = qobject_cast<ManageImagePage*>(router().currentPage());
        QVERIFY(page);
        QCOMPARE(page->orderId(), qint64(31));
        QVERIFY(page->isBuyer());
    }

    // Three failures with one outcome: a known route without the arguments it needs, an unknown
    // path and an unknown name. The current page has to stay the same object, not be rebuilt at
    // the same location.
    void unbuildableOrUnknownRoutesLeaveThePage()
    {
        router().go("photo");
        QWidget* photo = router().currentPage();
        router().push("chatPage");
        router().goPath("/nowhere");
        router().go("nowhere");
        QCOMPARE(router().currentPage(), photo);
        QCOMPARE(router().location(), QStringLiteral("/photo"));
    }

    // With a positive check, start() ends on the order list with its default status 1, inside a
    // shell. With a negative one the sign-in page stays, and the shell is gone.
    void signInWithASessionLandsOnTheOrderList()
    {
        router().setSignedInCheck([] { return answer(true); });
        router().start();
        // The check is a coroutine, so the redirect may come after start() has returned.
        QTRY_COMPARE(router().location(), QStringLiteral("/manageOrder"));
        const auto* orders = qobject_cast<ManageOrderPage*>(router().currentPage());
        QVERIFY(orders);
        QCOMPARE(orders->state()->statusList(), QList<int> { 1 });
        QVERIFY(router().shell());

        router().setSignedInCheck([] { return answer(false); });
        router().go("login");
        QTRY_COMPARE(router().location(), QStringLiteral("/login"));
        QVERIFY(!router().shell());
    }

    // A start path that names a page is opened directly, while "/" leads to sign-in.
    void startUsesThePlatformsRoute()
    {
        router().start("/settings");
        QCOMPARE(router().location(), QStringLiteral("/settings"));
        // A second start needs a clean router, and after a reset the root has to be attached
        // again, as in init().
        router().resetForTest();
        router().attach(m_root.get());
        router().start("/");
        QCOMPARE(router().location(), QStringLiteral("/login"));
    }

    // The expected texts are the pages' literal wording and do not always follow the route name:
    // password shows a text about an order page.
    void placeholderPages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("recentlyPlayed") << "recentlyPlayed"
                                        << "RecentlyPlayedPage";
        QTest::newRow("recycle") << "recycle"
                                 << "RecyclePage";
        QTest::newRow("subscribe") << "subscribe"
                                   << "SubscribePage";
        QTest::newRow("myProfile") << "myProfile"
                                   << "MyProfilePage";
        QTest::newRow("password") << "password"
                                  << "我是一个order页面";
        QTest::newRow("settings") << "settings"
                                  << "我是一个setting页面";
    }
    void placeholderPages()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        router().go(name);
        auto* page = qobject_cast<FixedTextView*>(router().currentPage());
        QVERIFY(page);
        QCOMPARE(page->text(), text);
    }

    // The count lives in Counter and not in the page. It starts at 1 after init(), two clicks make
    // it 3, and the favorites page, built afterwards, shows 3 as well, under the same "PhotoPage"
    // prefix.
    void counterPagesShareTheCount()
    {
        router().go("photo");
        auto* photo = qobject_cast<CounterView*>(router().currentPage());
        QCOMPARE(photo->text(), QStringLiteral("PhotoPage--1"));
        auto* button = photo->findChild<QPushButton*>("counterButton");
        QCOMPARE(button->text(), QStringLiteral("provider增加"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(photo->text(), QStringLiteral("PhotoPage--3"));
        router().go("favorites");
        QCOMPARE(qobject_cast<CounterView*>(router().currentPage())->text(), QStringLiteral("PhotoPage--3"));
    }

    void placeholderTextsReadOnTheDarkRoot_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name :
            { "photo", "favorites", "recentlyPlayed", "recycle", "subscribe", "myProfile", "password", "settings" })
            QTest::newRow(name) << name;
    }
    // Needs MyApp as the root, because the contrast depends on the background that it paints; the
    // plain widget from init() has none of its own.
    void placeholderTextsReadOnTheDarkRoot()
    {
        QFETCH(QString, name);
        MyApp root;
        root.resize(1000, 600);
        // init() has already attached the router to m_root, so it is detached from there first.
        router().resetForTest();
        router().attach(&root);
        router().go(name);
        root.show();
        // The colours are read from a picture of the window, which must be on screen before the
        // shot is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QLabel* text = router().currentPage()->findChild<QLabel*>();
        QVERIFY(text);
        const double contrast
            = ScreenColours::textContrast(ScreenColours::shot(&root), ScreenColours::areaOf(&root, text));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // root is a local and dies at the end of this function, before cleanup() runs, so the
        // router must drop its pages here.
        router().resetForTest();
    }

private:
    // Parent of what the router builds; replaced for every test, so no widget carries over.
    std::unique_ptr<QWidget> m_root;
};

KOLVANE_TEST_CLASS(TestRouter)
#include "tst_router.moc"
