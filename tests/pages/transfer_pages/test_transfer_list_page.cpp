/*
 * Puts tasks into the process-wide transfer queue and checks what TransferListPage makes of them:
 * which rows a status group shows, in what order, with which words, buttons and widths. Tests add
 * or change tasks through queue().updateData and read the page back through its model, its button
 * rectangles or a screenshot. Clicks go to the rectangle the page names for a button, so the page
 * must be on screen for them. init empties the queue before each test and cleanup resets the
 * router after it, while the opener and the drive are doubles kept for the whole class. Two tests
 * go further and hand tasks to the queue's own runs, one to follow a toast's link and one to
 * remove a row while uploads end.
 */
#include "DriveDouble.h"
#include "MemoryPreferences.h"
#include "PictureFixtures.h"
#include "ScreenColours.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "main/MyApp.h"
#include "pages/transferList/TransferListPage.h"
#include "pages/transferList/TransferRowDelegate.h"
#include "pages/transferList/TransferTaskModel.h"
#include "platform/views/FullScreenGallery.h"
#include "provider/TransfersProvider.h"
#include "router/Router.h"
#include "services/core/Storage.h"
#include "services/transfer/ConstantTransferList.h"
#include "utils/ManageImageUtils.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/overlay/Toast.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using kolvane::channels::ChannelReply;
using Task = TransfersProvider::Task;

namespace {
// Builds a task without putting it in the queue. The status numbers are 1 waiting, 2 running, 3
// done, 4 paused and 5 failed; modifyTime is in seconds and decides the row order, newest first.
// The defaults describe an upload with 0 of 100 bytes sent, so sent can be read directly as a
// percentage.
Task task(const QString& id, qint64 status, qint64 modifyTime, bool isUpload = true, qint64 sent = 0, qint64 size = 100)
{
    auto t = std::make_shared<TransfersModel>();
    t->id = id;
    t->orderId = 5;
    // A full path, so that the name column has something to cut: for the id "over" it must show
    // over.jpg.
    t->title = QStringLiteral("/pictures/") + id + QStringLiteral(".jpg");
    t->path = t->title;
    t->savePath = t->title;
    t->status = status;
    t->imgSent = sent;
    t->imgSize = size;
    t->modifyTime = modifyTime;
    t->isUpload = isUpload;
    return t;
}

// Reads the rows through taskAt, so it checks the path from a row number to its task and not just
// the texts.
QStringList shownIds(const TransferListPage& page)
{
    QStringList out;
    for (int row = 0; row < page.rows()->rowCount(); ++row)
        out.append(page.taskAt(row)->id);
    return out;
}

QString cell(const TransferListPage& page, int row, int column)
{
    return page.rows()->index(row, column).data().toString();
}

// The same value opens the account on the drive double and goes into each task as its access
// token; the two must match for the uploads to land there.
const QString DriveToken = QStringLiteral("121.transfer-list-drive-token");
} // namespace

// The transfer list page over the queue.
class TestTransferListPage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // The host holds a pointer to this and to m_opener. It is declared before them and would be
    // destroyed after them, so cleanupTestCase resets it by hand.
    MemoryPreferences m_preferences;
    // Takes the place of the system's opener: on() sets the answer and calls keeps what was asked.
    ScriptedPlugin m_opener;
    QTemporaryDir m_dir;
    DriveDouble m_drive;

    TransfersProvider& queue() { return TransfersProvider::instance(); }

    // One task for each status. By time they stand as paused 5000, failed 4000, running 3000, done
    // 2000, waiting 1000, which is not the order they are made in. Running and failed are
    // downloads, the other three uploads.
    void fill()
    {
        // Made in this order; shown newest first.
        queue().updateData(task("waiting", 1, 1000));
        queue().updateData(task("running", 2, 3000, false, 42));
        queue().updateData(task("done", 3, 2000, true, 100));
        queue().updateData(task("paused", 4, 5000));
        queue().updateData(task("failed", 5, 4000, false));
    }

    // Clicks where the page says the button is. The check in here leaves only this helper when it
    // fails; the calling test goes on, though it is marked as failed.
    void click(TransferListPage& page, int row, const QString& button)
    {
        const QRect rect = page.buttonRect(row, button);
        QVERIFY2(!rect.isEmpty(), qPrintable(button));
        // buttonRect answers in the coordinates of the viewport, so the click is sent there and
        // not to the page.
        QTest::mouseClick(page.view()->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-transfer-list"));
        m_host->replace(kolvane::channels::plugin::UrlOpener, &m_opener);
        QString error;
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
    }

    // The queue outlives each test, so without the reset the tasks of one data row would show up
    // in the next.
    void init()
    {
        queue().resetForTest();
        m_opener.calls.clear();
    }

    // Runs also after a test that left early, as the failed rows of
    // theToastLinkOpensTheGroupHoldingItsTasks do before they reach their own reset.
    void cleanup() { router().resetForTest(); }

    void cleanupTestCase()
    {
        queue().resetForTest();
        m_host.reset();
    }

    void theHeaderNamesTheColumns()
    {
        TransferListPage page;
        QStringList headers;
        for (int column = 0; column < TransferTaskModel::ColumnCount; ++column)
            headers.append(page.rows()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "文件名称", "任务类型", "修改时间", "状态", "操作" }));
        QCOMPARE(page.view()->horizontalHeader()->height(), TransferListPage::HeaderHeight);
        // Read from a page that was never shown or given a size;
        // everyColumnShowsItsContentAtAnyWidth covers how the widths give way.
        QCOMPARE(page.view()->horizontalHeader()->sectionSize(TransferTaskModel::TypeColumn), 120);
        QCOMPARE(page.view()->horizontalHeader()->sectionSize(TransferTaskModel::ActionColumn), 180);
    }

    void rowsAndButtonsFollowTheStatusGroup_data()
    {
        QTest::addColumn<QList<int>>("statusList");
        QTest::addColumn<QStringList>("ids");
        // One string for each row, in the order of ids, with the names of its buttons joined by a
        // space.
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("default") << QList<int> { 1 } << QStringList { "waiting" } << QStringList { "查看 移除任务" };
        QTest::newRow("传输中") << QList<int> { 1, 2 } << QStringList { "running", "waiting" }
                                << QStringList { "查看", "查看 移除任务" };
        QTest::newRow("已完成") << QList<int> { 3 } << QStringList { "done" } << QStringList { "查看 删除记录" };
        // The paused upload has no run to take it up again (an object-store
        // upload is recorded by the page that started it); the plain
        // download can be fetched again from what the list holds.
        QTest::newRow("传输失败") << QList<int> { 4, 5 } << QStringList { "paused", "failed" }
                                  << QStringList { "移除任务", "恢复到队列 移除任务" };
        // An empty status list matches no task; it is not taken to mean every status.
        QTest::newRow("none") << QList<int> {} << QStringList {} << QStringList {};
    }

    void rowsAndButtonsFollowTheStatusGroup()
    {
        QFETCH(QList<int>, statusList);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, actions);
        fill();
        // Made after the queue was filled, so the page has to build its rows from what is already
        // there and not from later changes.
        TransferListPage page(statusList);
        QCOMPARE(shownIds(page), ids);
        QStringList shownActions;
        for (int row = 0; row < page.rows()->rowCount(); ++row)
            shownActions.append(cell(page, row, TransferTaskModel::ActionColumn));
        QCOMPARE(shownActions, actions);
    }

    void theCellsShowNameTypeDateAndProgress()
    {
        fill();
        // Sent exceeds the size, 150 of 100, and the time of 6000 puts this task above the four of
        // fill() that are listed here.
        queue().updateData(task("over", 2, 6000, false, 150, 100));
        TransferListPage page({ 1, 2, 3 });
        QCOMPARE(shownIds(page), (QStringList { "over", "running", "done", "waiting" }));
        QCOMPARE(cell(page, 0, TransferTaskModel::NameColumn), QStringLiteral("over.jpg"));
        QCOMPARE(cell(page, 0, TransferTaskModel::TypeColumn), QStringLiteral("下载"));
        QCOMPARE(cell(page, 3, TransferTaskModel::TypeColumn), QStringLiteral("上传"));
        // The expected text is worked out in local time as well, so the result does not depend on
        // the time zone of the machine.
        QCOMPARE(cell(page, 0, TransferTaskModel::TimeColumn),
            QDateTime::fromSecsSinceEpoch(6000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // Past the total (a reply without a length): a percentage, not the finished text.
        QCOMPARE(cell(page, 0, TransferTaskModel::StatusColumn), QStringLiteral("150 % "));
        QCOMPARE(cell(page, 1, TransferTaskModel::StatusColumn), QStringLiteral("42 % "));
        QCOMPARE(cell(page, 2, TransferTaskModel::StatusColumn), QStringLiteral("已上传"));
        QCOMPARE(cell(page, 3, TransferTaskModel::StatusColumn), QStringLiteral("0 % "));
        // Never put in the queue: statusText needs nothing but the model.
        auto finishedDownload = task("d", 3, 1, false, 1, 1);
        QCOMPARE(TransferTaskModel::statusText(*finishedDownload), QStringLiteral("已下载"));
    }

    // Full bytes are not a finished transfer, nor is an empty file waiting.
    void theStatusWordsFollowTheStatus_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("words");
        // Compared with FinishedRole. It follows the status and not the bytes: 40 of 100 with
        // status 3 is green, 100 of 100 with status 5 is not.
        QTest::addColumn<bool>("green");
        // 0 of 0 has no ratio, yet the row must read 0 % and must not divide by the size. The
        // space after the sign belongs to the compared text.
        QTest::newRow("empty file waiting") << qint64(1) << true << qint64(0) << qint64(0) << "0 % " << false;
        QTest::newRow("all bytes sent, create failed")
            << qint64(5) << true << qint64(100) << qint64(100) << "上传失败 100 % " << false;
        QTest::newRow("all bytes in, download failed")
            << qint64(5) << false << qint64(100) << qint64(100) << "下载失败 100 % " << false;
        QTest::newRow("download failed before its first byte")
            << qint64(5) << false << qint64(0) << qint64(100) << "下载失败 0 % " << false;
        QTest::newRow("upload failed part way")
            << qint64(5) << true << qint64(12) << qint64(100) << "上传失败 12 % " << false;
        QTest::newRow("all bytes sent, still running")
            << qint64(2) << true << qint64(7) << qint64(7) << "100 % " << false;
        QTest::newRow("uploaded") << qint64(3) << true << qint64(100) << qint64(100) << "已上传" << true;
        QTest::newRow("downloaded short of its total")
            << qint64(3) << false << qint64(40) << qint64(100) << "已下载" << true;
    }

    void theStatusWordsFollowTheStatus()
    {
        QFETCH(qint64, status);
        QFETCH(bool, isUpload);
        QFETCH(qint64, sent);
        QFETCH(qint64, size);
        QFETCH(QString, words);
        QFETCH(bool, green);
        queue().updateData(task("t", status, 10, isUpload, sent, size));
        // The page is opened on the task's own status, whichever the row gives, so exactly one row
        // is there to read.
        TransferListPage page({ int(status) });
        QCOMPARE(page.rows()->rowCount(), 1);
        QCOMPARE(cell(page, 0, TransferTaskModel::StatusColumn), words);
        QCOMPARE(page.rows()->index(0, TransferTaskModel::StatusColumn).data(TransferTaskModel::FinishedRole).toBool(),
            green);
    }

    void theActionLinksReadOnEitherAppearance_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theActionLinksReadOnEitherAppearance()
    {
        QFETCH(bool, dark);
        fill();
        MyApp root(nullptr, dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light);
        root.resize(1000, 600);
        // The group of finished tasks has one row here, and that row carries both links to be
        // measured.
        auto* page = new TransferListPage({ 3 }, &root);
        page->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QImage shot = ScreenColours::shot(&root);
        QWidget* viewport = page->view()->viewport();
        // The theme's link colour gives 4.4 here; the chat accent gave 3.2.
        for (const QString& button : { QStringLiteral("查看"), QStringLiteral("删除记录") }) {
            const QRect rect = page->buttonRect(0, button);
            QVERIFY2(!rect.isEmpty(), qPrintable(button));
            // The screenshot is of the whole window while the button's rectangle belongs to the
            // viewport, so it is mapped to the window first.
            const double contrast
                = ScreenColours::textContrast(shot, QRect(viewport->mapTo(&root, rect.topLeft()), rect.size()));
            // The limit lies between the two measured values: a fall back to 3.2 fails, while
            // small differences in how the text is drawn pass.
            QVERIFY2(contrast >= 4.0, qPrintable(button + QStringLiteral(": ") + QString::number(contrast)));
        }
    }

    void anEmptyGroupSaysSo()
    {
        fill();
        MyApp root(nullptr, AppTheme::Appearance::Light);
        root.resize(1000, 600);
        // Nothing is running: the group the transfer toasts' link opens.
        queue().removeTasksById(QStringLiteral("running"));
        // With this one gone too the group is empty, though done, paused and failed tasks are
        // still queued: the text speaks for the group, not for the queue. Both are removed through
        // the queue, since the page offers no removal for a running task.
        queue().removeTasksById(QStringLiteral("waiting"));
        auto* page = new TransferListPage({ 1, 2 }, &root);
        page->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QLabel* empty = page->emptyText();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), TransferListPage::EmptyText);
        // Readable, whole and in the middle of the room under the header.
        QWidget* viewport = page->view()->viewport();
        QVERIFY(viewport->rect().contains(empty->geometry()));
        // The label can be larger than its words. This works out the box of the text alone,
        // centred in the label, so the contrast below is measured on the letters and not on empty
        // ground.
        const QRect words = QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, empty->fontMetrics().size(0, empty->text()), empty->geometry());
        QVERIFY(viewport->rect().contains(words));
        const double contrast = ScreenColours::textContrast(
            ScreenColours::shot(&root), QRect(viewport->mapTo(&root, words.topLeft()), words.size()));
        QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));

        // A task coming in takes its place; the text comes back when the list empties again.
        queue().updateData(task("again", 1, 9000));
        // Checked without waiting: the page takes up a new task within the call to updateData.
        QCOMPARE(shownIds(*page), QStringList { "again" });
        QVERIFY(!empty->isVisible());
        // Removes the task through the page this time, so the way from a click to the empty text
        // is covered as well.
        click(*page, 0, QStringLiteral("移除任务"));
        QTRY_VERIFY(empty->isVisible());
    }

    void everyColumnShowsItsContentAtAnyWidth_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // The page inside the smallest window (1000 wide, less the side bar
        // and the page's margins), and inside a wide one.
        QTest::newRow("smallest window, light") << false << 740;
        QTest::newRow("smallest window, dark") << true << 740;
        QTest::newRow("wide window") << false << 1500;
    }
    // The five tasks of fill() and one with a long name put every status in the list, and with
    // them the different status texts and sets of buttons that the columns must hold.
    void everyColumnShowsItsContentAtAnyWidth()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        fill();
        auto named = task("named", 4, 9000);
        named->title = QStringLiteral("/pictures/2025-12-05 婚纱外景精修第一组原图.zip");
        queue().updateData(named);
        MyApp root(nullptr, dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light);
        // The window is 40 pixels wider than the page, so the page keeps exactly the width of the
        // data row.
        root.resize(width + 40, 600);
        auto* page = new TransferListPage({ 1, 2, 3, 4, 5 }, &root);
        page->setGeometry(0, 0, width, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTableView* view = page->view();
        const QHeaderView* header = view->horizontalHeader();
        const auto columnWidth = [header](int column) { return header->sectionSize(column); };
        // Of the widths in the table 1500 comes in here and 740 does not; at 740 the columns may
        // be narrower than these constants, within the limits checked below.
        if (width >= 1400) {
            // With room the columns keep their widths and the name takes the rest.
            QCOMPARE(columnWidth(TransferTaskModel::TypeColumn), TransferListPage::TypeWidth);
            QCOMPARE(columnWidth(TransferTaskModel::TimeColumn), TransferListPage::TimeWidth);
            QCOMPARE(columnWidth(TransferTaskModel::StatusColumn), TransferListPage::StatusWidth);
            QCOMPARE(columnWidth(TransferTaskModel::ActionColumn), TransferListPage::ActionWidth);
        }
        // The name has room for more than a few characters (it had 80 pixels
        // in the smallest window) …
        QVERIFY2(columnWidth(TransferTaskModel::NameColumn) >= TransferListPage::NameLeastWidth,
            qPrintable(QString::number(columnWidth(TransferTaskModel::NameColumn))));
        int total = 0;
        for (int column = 0; column < TransferTaskModel::ColumnCount; ++column)
            total += columnWidth(column);
        // The columns fill the viewport exactly: with a larger sum the last buttons would need
        // scrolling, with a smaller one a gap would stay at the right.
        QCOMPARE(total, view->viewport()->width());
        // … and no other column cuts what it shows: the header, the texts, the
        // bar and every row's buttons.
        const QFontMetrics cells = view->fontMetrics();
        // The header may use another font than the cells, so each text is measured with the font
        // of the part that draws it.
        const QFontMetrics headers = header->fontMetrics();
        for (int column = TransferTaskModel::TypeColumn; column < TransferTaskModel::ColumnCount; ++column) {
            const QString title = page->rows()->headerData(column, Qt::Horizontal).toString();
            // A title needs 8 pixels beyond its text and a cell below needs 16: a cell text 100
            // wide asks for a column of at least 116.
            QVERIFY2(headers.horizontalAdvance(title) + 8 <= columnWidth(column), qPrintable(title));
        }
        // The progress bar has a fixed width that no text measurement would reveal, so it is
        // checked by itself.
        QVERIFY(columnWidth(TransferTaskModel::StatusColumn) >= TransferRowDelegate::BarWidth + 16);
        for (int row = 0; row < page->rows()->rowCount(); ++row) {
            for (const int column : { int(TransferTaskModel::TypeColumn), int(TransferTaskModel::TimeColumn),
                     int(TransferTaskModel::StatusColumn) }) {
                const QString text = cell(*page, row, column);
                QVERIFY2(cells.horizontalAdvance(text) + 16 <= columnWidth(column), qPrintable(text));
            }
            // Both this cell and the button rectangles below are in viewport coordinates and can
            // be compared directly.
            const QRect actions = view->visualRect(page->rows()->index(row, TransferTaskModel::ActionColumn));
            for (const QString& button : page->rows()
                                             ->index(row, TransferTaskModel::ActionColumn)
                                             .data(TransferTaskModel::ButtonsRole)
                                             .toStringList()) {
                // An empty name stands for a place without a button, so there is no rectangle to
                // check.
                if (button.isEmpty())
                    continue;
                const QRect rect = page->buttonRect(row, button);
                QVERIFY2(actions.contains(rect), qPrintable(button));
            }
        }
    }

    void theDateHasTwoDigitFields()
    {
        // Month, day, hour and minute each have one digit that needs a leading zero. The time goes
        // in and comes out as local time, so the time zone cancels out.
        const QDateTime local(QDate(2024, 3, 7), QTime(9, 5));
        QCOMPARE(TransferTaskModel::getDate(local.toSecsSinceEpoch()), QStringLiteral("2024-03-07 09:05"));
    }

    void theIconFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        // A path without an extension is taken for a folder, judged by the text alone; nothing has
        // to exist on the disk.
        QTest::newRow("none") << "/a/folder"
                              << "folder";
        // The capitals show that the extension is compared without regard to case.
        QTest::newRow("zip") << "/a/b.ZIP"
                             << "archive";
        QTest::newRow("txt") << "/a/b.txt"
                             << "text";
        // Pictures have no kind of their own here and share the one for documents.
        QTest::newRow("jpg") << "/a/b.jpg"
                             << "document";
        // Looks at the last part of the path only; taking what follows the last dot of the whole
        // path would give "b/c".
        QTest::newRow("dotted folder") << "/a.b/c"
                                       << "folder";
    }

    void theIconFollowsTheExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QCOMPARE(TransferTaskModel::fileIconKind(path), kind);
    }

    // Takes one task through a change within its group, a move out of it and a newcomer, and
    // counts the model's signals to see that the list is never rebuilt. A reset would make the
    // view drop its selection.
    void progressRepaintsOneRowAndStatusMovesItBetweenGroups()
    {
        fill();
        TransferListPage page({ 1, 2 });
        QSignalSpy resets(page.rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(page.rows(), &QAbstractItemModel::dataChanged);
        // taskAt hands out the shared task itself. The test changes it in place, as a run does,
        // and updateData then tells the page about it.
        const Task running = page.taskAt(0);
        running->imgSent = 60;
        queue().updateData(running);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        // dataChanged names the first and the last cell that changed; equal rows mean that a
        // single row is repainted.
        QCOMPARE(changes.first().at(0).toModelIndex().row(), changes.first().at(1).toModelIndex().row());
        QCOMPARE(cell(page, 0, TransferTaskModel::StatusColumn), QStringLiteral("60 % "));

        running->status = TransfersModel::Done;
        running->imgSent = 100;
        queue().updateData(running);
        // Status 3 is not in the group 1, 2, so the row must go although the task stays in the
        // queue.
        QCOMPARE(shownIds(page), (QStringList { "waiting" }));

        // A new task of the group appears without a rebuild.
        queue().updateData(task("new", 1, 9000));
        QCOMPARE(shownIds(page), (QStringList { "new", "waiting" }));
        // Counted over the whole test: the row that left and the row that came were removed and
        // inserted singly.
        QCOMPARE(resets.size(), 0);
    }

    void removingTakesTheTaskOffTheStoredList_data()
    {
        QTest::addColumn<QList<int>>("statusList");
        QTest::addColumn<QString>("button");
        QTest::newRow("waiting") << QList<int> { 1 } << "移除任务";
        QTest::newRow("done") << QList<int> { 3 } << "删除记录";
        QTest::newRow("failed") << QList<int> { 5 } << "移除任务";
    }

    void removingTakesTheTaskOffTheStoredList()
    {
        QFETCH(QList<int>, statusList);
        QFETCH(QString, button);
        fill();
        TransferListPage page(statusList);
        page.resize(1000, 500);
        // The page has to be on screen because the button is pressed with a real mouse event at
        // its place in the view.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Noted before the click; afterwards row 0 no longer exists.
        const QString id = page.taskAt(0)->id;
        click(page, 0, button);
        QCOMPARE(page.rows()->rowCount(), 0);
        // Five tasks from fill() less the one removed. The other four are outside the group shown
        // and must not be touched.
        QCOMPARE(queue().tasks().size(), 4);
        // The stored list is written by a task of the queue, so it is finished first; otherwise an
        // older list could be read.
        runTask(queue().flush());
        const auto stored = ConstantTransferList::getData();
        QVERIFY(stored);
        QCOMPARE(stored->size(), 4);
        for (const TransfersModel& t : *stored)
            QVERIFY(t.id != id);
    }

    void aRunningTaskCannotBeRemoved()
    {
        fill();
        TransferListPage page({ 2 });
        // An empty rectangle is the page's answer for a button the row does not have.
        QVERIFY(page.buttonRect(0, QStringLiteral("移除任务")).isEmpty());
        // The counterpart of the check above: the row is there and its buttons have places, so the
        // missing one is missing for itself.
        QVERIFY(!page.buttonRect(0, QStringLiteral("查看")).isEmpty());
    }

    void viewingOpensTheSavedLocalFile()
    {
        m_opener.on("openPath", [](const QVariantList&) { return ChannelReply::success(true); });
        const Task download = task("down", 3, 10, false, 1, 1);
        // The place on the drive and the place on this computer are made different, so the
        // argument checked below tells which of the two was opened.
        download->path = QStringLiteral("/apps/Ostrela/5_小王/原图/a.jpg");
        download->savePath = m_dir.filePath("a.jpg");
        queue().updateData(download);
        TransferListPage page({ 3 });
        page.resize(1000, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        click(page, 0, QStringLiteral("查看"));
        // The call to the opener can come after the click has returned, so the test waits for it.
        // The file itself need not exist, as the double only notes the request.
        QTRY_COMPARE(m_opener.calls.size(), 1);
        QCOMPARE(m_opener.calls.first().method, QStringLiteral("openPath"));
        QCOMPARE(m_opener.calls.first().arguments, (QVariantList { download->savePath }));
    }

    void aFileThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the opener fails") << false;
        QTest::newRow("the desktop declines") << true;
    }

    // The opener can fail in two ways, by an error reply or by a good reply that says false. Both
    // must end in the same text for the user.
    void aFileThatCannotBeOpenedSaysWhy()
    {
        QFETCH(bool, refused);
        m_opener.on("openPath", [refused](const QVariantList&) {
            return refused ? ChannelReply::success(false)
                           : ChannelReply::failure(QStringLiteral("openPath: no such file or folder"));
        });
        queue().updateData(task("gone", 1, 10));
        TransferListPage page({ 1 });
        page.resize(1000, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Goes straight to the page's action instead of clicking; what matters here is what
        // follows it.
        page.act(page.taskAt(0), QStringLiteral("查看"));
        QTRY_VERIFY(!page.findChildren<Toast*>().isEmpty());
        // The opener's English stays in the log; the user reads why in Chinese.
        const QString shown = page.findChildren<Toast*>().first()->text();
        QCOMPARE(shown, ManageImageUtils::OpenErrorPrefix + QStringLiteral("系统无法打开该位置"));
        // No Latin letter at all may appear, which catches any part of the opener's message that
        // slips through.
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(shown));
    }

    // "点击查看" on a transfer toast opens the group that holds the tasks it
    // announced, as they stand when it is clicked, and over the full-window
    // viewer it leaves the list in sight (the viewer closes). In the
    // smallest window, with the app's look.
    void theToastLinkOpensTheGroupHoldingItsTasks_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("overViewer");
        QTest::addColumn<QString>("location");
        // %2C is an encoded comma, so status=1%2C2 is the group 1, 2. A paused task is found in
        // the group 4, 5 together with the failed ones.
        QTest::newRow("upload still running") << true << qint64(2) << false << "/transferList?status=1%2C2";
        QTest::newRow("upload paused") << true << qint64(4) << false << "/transferList?status=4%2C5";
        QTest::newRow("upload done") << true << qint64(3) << false << "/transferList?status=3";
        QTest::newRow("upload paused, from the viewer") << true << qint64(4) << true << "/transferList?status=4%2C5";
        // No location: the notice has gone.
        QTest::newRow("upload failed") << true << qint64(5) << false << QString();
        QTest::newRow("download failed") << false << qint64(5) << false << QString();
        QTest::newRow("download done, from the viewer") << false << qint64(3) << true << "/transferList?status=3";
        QTest::newRow("download running, from the viewer")
            << false << qint64(2) << true << "/transferList?status=1%2C2";
    }

    // The order of steps is the point: the toast goes up first, the task is handed in after it,
    // its status changes, and the link is clicked last. A link fixed when the toast was made would
    // lead to the running group for each row.
    void theToastLinkOpensTheGroupHoldingItsTasks()
    {
        QFETCH(bool, upload);
        QFETCH(qint64, status);
        QFETCH(bool, overViewer);
        QFETCH(QString, location);
        MyApp root(nullptr, AppTheme::Appearance::Dark);
        root.resize(1000, 600);
        // Attached to the window's real page area, so that the page the link opens is laid out and
        // can be looked for on screen.
        router().attach(root.pageArea());
        router().go(QStringLiteral("photo"));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // A guarded pointer, since the viewer may be deleted once it has closed; it then reads as
        // null instead of dangling.
        QPointer<kolvane::views::FullScreenGallery> viewer;
        if (overViewer) {
            // The loader gives no picture. The viewer only has to cover the window, not to show
            // anything.
            viewer = new kolvane::views::FullScreenGallery(
                &root, 1, [](int) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, 0);
            QVERIFY(viewer->isVisible());
        }
        // An older task elsewhere in the list is not the one announced.
        queue().updateData(task("older", 5, 100, upload));

        if (upload)
            uploadToast(router().currentPage());
        else
            downloadToast(router().currentPage());
        // Handed in as the page does after its toast; then the run moves it on.
        const Task announced = task("announced", TransfersModel::Running, 9000, upload, 30);
        if (upload)
            runTask(queue().startUploadTask({ announced }, router().currentPage()));
        else
            runTask(queue().startDownloadTask({ announced }));
        // The status is set by hand and then announced through updateData, which is how the toast
        // and the list learn of it.
        announced->status = status;
        // The size is 100 by default, so a finished task has all its bytes and any other stands at
        // 30 %.
        announced->imgSent = status == TransfersModel::Done ? 100 : 30;
        queue().updateData(announced);

        // Stays null when each toast found has been dismissed, which is what the failed rows
        // expect.
        Toast* toast = nullptr;
        for (Toast* shown : root.findChildren<Toast*>()) {
            if (!shown->isDismissed())
                toast = shown;
        }
        if (status == TransfersModel::Failed) {
            // A notice of success outlives the failure's own toast by far: once
            // a task it announced has failed, it goes, and the list's failed
            // group is where the task is found.
            QVERIFY(!toast);
            // There is no link to click, so the rest does not apply; cleanup resets the router.
            return;
        }
        QVERIFY(toast);
        auto* link = toast->findChild<QLabel*>(QStringLiteral("toastAction"));
        QVERIFY(link && link->isVisible());
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(toast->isDismissed());
        QCOMPARE(router().location(), location);
        // The cast gives null if the route led to any other page.
        auto* page = qobject_cast<TransferListPage*>(router().currentPage());
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QVERIFY(shownIds(*page).contains(QStringLiteral("announced")));
        // Also holds for the rows without a viewer, where the pointer was null from the start.
        QTRY_VERIFY(viewer.isNull() || !viewer->isVisible());
        // What the window shows at the announced row is the list itself.
        int row = 0;
        // Ends because the id was found among the rows just above. It compares the task itself and
        // not its id, so the row must hold the very object handed in.
        while (page->taskAt(row) != announced)
            ++row;
        QWidget* viewport = page->view()->viewport();
        const QPoint rowCentre = page->view()->visualRect(page->rows()->index(row, 0)).center();
        // childAt gives the topmost visible widget at that point, so a viewer or any other cover
        // left over the list would be returned in place of the viewport.
        QCOMPARE(root.childAt(viewport->mapTo(&root, rowCentre)), viewport);
        // Pictures are saved only when the variable names a folder. The data tag goes into the
        // name with its spaces replaced: "upload paused" gives toast-link-upload-paused.png.
        const QString shots = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(ScreenColours::shot(&root).save(
                QDir(shots).filePath(QStringLiteral("toast-link-%1.png")
                                         .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')))));
        // Done while the window still exists, because the router is attached to a part of it.
        router().resetForTest();
    }

    // The user rests the pointer on a waiting upload of 传输中 while the
    // queue works through the batch over the drive double: each time the
    // running upload ends, the row under the pointer still shows the task
    // aimed at, and 移除任务 there removes that task; the others go on.
    // Once the pointer leaves, the list shows the queue as it is.
    void theRowUnderAStillPointerHoldsWhileTasksEnd_data()
    {
        // Seconds between the tasks' creation: a batch picked within one
        // second, or over several (the newest row on top runs first).
        QTest::addColumn<int>("apart");
        // Which task of the batch, in the order given; the queue takes the
        // last first, so these still wait after two have ended.
        QTest::addColumn<int>("aimed");
        // With 0 apart, all six tasks carry the time 7000 and the times cannot order the rows;
        // with 1 they run from 7000 to 7005 and up5 stands on top. Either way up5 and up4 are
        // taken first, so up0, up1 and up2 are still waiting after two uploads.
        QTest::newRow("one second") << 0 << 1;
        QTest::newRow("a second apart") << 1 << 2;
        QTest::newRow("a second apart, the oldest") << 1 << 0;
    }

    void theRowUnderAStillPointerHoldsWhileTasksEnd()
    {
        QFETCH(int, apart);
        QFETCH(int, aimed);
        // Removed and added again so that the account starts empty; files left by the data row
        // before would spoil the count at the end.
        m_drive.removeAccount(DriveToken);
        m_drive.addAccount(DriveToken);
        QList<Task> batch;
        for (int i = 0; i < 6; ++i) {
            const QString id = QStringLiteral("up%1").arg(i);
            const Task t = task(id, TransfersModel::Waiting, 7000 + i * apart);
            // Each picture has another width, so the files are not copies of one another.
            t->path = fixtures::write(
                m_dir.filePath(id + QStringLiteral(".png")), fixtures::picture(QSize(60 + i, 40), "png"));
            // The queue sends a real file here, so its true size replaces the default of 100.
            t->imgSize = QFileInfo(t->path).size();
            // Sends the task to the drive and not to the object store, with the token and order
            // folder set below.
            t->isBaiduDisk = true;
            BaiduTransferTask drive;
            drive.accessToken = DriveToken;
            drive.orderDirName = QStringLiteral("5_小李");
            drive.isRefinedPic = false;
            t->baiduTask = drive;
            batch.append(t);
        }
        // Opened before anything is queued, so the rows come in while the page is on screen, as
        // the batch starts.
        TransferListPage page({ 1, 2 });
        page.resize(1000, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Each upload's last step answered late: the running one is still on its way as the user aims.
        m_drive.delayRepliesOf(QStringLiteral("create"), 300);
        // Lifts the delay also when a check fails and leaves the test early; the double is shared
        // with the tests that follow.
        auto cleanup = qScopeGuard([this] { m_drive.delayRepliesOf({}, 0); });
        // Not waited for: the batch goes on whenever the event loop turns in the waits below, and
        // the handle is kept to finish it at the end.
        auto run = queue().startUploadTask(batch, &page);
        // Null while no task of the batch is running, such as before the first one starts.
        const auto running = [&batch]() -> Task {
            for (const Task& t : batch) {
                if (t->status == TransfersModel::Running)
                    return t;
            }
            return nullptr;
        };
        QTRY_VERIFY(running());
        const Task first = running();
        const Task target = batch.at(aimed);
        // The task aimed at has to be a waiting one, as a running task has no 移除任务 to aim at.
        QVERIFY(target != first);
        const int row = static_cast<int>(shownIds(page).indexOf(target->id));
        QVERIFY(row >= 0);
        // Kept as fixed pixels and used again for the click after two uploads have ended; asking
        // for it anew would hide a row that had moved.
        const QRect remove = page.buttonRect(row, QStringLiteral("移除任务"));
        QVERIFY(!remove.isEmpty());
        QTest::mouseMove(page.view()->viewport(), remove.center());
        // Makes sure the first upload is still going now that the pointer has come to rest; had it
        // ended earlier, nothing would be tested.
        QCOMPARE(first->status, qint64(TransfersModel::Running));

        // Two uploads end under the still pointer.
        QTRY_VERIFY_WITH_TIMEOUT(first->status == TransfersModel::Done, 10000);
        // Taken once, right after the first has ended, so the next upload must already be running;
        // the wait below does not accept null.
        const Task second = running();
        QTRY_VERIFY_WITH_TIMEOUT(second && second->status == TransfersModel::Done, 10000);
        // Lands on the very point aimed at before the two uploads ended, without moving the
        // pointer first.
        QTest::mouseClick(page.view()->viewport(), Qt::LeftButton, {}, remove.center());
        // Looks at the tasks and not at the rows, because a click on a shifted row would have
        // removed a neighbour.
        for (const Task& t : batch) {
            if (t != target)
                QVERIFY2(!t->removed, qPrintable(t->id));
        }
        QVERIFY(target->removed);
        QVERIFY(!shownIds(page).contains(target->id));

        m_drive.delayRepliesOf({}, 0);
        // Takes over the handle and runs the rest of the batch to its end, now without the delay;
        // run must not be used after this.
        runTask(std::move(run));
        QStringList left;
        for (const Task& t : queue().tasks())
            left.append(t->id);
        QStringList others;
        for (const Task& t : batch) {
            if (t != target)
                others.append(t->id);
        }
        // Compared as sets, since the order is not the matter here. Finished tasks stay in the
        // queue, so all but the removed one must be left.
        QCOMPARE(QSet<QString>(left.cbegin(), left.cend()), QSet<QString>(others.cbegin(), others.cend()));
        for (const Task& t : batch) {
            if (t != target)
                QCOMPARE(t->status, qint64(TransfersModel::Done));
        }
        const QString folder = QStringLiteral("/apps/Ostrela/5_小李/原图/未处理原图");
        // Removing the waiting task must also keep its file off the drive, not just take away its
        // row.
        QVERIFY(!m_drive.children(DriveToken, folder).contains(target->id + QStringLiteral(".png")));
        // Six files less the one removed: five on the drive, so none of the others was skipped.
        QCOMPARE(m_drive.children(DriveToken, folder).size(), batch.size() - 1);

        // The pointer leaves: nothing runs or waits any more.
        QTest::mouseMove(&page, QPoint(2, 2));
        // With the pointer gone the list may catch up with the queue. All five tasks are done and
        // belong to another group, so nothing is left to show.
        QTRY_COMPARE(shownIds(page), QStringList());
    }

    // The action is called directly because the row of a paused upload does not offer this button.
    // The task has no run to go back to, so it must stay paused and not sit in the queue as
    // waiting.
    void resumingATaskOfAnEarlierRunChangesNothing()
    {
        // A plain copy of the model, as a list read back from storage would supply it.
        TransfersModel stored = *task("old", 4, 10);
        queue().setFileList({ stored });
        TransferListPage page({ 4, 5 });
        page.act(page.taskAt(0), QStringLiteral("恢复到队列"));
        QCOMPARE(queue().tasks().first()->status, qint64(TransfersModel::Paused));
    }
};

KOLVANE_TEST_CLASS(TestTransferListPage)
#include "test_transfer_list_page.moc"
