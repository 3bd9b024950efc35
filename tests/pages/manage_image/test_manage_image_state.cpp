/*
 * Tests the page's state and its list model directly, without a page widget or the doubles.
 * Hand-made listings go through sortListing, which fills one whole-folder list per picture state;
 * the refreshes and scroll notifications then bring them page by page into the lists that are
 * shown. The lists hold pointers to the same picture objects, so many checks compare addresses.
 * Time comes from a variable read through Clock, and a test that needs the scroll spacing to pass
 * moves it on instead of waiting.
 */
#include "SuiteMain.h"
#include "TestTasks.h"

#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "services/core/Clock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The order's folder. Below it, 压缩 holds the compressed copies and 原图 the originals, both divided
// by picture state.
const QString Order = QStringLiteral("/apps/Ostrela/20251201_周以安");
// The test clock in milliseconds. Tests move it on and it is not set back between them, so rely on
// differences and not on its value.
qint64 g_nowMs = 1'700'000'000'000;

// A listing entry with an id that is unique within the run. The file name is what follows the last
// slash, or the whole path if there is none.
DriveFileEntry entry(const QString& path, qint64 isdir = 0)
{
    static qint64 nextId = 1;
    DriveFileEntry e;
    e.fsId = nextId++;
    e.path = path;
    e.serverFilename = path.mid(path.lastIndexOf('/') + 1);
    e.isdir = isdir;
    return e;
}

// `count` entries in a folder given with its leading slash. Numbers are padded to four digits, so
// number 3 becomes p0003.jpg and the names sort in number order.
QList<DriveFileEntry> pictures(const QString& folder, int count, const QString& prefix = QStringLiteral("p"))
{
    QList<DriveFileEntry> out;
    for (int i = 0; i < count; ++i) {
        out.append(entry(Order + folder + QStringLiteral("/%1%2.jpg").arg(prefix).arg(i, 4, 10, QLatin1Char('0'))));
    }
    return out;
}

// Fills the three tabs as a finished refresh does, without its second of waiting.
void refill(ManageImagePageState& s)
{
    // The order matters: the original tab also shows the customer's choices, so the picked step
    // has to follow this one.
    runTask(s.refreshOriginalPage());
    runTask(s.refreshPickedPage());
    runTask(s.refreshRefinedPage());
}

} // namespace

class TestManageImageState : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The function reads g_nowMs at each call, so a change to it takes effect at once, without
        // setting the clock again.
        Clock::setForTest([] { return QDateTime::fromMSecsSinceEpoch(g_nowMs); });
    }
    void cleanup() { Clock::setForTest({}); }

    void sortsTheListingIntoFiveLists()
    {
        ManageImagePageState s;
        QList<DriveFileEntry> listing;
        listing << entry(Order + "/压缩/未处理原图", 1) << pictures("/压缩/未处理原图", 3, "u")
                << pictures("/压缩/已推荐原图", 2, "r") << pictures("/压缩/顾客初选", 1, "c")
                << pictures("/压缩/待精修", 4, "b") << pictures("/压缩/已精修", 5, "f")
                << pictures("/压缩/已精修/f0000_历史修改", 2, "f") // history: not refined pictures
                << pictures("/原图/未处理原图", 1, "c") // the choice's original, another folder
                << pictures("/原图/已精修/f0001_历史修改", 1, "f") // history original: matches nothing
                << pictures("/原图/已推荐原图", 1, "r") << entry(Order + "/notes.txt");
        // The folder's own entry, the history pictures and notes.txt must not be counted, which
        // leaves 3, 2, 1, 4 and 5.
        s.sortListing(listing);
        QCOMPARE(s.unprocessedDriveList.size(), 3);
        QCOMPARE(s.recommendedDriveList.size(), 2);
        QCOMPARE(s.pickedDriveList.size(), 1);
        QCOMPARE(s.boughtDriveList.size(), 4);
        QCOMPARE(s.refinedDriveList.size(), 5);
        QVERIFY(s.pickedDriveList.at(0)->oriFile.has_value());
        // The choice lies in 顾客初选 but its original in 未处理原图, so the match goes by file name and
        // not by equal folders.
        QCOMPARE(s.pickedDriveList.at(0)->oriFile->path, Order + "/原图/未处理原图/c0000.jpg");
        QVERIFY(s.recommendedDriveList.at(0)->oriFile.has_value());
        // Only r0000 has an original in the listing. f0001 has one just inside a 历史修改 folder,
        // which does not count.
        QVERIFY(!s.recommendedDriveList.at(1)->oriFile.has_value());
        QVERIFY(!s.refinedDriveList.at(1)->oriFile.has_value());
        QCOMPARE(s.unprocessedDriveList.at(2)->file.fileName(), QStringLiteral("u0002.jpg"));
    }

    // A listing need not keep a folder's entries together.
    void foldersTakenInAnyOrder()
    {
        ManageImagePageState s;
        const QList<DriveFileEntry> unprocessed = pictures("/压缩/未处理原图", 3, "u");
        const QList<DriveFileEntry> recommended = pictures("/压缩/已推荐原图", 2, "r");
        const QList<DriveFileEntry> originals = pictures("/原图/未处理原图", 3, "u");
        // The original of u0002 comes before its compressed copy and that of u0000 after, so
        // pairing cannot be done in one pass that looks only backwards. u0001 gets no original.
        s.sortListing({ unprocessed.at(0), recommended.at(0), originals.at(2), unprocessed.at(1), originals.at(0),
            recommended.at(1), entry(Order + "/压缩/已精修/f0000_历史修改/f0000.jpg"), unprocessed.at(2) });
        QCOMPARE(s.unprocessedDriveList.size(), 3);
        QCOMPARE(s.recommendedDriveList.size(), 2);
        QCOMPARE(s.refinedDriveList.size(), 0);
        QCOMPARE(s.unprocessedDriveList.at(1)->file.fileName(), QStringLiteral("u0001.jpg"));
        QCOMPARE(s.unprocessedDriveList.at(0)->oriFile->path, originals.at(0).path);
        QVERIFY(!s.unprocessedDriveList.at(1)->oriFile.has_value());
        QCOMPARE(s.unprocessedDriveList.at(2)->oriFile->path, originals.at(2).path);
    }

    // The rows of a tab change only when its pictures do: a further page adds
    // rows, the same pictures again touch none, anything else starts over.
    void theRowsChangeOnlyWithThePictures()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 4));
        const ManageImagePageState::Pictures all = s.unprocessedDriveList;
        PictureListModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setPictures(all.mid(0, 2)));
        QVERIFY(model.setPictures(all));
        QCOMPARE(inserted.size(), 2);
        // Argument 1 of rowsInserted is the first new row: the longer list kept rows 0 and 1 and
        // added from row 2. setPictures returns whether it changed anything.
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);
        QVERIFY(!model.setPictures(all));
        // The list now begins with another picture, so it is no continuation of the shown one and
        // costs a single reset, with no insert beside it.
        QVERIFY(model.setPictures(all.mid(1)));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.pictureAt(0).get(), all.at(1).get());
    }

    // The flags are right straight after the sort, before a refresh has run, so an empty folder
    // does not look as if more were to come.
    void emptyFoldersEndTheirTabsAtOnce()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 2));
        QVERIFY(s.hasMoreUnprocessed);
        QVERIFY(!s.hasMorePicked);
        QVERIFY(!s.hasMoreBought);
        QVERIFY(!s.hasMoreRefined);
    }

    // 120 unprocessed pictures: 50 after the load, 100 after one scroll to the end, 120 after the next.
    void pagesThroughALargeFolder()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 120) + pictures("/压缩/已推荐原图", 3, "r"));
        refill(s);
        QCOMPARE(s.unprocessedList.size(), 50);
        QCOMPARE(s.originalTabList.size(), 53);
        QCOMPARE(s.originalTabList.at(0).get(), s.recommendedDriveList.at(0).get()); // recommended first
        QVERIFY(s.hasMoreUnprocessed);

        g_nowMs += 600;
        // The arguments are whether the grid sent the notification, the scroll position and its
        // maximum. 995 of 1000 already counts as the end; 900, further down, does not.
        s.originalScrolled(false, 995, 1000);
        QCOMPARE(s.unprocessedList.size(), 100);
        // A second notification within 500 ms loads nothing.
        g_nowMs += 100;
        s.originalScrolled(false, 1000, 1000);
        QCOMPARE(s.unprocessedList.size(), 100);
        // The dropped notification must not raise the page number, or the next one would skip 50
        // pictures.
        QCOMPARE(s.originalPage, 2);
        // The grid is not the shown view: its notification changes nothing.
        g_nowMs += 600;
        s.originalScrolled(true, 1000, 1000);
        QCOMPARE(s.unprocessedList.size(), 100);
        // Not at the end yet.
        s.originalScrolled(false, 900, 1000);
        QCOMPARE(s.unprocessedList.size(), 100);
        // The clock has not moved since the two ignored calls, so a notification that loads
        // nothing does not use up the spacing either.
        s.originalScrolled(false, 1000, 1000);
        QCOMPARE(s.unprocessedList.size(), 120);
        QVERIFY(!s.hasMoreUnprocessed);
        // No page skipped, no picture twice.
        for (int i = 0; i < 120; ++i) {
            QCOMPARE(s.unprocessedList.at(i).get(), s.unprocessedDriveList.at(i).get());
        }
        QCOMPARE(s.originalTabList.size(), 123);
    }

    // Pictures moved on the drive between pages: the next pages neither skip
    // nor repeat one, and the count follows the drive.
    void aMoveBetweenPagesKeepsThePagingWhole()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 120));
        refill(s);
        QCOMPARE(s.unprocessedList.size(), 50);
        // One shown picture recommended, one withdrawn back, and one not yet shown confirmed.
        const ManageImagePageState::Picture shown = s.unprocessedList.at(5);
        // The shown list is the caller's to change; movedOnDrive moves the picture between the
        // whole-folder lists. Two moves leave 120 - 2 = 118.
        s.unprocessedList.removeAll(shown);
        s.movedOnDrive(shown, &s.recommendedDriveList);
        const ManageImagePageState::Picture unseen = s.unprocessedDriveList.at(80);
        s.movedOnDrive(unseen, &s.boughtDriveList);
        QCOMPARE(s.unprocessedDriveList.size(), 118);
        QCOMPARE(s.recommendedDriveList, ManageImagePageState::Pictures { shown });
        // 49 pictures are on show and 69 still to come, so at 50 a page the third notification
        // finds nothing left to add.
        for (int page = 0; page < 3; ++page) {
            g_nowMs += 600;
            s.originalScrolled(false, 1000, 1000);
        }
        QVERIFY(!s.hasMoreUnprocessed);
        QCOMPARE(s.unprocessedList, s.unprocessedDriveList);
        QVERIFY(!s.unprocessedList.contains(shown));
        QVERIFY(!s.unprocessedList.contains(unseen));
        // Withdrawn again: shown once more, counted once.
        s.unprocessedList.append(shown);
        // The way back: the picture is put on the shown list first, and the move must not add it
        // there a second time. The folder grows from 118 to 119.
        s.movedOnDrive(shown, &s.unprocessedDriveList);
        QCOMPARE(s.unprocessedDriveList.size(), 119);
        QCOMPARE(s.unprocessedList.count(shown), 1);
        QVERIFY(s.recommendedDriveList.isEmpty());
    }

    void customerChoicesShowTheFirst50()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 10) + pictures("/压缩/已推荐原图", 2, "r")
            + pictures("/压缩/顾客初选", 60, "c") + pictures("/压缩/待精修", 7, "b"));
        refill(s);
        QCOMPARE(s.pickedList.size(), 50);
        QVERIFY(s.hasMorePicked);
        QCOMPARE(s.boughtList.size(), 7);
        QVERIFY(!s.hasMoreBought);
        // Recommended, the first unprocessed page, then the first 50 choices.
        QCOMPARE(s.originalTabList.size(), 2 + 10 + 50);
        QCOMPARE(s.originalTabList.at(2).get(), s.unprocessedDriveList.at(0).get());
        // 2 recommended and 10 unprocessed pictures come first, so the choices start at index 12.
        QCOMPARE(s.originalTabList.at(12).get(), s.pickedDriveList.at(0).get());
    }

    void refinedTabPagesOnEveryNotification()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/已精修", 130, "f"));
        refill(s);
        QCOMPARE(s.refinedList.size(), 50);
        QCOMPARE(s.refinedTabList.size(), 50);
        // With the grid as the shown view, notifications sent with true are the ones that count.
        s.isGridView = true;
        s.refinedScrolled(true, 500, 505);
        // The clock stands still between the two calls, yet both load: 50, then 100, then 130.
        s.refinedScrolled(true, 500, 505); // no time spacing on the refined tab
        QCOMPARE(s.refinedList.size(), 130);
        QVERIFY(!s.hasMoreRefined);
        QCOMPARE(s.refinedTabList.size(), 130);
    }

    void onePictureIsOneObjectInEveryList()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 1));
        refill(s);
        // Set through one list and read through two others: the lists share the picture, so a
        // selection needs no copying between them.
        s.originalTabList.at(0)->selected.setValue(1);
        QCOMPARE(s.unprocessedDriveList.at(0)->selected.value(), 1);
        QCOMPARE(s.unprocessedList.at(0)->selected.value(), 1);
    }

    void refreshesCompleteInStartOrder()
    {
        ManageImagePageState s;
        s.sortListing(pictures("/压缩/未处理原图", 3) + pictures("/压缩/顾客初选", 2, "c"));
        // Started together: the original tab's content relies on the picked step coming second.
        auto a = s.refreshOriginalPage();
        auto b = s.refreshPickedPage();
        // Awaited in reverse: the rows must follow the order in which the refreshes were started,
        // not the order in which they are waited for. The 3 unprocessed pictures come first, so
        // the first choice is at index 3.
        runTask(std::move(b));
        runTask(std::move(a));
        QCOMPARE(s.originalTabList.size(), 5);
        QCOMPARE(s.originalTabList.at(3).get(), s.pickedDriveList.at(0).get());
    }
};

KOLVANE_TEST_CLASS(TestManageImageState)
#include "test_manage_image_state.moc"
