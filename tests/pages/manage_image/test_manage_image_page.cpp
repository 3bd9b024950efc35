/*
 * Opens the pictures page on the shared world's platform and drive doubles and checks both what it
 * shows (tab texts, rows, indicators, toasts) and what it asked for (the recorded requests). A
 * test stages the drive's pictures and the order's facts first and opens the page afterwards,
 * because the load starts without a further call. Replies come in while the event loop runs, so
 * the checks wait on the page's state before they compare. The world is shared by the tests: init
 * resets it, and cleanup removes the window and the listing faults, so one test's staging does not
 * reach the next.
 */
#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "platform/views/CustomTabView.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/ProgressRing.h"
#include "services/core/Clock.h"
#include "services/drive/BaiduDiskManager.h"
#include "widgets/overlay/Toast.h"

#include <QLabel>
#include <QListView>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
using picturespage::toastTexts;

// The first value of `key`. value(0) yields an empty string when the request lacks the key, so a
// missing parameter shows as a failed comparison and not as an index out of range.
QString query(const RecordedRequest& r, const QString& key) { return r.queryValues(key).value(0); }

using picturespage::LoadMs;
} // namespace

// The pictures page against the platform and drive doubles: the first load
// in its order, the server reads, the phase check and what the tabs show.
class TestManageImagePage : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    // Parent and so owner of the page that `open` makes: resetting it deletes the page too.
    std::unique_ptr<QWidget> m_window;

    // Makes the page for an order and shows it. The caller gets a plain pointer and must not
    // delete it; it stays valid until cleanup drops the window.
    ManageImagePage* open(qint64 orderId = PicturesWorld::OrderId, bool isBuyer = false)
    {
        auto* page = new ManageImagePage(orderId, isBuyer, m_window.get());
        page->resize(m_window->size());
        page->show();
        return page;
    }

    // True once a load is over, has been counted, and left no bought pictures to page in. A test
    // that stages more 待精修 pictures than the load takes in would time out on the last term. Loads
    // that fail early are waited for with other conditions, as in aFailedLoadEndsWithItsMessage.
    static bool loaded(ManageImagePage* page)
    {
        const ManageImagePageState* s = page->state();
        return s->notLoading && s->loadCount > 0 && !s->hasMoreBought;
    }

private Q_SLOTS:
    // Runs once, before the tests. When the start fails here, Qt Test runs none of them, and the
    // message carries the world's error text.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    // Qt Test calls this before each data row, not just before each function, so the rows of one
    // table do not see each other's pictures.
    void init()
    {
        m_world.reset();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        m_window->show();
    }

    // Also runs after a failed test, so a fault set by breakListing does not outlast it. The page
    // goes first, with its window; the empty arguments then name no path and no method to disturb.
    void cleanup()
    {
        m_window.reset();
        m_world.drive().server().loseRepliesTo({});
        m_world.drive().server().deepenRepliesTo({});
        m_world.drive().refuseMethod(QString());
    }

    // What the drive does to its listing from now on.
    void breakListing(const QString& fault)
    {
        // An empty fault matches no branch and leaves the listing working, which the "an empty
        // folder" row relies on. Though declared among the slots, this is not run as a test, since
        // Qt Test picks only slots without parameters.
        if (fault == "lost")
            m_world.drive().server().loseRepliesTo({ BaiduDiskManager::FilePath });
        else if (fault == "deep")
            m_world.drive().server().deepenRepliesTo({ BaiduDiskManager::FilePath });
        else if (fault == "refused")
            m_world.drive().refuseMethod(QStringLiteral("imagelist"));
    }

    // Both roles must end with the same counts, rows and requests.
    void aLoadFillsTheThreeTabsWithTheirCounts_data()
    {
        QTest::addColumn<bool>("isBuyer");
        QTest::newRow("seller") << false;
        QTest::newRow("buyer") << true;
    }

    // Stages the five folders with different sizes, so that a count or a row total taken from the
    // wrong folder shows up at once.
    void aLoadFillsTheThreeTabsWithTheirCounts()
    {
        QFETCH(bool, isBuyer);
        // The folders get different prefixes because an original is found by file name, even in
        // another state's folder. Equal names could pair a picture with the original of a
        // different one.
        m_world.putPictures("未处理原图", 12);
        m_world.putPictures("已推荐原图", 3, true, "r");
        m_world.putPictures("顾客初选", 2, true, "c");
        m_world.putPictures("待精修", 4, true, "b");
        m_world.putPictures("已精修", 5, false, "f");
        ManageImagePage* page = open(PicturesWorld::OrderId, isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QCOMPARE(page->themeLabel()->text(), QStringLiteral("订单7"));
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    12张"));
        QCOMPARE(page->tabView()->tabText(1), QStringLiteral("已选    4张"));
        QCOMPARE(page->tabView()->tabText(2), QStringLiteral("精修    5张"));
        // The tab's text counts 未处理原图 alone, 12, while its rows also hold the 3 recommended
        // pictures and the 2 customer choices: 17 rows.
        QCOMPARE(page->model(0)->rowCount(), 3 + 12 + 2);
        QCOMPARE(page->model(1)->rowCount(), 4);
        QCOMPARE(page->model(2)->rowCount(), 5);
        QCOMPARE(page->shownView(0), page->listView(0));
        // The refined pictures have no originals: their size reads as nothing.
        QVERIFY(!page->state()->refinedDriveList.at(0)->oriFile);
        QVERIFY(page->state()->unprocessedDriveList.at(0)->oriFile);

        // In order: the access, the summary, the folder check, one listing.
        const QList<RecordedRequest> platform = m_world.platform().accepted();
        // The paths in order of arrival. indexOf takes the first request to each path, so a later
        // repeat of either does not disturb the comparison.
        QStringList paths;
        for (const RecordedRequest& r : platform)
            paths.append(r.path);
        QVERIFY(paths.indexOf(OrderPicturesEndpoint::AccessPath) < paths.indexOf(OrdersEndpoint::SimplePath));
        // One recursive request on the order's folder covers both the compressed copies and the
        // originals. The 21 pictures with originals and the 5 without are 47 files, few enough for
        // a single page.
        QCOMPARE(m_world.drive().acceptedWith(QStringLiteral("imagelist")).size(), 1);
        const RecordedRequest listing = m_world.drive().acceptedWith(QStringLiteral("imagelist")).first();
        QCOMPARE(query(listing, "parent_path"), m_world.orderFolder());
        QCOMPARE(query(listing, "recursion"), QStringLiteral("1"));
    }

    // Without originals the folder holds 1200 files, which take two listing requests. The tab
    // counts the whole folder, while the model starts with the first 50 rows; the others come by
    // scrolling.
    void aListingBeyondOnePageIsComplete()
    {
        m_world.putPictures("未处理原图", 1200, false);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    1200张"));
        QCOMPARE(page->model(0)->rowCount(), 50);
        QCOMPARE(m_world.drive().acceptedWith(QStringLiteral("imagelist")).size(), 2);
    }

    // 1250 pictures with their originals are 2500 entries, the last of them
    // on a third page: every picture still finds its original.
    void aListingOfThreePagesFindsEveryOriginal()
    {
        m_world.putPictures("未处理原图", 1250);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    1250张"));
        const ManageImagePageState::Pictures& pictures = page->state()->unprocessedDriveList;
        QCOMPARE(pictures.size(), 1250);
        // A compressed copy and its original can arrive in different replies, so the pairing has
        // to work on the joined listing and not page by page. The path in the message names the
        // picture that was left without one.
        for (const ManageImagePageState::Picture& picture : pictures)
            QVERIFY2(picture->oriFile.has_value(), qPrintable(picture->file.path));
        QCOMPARE(m_world.drive().acceptedWith(QStringLiteral("imagelist")).size(), 3);
    }

    // Stages the order's limits and two refined records on the platform, then checks where the
    // page's state keeps them and which parameters the reads were sent with.
    void theServerReadsFillTheState()
    {
        OrderPicturesEndpoint::OrderPictures& facts = m_world.pictures()->orders[PicturesWorld::OrderId];
        // The base limit is a number and the added count is text. 2.5 is rounded up to 3, so the
        // quota awaited below is 10 + 3 = 13, while originalLimit keeps the bare 10.
        facts.serviceLimit["original_limit"] = 10;
        facts.serviceLimit["add_service_num"] = "2.5";
        facts.refineLimit = QStringLiteral("3");
        m_world.putPictures("已精修", 2, false, "f");
        // The first record names its picture by file name, the second by its full drive path. The
        // tags checked below show that both forms find their picture.
        const QString life = m_world.orderFolder() + "/压缩/已精修/f0001.jpg";
        facts.refined.push_back(OrderPicturesEndpoint::refinedRecord(1, "f0000.jpg", true, false));
        facts.refined.push_back(OrderPicturesEndpoint::refinedRecord(2, life, false, true));
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        ManageImagePageState* s = page->state();
        // The limit reads and the public set run beside the load.
        QTRY_COMPARE_WITH_TIMEOUT(s->serviceLimit, qint64(13), LoadMs);
        QCOMPARE(s->originalLimit, qint64(10));
        QTRY_COMPARE_WITH_TIMEOUT(s->refineLimit, qint64(3), LoadMs);
        QTRY_COMPARE_WITH_TIMEOUT(s->publicRefinedList.size(), 1, LoadMs);
        QVERIFY(s->lifePhoto);
        QCOMPARE(s->lifePhoto->name, life);
        using Tag = ManageImagePageState::Tag;
        QCOMPARE(s->tagsOf(s->refinedDriveList.at(0)), QList<Tag>({ Tag { "对外展示", false } }));
        QCOMPARE(s->tagsOf(s->refinedDriveList.at(1)), QList<Tag>({ Tag { "人生照片", true } }));

        // The public set and the life photo are read together: either may
        // reach the server first.
        RecordedRequest lifeRead;
        for (const RecordedRequest& r : m_world.platform().acceptedTo(OrderPicturesEndpoint::RefinedPath)) {
            // The presence of is_life_photo tells this read from the others on the same path. If
            // none carries it, lifeRead stays empty and the comparisons after the loop fail.
            if (!r.queryValues("is_life_photo").isEmpty())
                lifeRead = r;
        }
        QCOMPARE(query(lifeRead, "is_life_photo"), QStringLiteral("1"));
        QCOMPARE(query(lifeRead, "enable_display"), QStringLiteral("-1"));
        const RecordedRequest attr = m_world.platform().acceptedTo(OrderPicturesEndpoint::AttrPath).first();
        QCOMPARE(query(attr, "attr_id"), QStringLiteral("16"));

        // A refresh of the refined tab keeps the public set (and so the tag).
        runTask(s->refreshRefinedPage());
        QCOMPARE(s->publicRefinedList.size(), 1);
        QCOMPARE(s->refinedList.size(), 2);
    }

    // `added` and `price` go into the service limit and must give `quota`; `attr` is the refine
    // limit as the server words it and must give `limit`.
    void theQuotaAndTheLimitRead_data()
    {
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("attr");
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<qint64>("limit");
        // 10 + 2.5 rounded up gives 13.
        QTest::newRow("fraction rounds up") << "2.5"
                                            << "30.00"
                                            << "2" << qint64(13) << qint64(2);
        QTest::newRow("whole") << "3"
                               << "0"
                               << "0" << qint64(13) << qint64(0);
        // Text that is no number counts as 0 in both reads: the quota stays at the base 10 and the
        // refine limit becomes 0.
        QTest::newRow("count not a number") << "abc"
                                            << "30.00"
                                            << "abc" << qint64(10) << qint64(0);
        // The price has no part in the quota, so an unreadable one leaves 10 + 1 = 11.
        QTest::newRow("price not a number") << "1"
                                            << "n/a"
                                            << "5" << qint64(11) << qint64(5);
    }

    // Runs the two reads on a state of its own, without a page. runTask returns when the read is
    // done, so the values can be compared without waiting.
    void theQuotaAndTheLimitRead()
    {
        QFETCH(QString, added);
        QFETCH(QString, price);
        QFETCH(QString, attr);
        QFETCH(qint64, quota);
        QFETCH(qint64, limit);
        OrderPicturesEndpoint::OrderPictures& facts = m_world.pictures()->orders[PicturesWorld::OrderId];
        facts.serviceLimit["original_limit"] = 10;
        facts.serviceLimit["add_service_num"] = added.toStdString();
        facts.serviceLimit["add_service_price"] = price.toStdString();
        facts.refineLimit = attr;
        ManageImagePageState s;
        s.orderId = PicturesWorld::OrderId;
        // A value that no row expects: it shows that the 0 in two of the rows was written by the
        // read and not merely left over.
        s.refineLimit = 99;
        runTask(s.getServiceLimit());
        runTask(s.getRefineLimit());
        QCOMPARE(s.serviceLimit, quota);
        QCOMPARE(s.refineLimit, limit);
    }

    // One update, with its keys in order, only when the buyer's phase has
    // pictures of the next stage; none otherwise.
    void thePhaseCheck_data()
    {
        QTest::addColumn<qint64>("phase");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("next"); // 0: no update
        // Phase 5 looks at 未处理原图, 6 at 待精修 and 7 at 已精修, and a hit moves the order on by one. The
        // rows without a hit still put pictures on the drive, in another folder, so a check for
        // just any picture would fail them.
        QTest::newRow("5 with unprocessed") << qint64(5) << "未处理原图" << 6;
        QTest::newRow("5 without unprocessed") << qint64(5) << "待精修" << 0;
        QTest::newRow("6 with pictures to refine") << qint64(6) << "待精修" << 7;
        QTest::newRow("6 without") << qint64(6) << "未处理原图" << 0;
        QTest::newRow("7 with refined") << qint64(7) << "已精修" << 8;
        QTest::newRow("7 without") << qint64(7) << "待精修" << 0;
        // Phase 4 gets the same pictures as the first row, so here it is the phase alone that
        // holds the update back.
        QTest::newRow("4 never") << qint64(4) << "未处理原图" << 0;
    }

    void thePhaseCheck()
    {
        QFETCH(qint64, phase);
        QFETCH(QString, state);
        QFETCH(int, next);
        // init has already reset the world to phase 5; this sets the row's phase. It must come
        // before putPictures, because a reset leaves the order's folders empty.
        m_world.reset(PicturesWorld::BuyerName, phase);
        m_world.putPictures(state, 2);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        // loaded() says nothing about the phase read, so its arrival is awaited on its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_world.platform().acceptedTo(OrdersEndpoint::PhasePath).size(), 1, LoadMs);
        if (next == 0) {
            // The phase read has been taken in (the seller's phase is 5) and
            // no update was started: the state would say 6, 7 or 8 then.
            QTRY_COMPARE_WITH_TIMEOUT(page->state()->sellerPhaseSort, qint64(5), LoadMs);
            QVERIFY(m_world.updates().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_world.updates().size(), 1, LoadMs);
        const Json body = Json::parse(m_world.updates().first().body.toStdString());
        // Json is an ordered_json, which keeps keys in the order they were sent, so the dump also
        // checks that order. The single arg fills both %1 places: buyer and seller get the same
        // phase.
        QCOMPARE(QString::fromStdString(body.dump()),
            QStringLiteral("{\"order_id\":7,\"buyer_phase_sort\":%1,\"seller_phase_sort\":%1}").arg(next));
        // Compared without waiting: the state takes the new phase as the update is started, so it
        // is there once the request has arrived.
        QCOMPARE(page->state()->sellerPhaseSort, qint64(next));
    }

    // An access that is missing and one that cannot be read end with the same message; a missing
    // summary has its own.
    void aFailedLoadEndsWithItsMessage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no drive access") << "no access" << ManageImagePageState::NoDriveAccessText;
        QTest::newRow("access not decryptable") << "garbage" << ManageImagePageState::NoDriveAccessText;
        QTest::newRow("no order summary") << "no summary" << ManageImagePageState::NoOrderInfoText;
    }

    void aFailedLoadEndsWithItsMessage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // With pictures on the drive, a tab without rows can only come from the failed load, not
        // from an empty folder.
        m_world.putPictures("未处理原图", 2);
        if (fault == "no access") {
            m_world.pictures()->orders[PicturesWorld::OrderId].sellerDriveToken.clear();
        } else if (fault == "garbage") {
            // The platform does answer the access read here, but with a payload the page can make
            // nothing of.
            m_world.platform().reply("GET", OrderPicturesEndpoint::AccessPath,
                PlatformDouble::envelope(0, "bm90IGEgcGF5bG9hZA==", {}, "tok-session"));
        } else {
            // The pictures book is left alone, so the access read still succeeds and the load
            // fails one step later, at the summary.
            m_world.orders()->orders.clear();
        }
        ManageImagePage* page = open();
        // A load that fails before the listing ends with hasMoreUnprocessed cleared, which is what
        // this waits for instead of loaded().
        QTRY_VERIFY_WITH_TIMEOUT(page->state()->notLoading && !page->state()->hasMoreUnprocessed, LoadMs);
        QCOMPARE(toastTexts(m_window.get()), QStringList { message });
        // No endless ring, and no "none" either: each tab says it failed.
        for (int tab = 0; tab < ManageImagePage::TabCount; ++tab) {
            QVERIFY(page->indicator(tab)->textShown());
            QVERIFY(!page->indicator(tab)->ringShown());
            QCOMPARE(page->indicator(tab)->text(), ManageImagePageState::LoadFailedText);
        }
        // The bare title: no count stands beside it, not even 0, because the folder was not
        // listed.
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图"));
        // The load stopped before it reached the drive: nothing was listed and the state holds no
        // client.
        QVERIFY(m_world.drive().acceptedWith(QStringLiteral("imagelist")).isEmpty());
        QVERIFY(!page->state()->baiduDiskClient);
    }

    // The first row is the control, a listing that works and finds nothing. The other three must
    // not be mistaken for it.
    void aFirstListingThatDoesNotComeIsNoEmptyFolder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("none: an empty folder") << "";
        QTest::newRow("reply lost") << "lost";
        QTest::newRow("listing refused") << "refused";
        QTest::newRow("reply too deep") << "deep";
    }

    void aFirstListingThatDoesNotComeIsNoEmptyFolder()
    {
        QFETCH(QString, fault);
        breakListing(fault);
        ManageImagePage* page = open();
        // loadCount rises even when the listing fails, so it tells that the load ran and not that
        // pictures came.
        QTRY_VERIFY_WITH_TIMEOUT(page->state()->notLoading && page->state()->loadCount > 0, 4 * LoadMs);
        QTRY_VERIFY(!page->indicator(0)->ringShown());
        const bool failed = !fault.isEmpty();
        // Said once; "暂无数据" only for a drive that answered with no pictures.
        QCOMPARE(toastTexts(m_window.get()), failed ? QStringList { ResponseEnvelope::NoReplyMessage } : QStringList());
        QCOMPARE(
            page->indicator(0)->text(), failed ? ManageImagePageState::LoadFailedText : QStringLiteral("暂无数据"));
        // The refined tab words its empty state differently from the first tab, but a failure
        // reads the same on both.
        QCOMPARE(
            page->indicator(2)->text(), failed ? ManageImagePageState::LoadFailedText : QStringLiteral("暂无图片"));
        // A count only for a folder that was listed.
        QCOMPARE(page->tabView()->tabText(2), failed ? QStringLiteral("精修") : QStringLiteral("精修    0张"));
    }

    void aListingThatDoesNotComeLeavesTheRowsShown_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("reply lost") << "lost";
        QTest::newRow("listing refused") << "refused";
        QTest::newRow("reply too deep") << "deep";
    }

    // The first load must succeed and fill two tabs before the fault is set, so that there are
    // rows and counts to lose.
    void aListingThatDoesNotComeLeavesTheRowsShown()
    {
        QFETCH(QString, fault);
        m_world.putPictures("未处理原图", 3);
        m_world.putPictures("已精修", 2, true, "f");
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->model(2)->rowCount() == 2, LoadMs);
        QCOMPARE(page->model(0)->rowCount(), 3);

        breakListing(fault);
        // Past the first load's spacing, the page lists the folder again.
        QTest::qWait(ManageImagePageState::PageSpacingMs + 100);
        runTask(page->state()->getImageListOnInit());
        QTRY_VERIFY(page->state()->notLoading);
        // The toast is the sign of the failure here; the tab's count, the rows and the list view
        // stay as the first load left them.
        QCOMPARE(toastTexts(m_window.get()), QStringList { ResponseEnvelope::NoReplyMessage });
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    3张"));
        QCOMPARE(page->model(0)->rowCount(), 3);
        QCOMPARE(page->model(2)->rowCount(), 2);
        QCOMPARE(page->shownView(0), page->listView(0));
    }

    // A picture whose bytes do not decode: the viewer shows the mark its
    // tile shows, not an empty frame on black.
    void theViewerMarksAPictureThatDidNotLoad()
    {
        m_world.putPictures("未处理原图", 1);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->model(0)->rowCount() == 1, LoadMs);
        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(0, 0);
        QVERIFY(viewer);
        // Decoding ends some time after the viewer opens, so the failed state is awaited before
        // the picture is taken.
        QTRY_COMPARE_WITH_TIMEOUT(
            viewer->gallery()->pageState(0), kolvane::views::ZoomableGallery::PageState::Failed, LoadMs);
        const QImage shot = viewer->gallery()->grab().toImage();
        // Inside where the empty frame stood only black showed.
        const QRect middle(shot.width() / 2 - 18, shot.height() / 2 - 12, 36, 24);
        int marked = 0;
        // QRect::bottom() and right() are the last row and column inside, hence <=. The area is 36
        // by 24, 864 pixels, and more than 216 of them must be brighter than gray 60 on a scale to
        // 255; plain black gives 0.
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x)
                marked += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
        }
        QVERIFY2(marked > middle.width() * middle.height() / 4, qPrintable(QString::number(marked)));
    }

    // The buyer's name becomes part of the order's folder name, as in 8_陈可, so a slash would split
    // it into two folders.
    void aBuyerNameThatCannotBeAFolderIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("control") << "a\nb";
        QTest::newRow("tab") << "a\tb";
    }

    void aBuyerNameThatCannotBeAFolderIsRefused()
    {
        QFETCH(QString, name);
        m_world.reset(name);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(page->state()->notLoading && !page->state()->hasMoreUnprocessed, LoadMs);
        QCOMPARE(toastTexts(m_window.get()), QStringList { ManageImagePageState::BadBuyerNameText });
        // Stricter than a check for no listing: the name is refused before the drive gets a single
        // request.
        QVERIFY(m_world.drive().accepted().isEmpty());
    }

    // The two orders differ in picture count and prefix, so pictures left over from the first
    // would show in the count or in the file name.
    void anotherOrderLoadsThatOrder()
    {
        m_world.putPictures("未处理原图", 3);
        m_world.addOrder(8, QStringLiteral("陈可"));
        m_world.putPictures("未处理原图", 6, true, "q", 8, QStringLiteral("陈可"));
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    3张"));
        page->showOrder(8, false);
        // Checked without a wait: showOrder empties the rows itself. The state has to start over
        // too, or loaded() below would still be true from the first order and the 6 would be
        // compared too early.
        QCOMPARE(page->model(0)->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QCOMPARE(page->state()->orderId, qint64(8));
        QCOMPARE(page->tabView()->tabText(0), QStringLiteral("原图    6张"));
        QCOMPARE(page->state()->orderDirName(), QStringLiteral("8_陈可"));
        QCOMPARE(page->state()->unprocessedDriveList.at(0)->file.fileName(), QStringLiteral("q0000.jpg"));
    }

    void scrollingTheListShowsTheNextPage()
    {
        m_world.putPictures("未处理原图", 120, false);
        ManageImagePage* page = open();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QListView* list = page->listView(0);
        QCOMPARE(page->model(0)->rowCount(), 50);
        // A scroll notification too soon after the last page is dropped, so the spacing has to
        // pass before the scroll.
        QTest::qWait(ManageImagePageState::PageSpacingMs + 20);
        list->scrollToBottom();
        // One scroll to the end adds one page of 50, not the remaining 70.
        QTRY_COMPARE(page->model(0)->rowCount(), 100);
    }
};

// The class is defined in a .cpp, so the moc file included next must stay: it holds the meta
// object through which Qt Test finds the slots.
KOLVANE_TEST_CLASS(TestManageImagePage)
#include "test_manage_image_page.moc"
