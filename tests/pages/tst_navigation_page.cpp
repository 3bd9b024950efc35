/*
 * Drives the navigation shell through the router against a platform double and checks which route
 * each side bar row opens, which row is lit, what the footer shows and what signing out clears.
 * Before each test the router is sent to "photo", so a test begins with a shell in m_shell and no
 * row highlighted. Tests of the start-up loads reset and attach the router again, because hooks
 * and replies must be in place before a shell is built. The platform double is shared by the whole
 * class, so tests that change its profile reply put the nameless one back.
 */
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "ScreenColours.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "chat/state/LoginUserInfo.h"
#include "main/AppStartUp.h"
#include "main/MyApp.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/calendar/DetailCalendar.h"
#include "pages/navigation/NavigationHooks.h"
#include "pages/navigation/NavigationPage.h"
#include "widgets/cardGrid/CardGridPage.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/ManageOrderPage.h"
#include "pages/transferList/TransferListPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatSignature.h"
#include "platform/chat/InProcessChatSdk.h"
#include "router/PendingRoutePage.h"
#include "router/Router.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantMyUserInfoManager.h"
#include "services/core/ConstantPhoneService.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"
#include "widgets/RoundAvatar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

using namespace kolvane::channels;
using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
const QString ShellSalt = QStringLiteral("salt-shell");

// Starts from the double's complete sample, so that two profiles made here differ in the name
// alone. An empty name gives a valid reply that leaves the footer's name blank.
Json profileNamed(const QString& name)
{
    Json profile = PlatformDouble::sampleUserProfile();
    profile["name"] = name.toStdString();
    return profile;
}

// Reads the status filter from the page now on screen. The two list pages are asked for the list
// they hold, while a PendingRoutePage gives back its route argument as it came. With another page,
// or none, the result is an invalid QVariant.
QVariant statusOnScreen()
{
    if (auto* orders = qobject_cast<ManageOrderPage*>(router().currentPage()))
        return QVariant::fromValue(orders->state()->statusList());
    if (auto* transfers = qobject_cast<TransferListPage*>(router().currentPage()))
        return QVariant::fromValue(transfers->statusList());
    auto* page = qobject_cast<PendingRoutePage*>(router().currentPage());
    return page ? page->arguments().value("status") : QVariant();
}
// Wraps the expected list for comparing with statusOnScreen(). The order of the numbers counts: {
// 1, 2 } does not equal { 2, 1 }.
QVariant statuses(QList<int> list) { return QVariant::fromValue(list); }
} // namespace

// Qt Test runs initTestCase() once and init() and cleanup() around each test, and again around
// each row of a table. A slot ending in _data fills the table for the slot of the same name.
class TestNavigationPage : public QObject {
    Q_OBJECT

    // A shell the router does not hold (it loads nothing) in the app's root
    // at the smallest window size, its footer naming `name`; shown.
    static NavigationPage* shownShell(MyApp& root, const QString& name)
    {
        router().resetForTest();
        // The root gets its size before the shell, which copies it from root.rect().
        root.resize(1000, 600);
        // The root becomes the shell's parent and deletes it, so the returned pointer is good only
        // while the caller's root lives.
        auto* shell = new NavigationPage(new QWidget, &root);
        shell->setGeometry(root.rect());
        MyUserInfoData profile;
        profile.name = name;
        shell->setProfile(profile);
        // Shown last, because a child added to a parent that is already visible would stay hidden
        // until it was shown itself.
        root.show();
        return shell;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // A failure here stops the whole class: Qt Test runs no test function after a failed
        // initTestCase().
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-navigation-page"));
        // The profile served by default has no name, so a name seen in a footer was put there by
        // the test itself.
        m_platform.serveUserProfile(profileNamed(QString()));
    }

    // The order matters: the hooks are reset before go() builds a shell, since a new shell calls
    // them, and the root must exist before the router can attach to it.
    void init()
    {
        NavigationHooks::resetForTest();
        m_root = std::make_unique<QWidget>();
        m_root->resize(1000, 600);
        router().resetForTest();
        router().attach(m_root.get());
        // No side bar row leads to "photo", so the tests start with NoEntry selected.
        router().go("photo");
        m_shell = router().shell();
        QVERIFY(m_shell);
    }
    // The router lets go of its pages before the root that holds them is destroyed. The hooks are
    // reset as well, because one set by a test may refer to that test's locals, as the
    // sessionLoads counter does, and must not be called by a later shell.
    void cleanup()
    {
        router().resetForTest();
        m_root.reset();
        NavigationHooks::resetForTest();
    }

    void sideBarHasItsSixteenRows()
    {
        // The list is in position order. "已完成" stands at 5 and again at 14, so a title alone does
        // not identify a row; its position does.
        const QStringList titles { "聊天", "聊天列表", "互关墙", "订单", "进行中", "已完成", "中止", "作品", "已发布",
            "创建", "草稿", "日程", "传输队列", "传输中", "已完成", "传输失败" };
        // The sizes are compared first, so that at(i) in the loop cannot run past the end of the
        // entries.
        QCOMPARE(m_shell->entries().size(), titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(m_shell->entries().at(i).position, i);
            QCOMPARE(m_shell->entries().at(i).title, titles.at(i));
        }
        QCOMPARE(m_shell->selected(), int(NavigationPage::NoEntry));
        // Groups start closed.
        QVERIFY(!m_shell->isGroupOpen(NavigationPage::Orders));
        // isHidden() is asked rather than isVisible(), because the root is not shown here:
        // isVisible() would be false for every row, open group or not.
        QVERIFY(m_shell->entryButton(NavigationPage::OrdersAborted)->isHidden());
        QVERIFY(!m_shell->entryButton(NavigationPage::Schedule)->isHidden());
    }

    // A group's header opens the list of one of its own rows and lights that row instead of
    // itself: 订单 is position 3, but lights 4.
    void rowsOpenTheirRoutes_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("highlighted");
        QTest::newRow("聊天") << int(NavigationPage::Chat) << "/conversationListPage" << int(NavigationPage::ChatList);
        QTest::newRow("聊天列表") << int(NavigationPage::ChatList) << "/conversationListPage" << 1;
        QTest::newRow("互关墙") << int(NavigationPage::ContactWall) << "/contactListPage" << 2;
        QTest::newRow("订单") << int(NavigationPage::Orders) << "/manageOrder?status=0" << 4;
        QTest::newRow("进行中") << int(NavigationPage::OrdersInProgress) << "/manageOrder?status=0" << 4;
        QTest::newRow("已完成 orders") << int(NavigationPage::OrdersCompleted) << "/manageOrder?status=1" << 5;
        // The commas between the statuses are written as %2C, so the seven numbers travel as one
        // query value.
        QTest::newRow("中止") << int(NavigationPage::OrdersAborted)
                              << "/manageOrder?status=2%2C10%2C11%2C12%2C110%2C111%2C112" << 6;
        QTest::newRow("作品") << int(NavigationPage::Works) << "/manageContent?status=0" << 8;
        QTest::newRow("已发布") << int(NavigationPage::WorksPublished) << "/manageContent?status=0" << 8;
        QTest::newRow("创建") << int(NavigationPage::WorksCreate) << "/editContent?content_id=0" << 9;
        QTest::newRow("草稿") << int(NavigationPage::WorksDrafts) << "/manageContent?status=1" << 10;
        QTest::newRow("日程") << int(NavigationPage::Schedule) << "/calendar" << 11;
        // This header opens the finished transfers and lights 14, not the group's first row 13.
        // The headers for orders and works do lead to their first rows, 4 and 8.
        QTest::newRow("传输队列") << int(NavigationPage::Transfers) << "/transferList?status=3" << 14;
        QTest::newRow("传输中") << int(NavigationPage::TransfersRunning) << "/transferList?status=1%2C2" << 13;
        QTest::newRow("已完成 transfers") << int(NavigationPage::TransfersDone) << "/transferList?status=3" << 14;
        QTest::newRow("传输失败") << int(NavigationPage::TransfersFailed) << "/transferList?status=4%2C5" << 15;
    }
    void rowsOpenTheirRoutes()
    {
        QFETCH(int, position);
        QFETCH(QString, location);
        QFETCH(int, highlighted);
        m_shell->tapEntry(position);
        QCOMPARE(router().location(), location);
        QCOMPARE(m_shell->selected(), highlighted);
        // The shell must be the same object as before the tap: only the page inside it changes.
        QCOMPARE(router().shell(), m_shell.data());
        // The button's own property is read besides selected(), so a shell that knows its position
        // but has not marked the button fails here.
        QVERIFY(m_shell->entryButton(highlighted)->property("selected").toBool());
    }

    // Looks past the location at what the page made of it: "4%2C5" in the route must arrive as the
    // two numbers 4 and 5.
    void statusListsReachThePages()
    {
        m_shell->tapEntry(NavigationPage::OrdersAborted);
        QCOMPARE(statusOnScreen(), statuses({ 2, 10, 11, 12, 110, 111, 112 }));
        m_shell->tapEntry(NavigationPage::TransfersFailed);
        QCOMPARE(statusOnScreen(), statuses({ 4, 5 }));
        m_shell->tapEntry(NavigationPage::TransfersRunning);
        QCOMPARE(statusOnScreen(), statuses({ 1, 2 }));
    }

    void groupHeaderOpensAndCloses()
    {
        // A press on a header does two things, it toggles the group and opens a route. The first
        // press finds the group closed and opens it.
        QTest::mouseClick(m_shell->entryButton(NavigationPage::Orders), Qt::LeftButton);
        QVERIFY(m_shell->isGroupOpen(NavigationPage::Orders));
        QVERIFY(!m_shell->entryButton(NavigationPage::OrdersAborted)->isHidden());
        QCOMPARE(router().location(), QStringLiteral("/manageOrder?status=0"));
        // The second press closes the group, although the route it leads to is already on screen.
        m_shell->tapEntry(NavigationPage::Orders);
        QVERIFY(!m_shell->isGroupOpen(NavigationPage::Orders));
        QVERIFY(m_shell->entryButton(NavigationPage::OrdersAborted)->isHidden());
    }

    // The editor is pushed on top of the page below it instead of replacing it. A second editor
    // would show up in two ways: the current page would be another widget, and one pop() would not
    // lead back to /photo.
    void createTwiceOpensOneEditor()
    {
        m_shell->tapEntry(NavigationPage::WorksCreate);
        QWidget* editor = router().currentPage();
        m_shell->tapEntry(NavigationPage::WorksCreate);
        QCOMPARE(router().currentPage(), editor);
        QVERIFY(router().pop());
        QCOMPARE(router().location(), QStringLiteral("/photo"));
        QVERIFY(!router().canPop());
    }

    void skipRules()
    {
        // Already on screen: the tap highlights but builds nothing new.
        router().go("calendar");
        // Page pointers are compared throughout this test, since the location alone cannot tell a
        // kept page from a new one with the same route.
        QWidget* calendar = router().currentPage();
        m_shell->tapEntry(NavigationPage::Schedule);
        QCOMPARE(router().currentPage(), calendar);

        router().go("conversationListPage");
        QWidget* chats = router().currentPage();
        m_shell->tapEntry(NavigationPage::ChatList);
        QCOMPARE(router().currentPage(), chats);

        // A bare order list (as sign-in's redirect leaves it) counts as the
        // list the side bar opened last.
        m_shell->tapEntry(NavigationPage::OrdersCompleted);
        router().go("manageOrder");
        QWidget* orders = router().currentPage();
        m_shell->tapEntry(NavigationPage::OrdersCompleted);
        QCOMPARE(router().currentPage(), orders);
        // The list remembered for the bare route is the completed one, so a tap on another row is
        // not skipped and builds a new page.
        m_shell->tapEntry(NavigationPage::OrdersAborted);
        QVERIFY(router().currentPage() != orders);
        QCOMPARE(router().location(), QStringLiteral("/manageOrder?status=2%2C10%2C11%2C12%2C110%2C111%2C112"));

        // A list opened with its query is opened again by its own row: in
        // place, as a new page of it would start (no search), so that its
        // cards stay until the new ones come.
        auto* aborted = qobject_cast<CardGridPage*>(router().currentPage());
        QVERIFY(aborted);
        // The typed text serves as a marker: if the tap were skipped, it would still be in the
        // box. The same pointer with an empty box means the page was started afresh in place.
        aborted->searchBox()->setText(QStringLiteral("婚纱"));
        m_shell->tapEntry(NavigationPage::OrdersAborted);
        QCOMPARE(router().currentPage(), aborted);
        QVERIFY(aborted->searchBox()->text().isEmpty());

        // This header opens status 3, the same list as the TransfersDone row. The bare route
        // therefore counts as already shown for both, while TransfersRunning with 1 and 2 still
        // opens its own list.
        m_shell->tapEntry(NavigationPage::Transfers);
        router().go("transferList");
        QWidget* transfers = router().currentPage();
        m_shell->tapEntry(NavigationPage::TransfersDone);
        QCOMPARE(router().currentPage(), transfers);
        m_shell->tapEntry(NavigationPage::Transfers);
        QCOMPARE(router().currentPage(), transfers);
        m_shell->tapEntry(NavigationPage::TransfersRunning);
        QCOMPARE(router().location(), QStringLiteral("/transferList?status=1%2C2"));
    }

    void footerShowsTheProfile()
    {
        // Nothing has been put in the footer yet, so even the person icon is missing. It appears
        // below, once a profile is set that has a name but no picture.
        QCOMPARE(m_shell->footerName(), QString());
        QVERIFY(!m_shell->avatar()->showsPersonIcon());
        QCOMPARE(m_shell->avatar()->url(), QString());

        MyUserInfoData profile;
        profile.name = QStringLiteral("小林");
        m_shell->setProfile(profile);
        QCOMPARE(m_shell->footerName(), QStringLiteral("小林"));
        QVERIFY(m_shell->avatar()->showsPersonIcon());

        // Tapping the picture or name does nothing; only the gear reacts.
        const QString before = router().location();
        QTest::mouseClick(m_shell->avatar(), Qt::LeftButton);
        QCOMPARE(router().location(), before);
        QCOMPARE(m_shell->selected(), int(NavigationPage::NoEntry));
        QVERIFY(!m_shell->avatar()->isEnabled());
        QVERIFY(m_shell->gearButton()->isEnabled());
        // The order of the two actions matters beyond this test: the sign-out test triggers the
        // one at index 1.
        QCOMPARE(m_shell->menu()->actions().size(), 2);
        QCOMPARE(m_shell->menu()->actions().at(0)->text(), QStringLiteral("检测更新"));
        QCOMPARE(m_shell->menu()->actions().at(1)->text(), QStringLiteral("退出登录"));
    }

    void footerReadsOnTheDarkRoot()
    {
        // A shell the router does not hold loads nothing: only its looks count here.
        MyApp root;
        NavigationPage* shell = shownShell(root, QStringLiteral("小林"));
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // One picture of the whole root serves both widgets. It can be taken only after the window
        // is exposed, when there is something painted to measure.
        const QImage shot = ScreenColours::shot(&root);
        // The gear is the only way to the menu, sign-out included.
        for (QWidget* widget :
            { static_cast<QWidget*>(shell->gearButton()), shell->footer()->findChild<QWidget*>("footerName") }) {
            const double contrast = ScreenColours::textContrast(shot, ScreenColours::areaOf(&root, widget));
            // The message carries the widget's name and the measured value, since the loop would
            // not otherwise tell which of the two failed.
            QVERIFY2(contrast >= 4.5, qPrintable(widget->objectName() + ": " + QString::number(contrast)));
        }
    }

    // These locations are opened through the router and not by a tap, so the shell has to work out
    // the row from the route. Each line of the table gets a fresh shell from init().
    void theHighlightFollowsThePageShown_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("highlighted");
        // Where a sign-in lands: the orders without a status are the completed ones.
        QTest::newRow("after sign-in") << "/manageOrder" << int(NavigationPage::OrdersCompleted);
        QTest::newRow("orders in progress") << "/manageOrder?status=0" << int(NavigationPage::OrdersInProgress);
        QTest::newRow("stopped orders") << "/manageOrder?status=2%2C10%2C11%2C12%2C110%2C111%2C112"
                                        << int(NavigationPage::OrdersAborted);
        QTest::newRow("drafts after saving one") << "/manageContent?status=1" << int(NavigationPage::WorksDrafts);
        QTest::newRow("posts after publishing") << "/manageContent?status=0" << int(NavigationPage::WorksPublished);
        QTest::newRow("a toast's link") << "/transferList?status=1%2C2" << int(NavigationPage::TransfersRunning);
        QTest::newRow("calendar") << "/calendar" << int(NavigationPage::Schedule);
    }

    void theHighlightFollowsThePageShown()
    {
        QFETCH(QString, location);
        QFETCH(int, highlighted);
        // Checked first, so that the highlight seen later can only have come from the route opened
        // here.
        QCOMPARE(m_shell->selected(), int(NavigationPage::NoEntry));
        // goPath() takes a whole location with its query, where go() is given a route's name.
        router().goPath(location);
        QCOMPARE(router().location(), location);
        QCOMPARE(router().shell(), m_shell);
        QCOMPARE(m_shell->selected(), highlighted);
        // Its group is open, so the highlighted row is in sight.
        QVERIFY(!m_shell->entryButton(highlighted)->isHidden());
        QVERIFY(m_shell->entryButton(highlighted)->property("selected").toBool());
        // A page no entry names (an order's pictures) keeps the highlight.
        router().push("manageImage", { { "order_id", "5" }, { "is_buyer", "true" } });
        QCOMPARE(m_shell->selected(), highlighted);
    }

    void aPageNoEntryNamesHighlightsNothing()
    {
        // Collects the lit rows from the buttons themselves. Unlike selected(), which holds one
        // position, this also shows a row left lit by mistake beside the right one.
        const auto highlighted = [this] {
            QList<int> rows;
            for (int position = 0; position < NavigationPage::PositionCount; ++position)
                if (m_shell->entryButton(position)->property("selected").toBool())
                    rows.append(position);
            return rows;
        };
        // Where a code sign-in lands: the file page, which no entry names.
        router().go("file");
        QCOMPARE(router().shell(), m_shell);
        QCOMPARE(m_shell->selected(), int(NavigationPage::NoEntry));
        QCOMPARE(highlighted(), QList<int>());
        router().go("calendar");
        QCOMPARE(highlighted(), QList<int> { NavigationPage::Schedule });
        // Pushed on top, a page without an entry keeps the one below highlighted.
        router().push("manageImage", { { "order_id", "5" }, { "is_buyer", "true" } });
        QCOMPARE(highlighted(), QList<int> { NavigationPage::Schedule });
        // Going to the page replaces what was shown and clears the highlight, where the push above
        // kept it.
        router().go("file");
        QCOMPARE(highlighted(), QList<int>());
    }

    void aLongNameEndsInAnEllipsisInsideTheSideBar()
    {
        MyApp root;
        const QString longName = QStringLiteral("一位名字非常非常非常非常非常长的摄影师朋友");
        NavigationPage* shell = shownShell(root, longName);
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* name = shell->footer()->findChild<QLabel*>("footerName");
        QVERIFY(name);
        // The text is shortened only once the label has its width, so the check is repeated until
        // the layout has settled.
        QTRY_VERIFY2(name->text().endsWith(QStringLiteral("…")), qPrintable(name->text()));
        // What is drawn fits the label, and the label stays left of the gear.
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width());
        // Both areas are taken relative to the root, so their edges can be compared although the
        // widgets may have different parents.
        const QRect gear = ScreenColours::areaOf(&root, shell->gearButton());
        QVERIFY(ScreenColours::areaOf(&root, name).right() < gear.left());
        // The shortening touches only the label's text; footerName() still gives the full name.
        QCOMPARE(shell->footerName(), longName);
    }

    void startUpLoadsRunOncePerShell()
    {
        // The shell from init() has been built already. The router starts over here so that the
        // hook, the user id and the reply are in place before go("manageOrder") makes the next
        // one.
        router().resetForTest();
        router().attach(m_root.get());
        int sessionLoads = 0;
        NavigationHooks::startSessionLoads = [&sessionLoads](QWidget*) { ++sessionLoads; };
        GlobalData::userId = 42;
        m_platform.serveUserProfile(profileNamed(QStringLiteral("阿青")));
        m_platform.clearRecords();
        router().go("manageOrder");
        QTRY_COMPARE(router().shell()->footerName(), QStringLiteral("阿青"));
        QVERIFY(router().shell()->avatar()->showsPersonIcon());
        QCOMPARE(GlobalData::myUserInfo->name, QStringLiteral("阿青"));
        // Two more pages in the same shell must not start another load. Events are processed
        // before counting, so that a request wrongly queued by them has a chance to show.
        router().go("calendar");
        router().go("file");
        QCoreApplication::processEvents();
        const QList<RecordedRequest> fetches = m_platform.acceptedTo(GetUserInfoServe::Path);
        QCOMPARE(fetches.size(), 1);
        // The id in the query is the one set in GlobalData::userId above.
        QCOMPARE(fetches.first().queryValues("user_id"), QStringList { "42" });
        QCOMPARE(sessionLoads, 1);

        // A refused fetch leaves the new shell's footer empty.
        router().go("login");
        m_platform.reply("GET", GetUserInfoServe::Path, PlatformDouble::envelope(1, nullptr, "用户不存在"));
        router().go("file");
        // The records were not cleared in between, so 2 is the first shell's fetch plus this
        // one's. Going to "login" had ended the first shell, which is why sessionLoads rises to 2
        // as well.
        QTRY_COMPARE(m_platform.acceptedTo(GetUserInfoServe::Path).size(), 2);
        QCOMPARE(sessionLoads, 2);
        QCoreApplication::processEvents();
        QCOMPARE(router().shell()->footerName(), QString());
        m_platform.serveUserProfile(profileNamed(QString()));
    }

    // A profile that cannot be fetched is said to have failed, once; the
    // footer stays as it was.
    void aProfileThatDoesNotLoadIsToldOnce_data()
    {
        // When "lost" is true no reply comes back and the toast shows the client's own message.
        // When it is false the platform answers with a refusal and the toast shows that answer's
        // text.
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("message");
        QTest::newRow("lost") << true << ResponseEnvelope::NoReplyMessage;
        QTest::newRow("refused") << false << QStringLiteral("用户不存在");
    }
    void aProfileThatDoesNotLoadIsToldOnce()
    {
        QFETCH(bool, lost);
        QFETCH(QString, message);
        router().resetForTest();
        router().attach(m_root.get());
        m_root->show();
        // An empty hook keeps the session loads out of the way, so the toasts seen are about the
        // profile.
        NavigationHooks::startSessionLoads = [](QWidget*) {};
        // A failed check returns from the test at once. The guard still runs then, and without it
        // the following tests would go on losing their replies.
        const auto restore = qScopeGuard([this] {
            m_platform.server().loseRepliesTo({});
            m_platform.serveUserProfile(profileNamed(QString()));
        });
        if (lost)
            m_platform.server().loseRepliesTo({ GetUserInfoServe::Path });
        else
            m_platform.reply("GET", GetUserInfoServe::Path, PlatformDouble::envelope(1, nullptr, message));
        router().go("file");
        // Comparing whole lists also checks the count: a second toast with the same text would
        // fail.
        QTRY_COMPARE(toastsShownIn(m_root.get()), QStringList { message });
        QCOMPARE(router().shell()->footerName(), QString());
        QVERIFY(!router().shell()->profile());
    }

    // A platform that does not answer for a while at start-up: the footer's
    // profile is read again until it comes, and said to be missing once.
    void aProfileMissedAtStartIsReadAgainUntilItComes_data()
    {
        QTest::addColumn<bool>("navigate");
        QTest::newRow("while the user stays") << false;
        QTest::newRow("as the user moves on") << true;
    }
    void aProfileMissedAtStartIsReadAgainUntilItComes()
    {
        QFETCH(bool, navigate);
        router().resetForTest();
        router().attach(m_root.get());
        m_root->show();
        NavigationHooks::startSessionLoads = [](QWidget*) {};
        const auto restore = qScopeGuard([this] {
            m_platform.server().loseRepliesTo({});
            m_platform.serveUserProfile(profileNamed(QString()));
        });
        // The good profile is served from the start and only its replies are lost. Once the loss
        // is lifted, the next read succeeds without further setup.
        m_platform.serveUserProfile(profileNamed(QStringLiteral("阿青")));
        m_platform.server().loseRepliesTo({ GetUserInfoServe::Path });
        m_platform.clearRecords();
        router().go("file");
        QTRY_COMPARE(toastsShownIn(m_root.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        // Guarded pointers are kept because a toast may be deleted while the test waits. A plain
        // pointer could then match a new toast created at the same address.
        QList<QPointer<Toast>> told;
        for (Toast* toast : m_root->findChildren<Toast*>())
            told.append(toast);
        // A second try that fails as well says nothing more.
        const qsizetype firstTry = m_platform.acceptedTo(GetUserInfoServe::Path).size();
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.acceptedTo(GetUserInfoServe::Path).size() > firstTry,
            waits::ms(3 * NavigationPage::ProfileRetryMs));
        // Waits for the failed retry to finish, so that a toast it might raise is there to be
        // found by the loop below.
        QTRY_COMPARE(HttpsClient::callsInFlight(), 0);
        for (Toast* toast : m_root->findChildren<Toast*>())
            QVERIFY(told.contains(toast));
        QCOMPARE(router().shell()->footerName(), QString());

        m_platform.server().loseRepliesTo({});
        if (navigate) {
            // A page that reads nothing of its own.
            router().go("transferList");
            // At once, not when the pause ends.
            QCOMPARE(HttpsClient::callsInFlight(), 1);
        }
        // If the user stays, the profile comes with a later retry, so the wait is measured in
        // retry pauses.
        QTRY_COMPARE_WITH_TIMEOUT(
            router().shell()->footerName(), QStringLiteral("阿青"), waits::ms(6 * NavigationPage::ProfileRetryMs));
        QVERIFY(router().shell()->avatar()->showsPersonIcon());
        QCOMPARE(GlobalData::myUserInfo->name, QStringLiteral("阿青"));
        // Once it came it is kept, and not read again.
        const qsizetype tries = m_platform.acceptedTo(GetUserInfoServe::Path).size();
        router().go("manageOrder");
        QCoreApplication::processEvents();
        QCOMPARE(m_platform.acceptedTo(GetUserInfoServe::Path).size(), tries);
        QCOMPARE(router().shell()->footerName(), QStringLiteral("阿青"));
    }

    void dragStripMovesTheWindow()
    {
        TestPluginHost host;
        ScriptedPlugin frame;
        // The scripted frame takes the place of the real plugin, so the press moves no actual
        // window and the test only sees that the call was made.
        frame.on("startDragging", [](const QVariantList&) { return ChannelReply::success(); });
        host.replace(plugin::WindowFrame, &frame);
        QCOMPARE(m_shell->dragStrip()->height(), NavigationPage::DragStripHeight);
        QTest::mousePress(m_shell->dragStrip(), Qt::LeftButton);
        // The call passes through a channel and may arrive after the press has returned, hence the
        // repeated check.
        QTRY_VERIFY(frame.methodsCalled().contains("startDragging"));
    }

    void signOutEndsTheSessionEverywhere()
    {
        TestPluginHost host;
        MemoryPreferences preferences;
        host.replace(plugin::Preferences, &preferences);
        // Storage is reset after the plugin is replaced and then initialised, so that it works on
        // the in-memory preferences. The guard below runs before those preferences are destroyed,
        // because locals go in reverse order.
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-navigation-page"));
        runTask(Storage::init());
        const auto closeStorage = qScopeGuard([] {
            runTask(TokenService::clearData());
            Storage::resetForTest(QStringLiteral("kolvanedisk-tst-navigation-page"));
        });

        // A signed-in chat client; it refers to the engine, so it goes first.
        ChatEngine engine;
        engine.setSignatureKey("k");
        const auto uninstall = qScopeGuard([] { ChatClientManager::resetForTest(); });
        ChatClientManager::instance().install(std::make_unique<InProcessChatSdk>(engine));
        ChatSdk& chat = ChatClientManager::instance().sdk();
        ChatSdkListener listener;
        QVERIFY(runTask(chat.initSdk(1400000001, &listener)).ok());
        // The signature is made with the key the engine was given, "k". Its last argument is in
        // seconds, 600 past the engine's own clock: at 5000 ms it would be 605.
        QVERIFY(runTask(chat.login("txim42", ChatSignature::make("k", "txim42", engine.nowMs() / 1000 + 600))).ok());
        QVERIFY(engine.isSignedIn("txim42"));

        // Each value set from here on differs from its empty state. Without that, the checks after
        // sign-out would pass even if nothing had been cleared.
        runTask(TokenService::setData(QStringLiteral("tok-session")));
        runTask(ConstantUserId::setData(42));
        runTask(ConstantPhoneService::setData(QStringLiteral("13800138000")));
        runTask(Storage::setData(ConstantMyUserInfoManager::Key, Json { { "name", "旧资料" } }));
        GlobalData::tximTotalUnreadMessageCount().setValue(5);
        GlobalData::tximTotalUnreadFriendApplicationCount().setValue(2);

        // With a session, sign-in sends the user on to the order list.
        QCOMPARE(runStartUp(), 0);
        QTRY_COMPARE(router().location(), QStringLiteral("/manageOrder"));
        QTRY_VERIFY(GlobalData::myUserInfo.has_value());
        router().go("calendar");
        auto* calendar = qobject_cast<DetailCalendar*>(router().currentPage());
        QVERIFY(calendar);
        QCOMPARE(calendar->userId(), 42);
        // The minimum is raised along with the size, because Qt does not let a window become
        // smaller than its minimum. Sign-out must lower this one too in order to reach 400 by 500.
        host.window().setMinimumSize(1000, 600);
        host.window().resize(1000, 600);

        // The chat views' own profile of this user.
        const auto chatProfile = LoginUserInfo::registered();
        QVERIFY(chatProfile);
        kolvane::chat::ChatUserInfo me;
        me.userID = QStringLiteral("txim42");
        me.nickName = QStringLiteral("旧昵称");
        me.faceUrl = QStringLiteral("https://im-avatar.example/42.png");
        chatProfile->setLoginUserInfo(me);

        // Guarded, because sign-out is expected to delete the shell, and the check further down
        // needs the pointer to turn null by itself.
        QPointer<NavigationPage> shell = router().shell();
        shell->menu()->actions().at(1)->trigger();
        QTRY_COMPARE(router().location(), QStringLiteral("/login"));
        for (const QString& key : { TokenService::TokenKey, TokenService::ExpiryKey, ConstantUserId::Key,
                 ConstantMyUserInfoManager::Key, ConstantPhoneService::Key })
            QVERIFY2(!Storage::getData(key), qPrintable(key));
        // The preferences behind Storage are looked at directly as well, since a key missing from
        // Storage could still be lying there for the next start.
        QVERIFY(!preferences.values.contains(ConstantUserId::Key));
        QVERIFY(!preferences.values.contains(ConstantMyUserInfoManager::Key));
        QVERIFY(!GlobalData::token);
        QCOMPARE(GlobalData::userId, 0);
        QVERIFY(!GlobalData::myUserInfo);
        // Asked of the engine and not of the client, so the sign-out must really have reached the
        // other side.
        QVERIFY(!engine.isSignedIn("txim42"));
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(), 0);
        QCOMPARE(GlobalData::tximTotalUnreadFriendApplicationCount().value(), 0);
        QCOMPARE(host.window().size(), QSize(400, 500));
        QCOMPARE(host.window().minimumSize(), QSize(400, 500));
        // Small and centred, as at start.
        const QRect screen = host.window().screen()->availableGeometry();
        // One pixel is allowed because QRect::center() rounds to whole pixels: 400 wide from x = 0
        // has its centre at 199. The horizontal check is repeated, as the window may take a moment
        // to be placed.
        QTRY_VERIFY(qAbs(host.window().frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(host.window().frameGeometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(chatProfile->userInfo().userID, QString());
        QCOMPARE(chatProfile->userInfo().faceUrl, QString());
        QTRY_VERIFY(shell.isNull());
        // The footer's picture went with the shell, its fetch with it.
        QTRY_COMPARE(RoundAvatar::pendingFetches(), 0);
        QVERIFY(router().currentPage()->isVisible());

        // Without a session, sign-in stays.
        router().go("login");
        // Gives a redirect the chance to happen before the location is checked.
        QCoreApplication::processEvents();
        QCOMPARE(router().location(), QStringLiteral("/login"));

        // Signing in again makes a fresh shell, which fetches the profile again.
        m_platform.clearRecords();
        router().go("manageOrder");
        QVERIFY(router().shell());
        QTRY_COMPARE(m_platform.acceptedTo(GetUserInfoServe::Path).size(), 1);
        // The request has been counted above, but its reply must also be handled before the shell
        // has a profile.
        QTRY_VERIFY(router().shell()->profile());
        // Its loads (the orders, the cloud space, the drive's sign-in) end
        // before the application does, which would leave them waiting for good.
        QTRY_COMPARE_WITH_TIMEOUT(HttpsClient::callsInFlight(), 0, waits::ms(10000));
        // Done here and not left to cleanup(), which runs only after this test's plugin host,
        // preferences and chat engine are gone, while the pages may still be using them.
        router().resetForTest();
    }

private:
    int runStartUp();

    // Owns the widgets of one test: made new in init() and destroyed in cleanup().
    std::unique_ptr<QWidget> m_root;
    // Follows the shell without owning it and turns null when the shell is deleted. Tests that
    // reset the router must ask router().shell() for the new one.
    QPointer<NavigationPage> m_shell;
    // Lives as long as the test object, so replies and recorded requests carry over from one test
    // to the next. Tests that count requests call clearRecords() first or compare with an earlier
    // count.
    PlatformDouble m_platform { ShellSalt };
};

// Runs the start-up task to its end and hands back its result, which is 0 when it succeeds.
int TestNavigationPage::runStartUp() { return runTask(AppStartUp::run()); }

// A Q_OBJECT class defined in a .cpp file needs the code generated by moc included after it, which
// the next line does.
KOLVANE_TEST_CLASS(TestNavigationPage)
#include "tst_navigation_page.moc"
