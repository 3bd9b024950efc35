/*
 * Runs the picture menu of ManageImagePage against a shared world whose drive double keeps real
 * folders and records the requests it accepts. The usual path is to seed folders with putPictures,
 * open a page, wait until it is loaded, run a menu entry or send a mouse event, then compare the
 * state's lists, the double's folders and often a second page opened afterwards. Seeding has to
 * come before the page opens, since the page lists the folders while it loads. Some cases need no
 * page and ask a bare ManageImagePageState or the delegate directly. The world is reset and a new
 * window made before each test and data row, and toasts and dialogs are searched for inside a
 * window, so what one case leaves on screen does not reach the next.
 */
#include "MenuTexts.h"
#include "OrderChat.h"
#include "PictureFixtures.h"
#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "main/MyApp.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureNotices.h"
#include "pages/orderPages/manageImage/OrderPictureUploads.h"
#include "pages/orderPages/manageImage/PictureDelegate.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "platform/views/CustomContextMenuArea.h"
#include "platform/views/CustomTabView.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/ProgressRing.h"
#include "provider/TransfersProvider.h"
#include "services/core/FormatNum.h"
#include "services/drive/HiveServe.h"
#include "services/upload/ImageUploader.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/baidu/DriveThumbnails.h"
#include "widgets/customSnackbar/ConfirmDialog.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using picturespage::LoadMs;

// Upper limit in milliseconds for one upload's batchDone signal. QSignalSpy::wait returns as soon
// as the signal arrives, so a passing run does not spend the full time.
constexpr int MenuUploadMs = 20000;

using picturespage::toastTexts;

// Looks for visible dialogs only, as a closed one can still be a child of the window until it is
// deleted. Null means that none is open, so callers can poll it for a dialog to appear and also
// for it to go away.
customSnackbar::ConfirmDialog* confirmDialog(QWidget* window)
{
    for (auto* dialog : window->findChildren<customSnackbar::ConfirmDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Builds a picture without asking the drive. All pictures made here have fsId 1 but are separate
// objects, so two calls with the same path give equal files behind different pointers.
ManageImagePageState::Picture picture(const QString& path, bool withOriginal = true)
{
    DriveFileEntry file;
    file.fsId = 1;
    file.path = path;
    std::optional<DriveFileEntry> original;
    if (withOriginal) {
        original = file;
        // The original lies at the same place under the other copy folder: /x/压缩/已精修/a.jpg gets
        // /x/原图/已精修/a.jpg.
        original->path.replace(QStringLiteral("/压缩/"), QStringLiteral("/原图/"));
        // 2048 * 1024 is 2097152 bytes. sizeTextAndTags expects this to read as
        // formatFileSize(2048), so the argument there is in units of 1024 bytes; changing the size
        // here means changing that number too.
        original->size = 2048 * 1024;
    }
    return std::make_shared<BaiduImageFile>(file, original);
}

// "全选" with an empty box, or "取消全选" with a ticked one.
bool showsSelectAll(ManageImagePage* page, bool ticked)
{
    // The button carries its state twice, as text and as the "ticked" property, and the two have
    // to agree. The icon is only checked for being there, not for which one it is.
    const QAbstractButton* button = page->selectAllButton();
    return button->text() == (ticked ? QStringLiteral("取消全选") : QStringLiteral("全选"))
        && button->property("ticked").toBool() == ticked && !button->icon().isNull();
}

// Keeps the order of the entries, so comparing the result checks the order of the menu as well as
// its content.
QStringList texts(const QList<ManageImagePageState::MenuEntry>& entries)
{
    QStringList out;
    for (const ManageImagePageState::MenuEntry& e : entries)
        out.append(e.text);
    return out;
}
} // namespace

// The picture menu by role and tab, its status moves against the drive
// double, and what the page's views show.
class TestPictureMenu : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    // Parent of the pages that open() makes, and the widget in which their toasts and dialogs are
    // searched. Deleting it deletes those pages.
    std::unique_ptr<QWidget> m_window;

    // The page belongs to m_window, so a test must not delete it. Calling this again gives a
    // second page that loads the order afresh while the first keeps the lists it had; several
    // cases rely on that to compare a page with the order opened again.
    ManageImagePage* open(bool isBuyer)
    {
        auto* page = new ManageImagePage(PicturesWorld::OrderId, isBuyer, m_window.get());
        // There is no layout in the window, so the page is given its size by hand. The row
        // rectangles that the mouse events aim at depend on it.
        page->resize(m_window->size());
        page->show();
        return page;
    }

    // notLoading alone could hold before the first load has been counted, hence loadCount as well.
    // hasMoreBought has to be false too, or the lists could be read while confirmed pictures are
    // still to be fetched.
    static bool loaded(ManageImagePage* page)
    {
        const ManageImagePageState* s = page->state();
        return s->notLoading && s->loadCount > 0 && !s->hasMoreBought;
    }

    // Asks the double itself, not a page, so it shows where the files really are. copy is the copy
    // folder, 原图 or 压缩, and folder the status folder below it. The result holds bare file names
    // such as "m0000.jpg".
    QStringList paths(const QString& copy, const QString& folder) const
    {
        const QString dir = m_world.orderFolder() + "/" + copy + "/" + folder;
        return m_world.drive().children(m_world.driveToken(), dir);
    }

private Q_SLOTS:
    // The world is started once for the whole class. When this fails, Qt Test runs none of the
    // test functions, so they need not check for a running world.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    // Qt Test calls this before each data row too, not just before each function, so rows of one
    // table do not see each other's files or widgets.
    void init()
    {
        m_world.reset();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
        // A child widget counts as visible only while its parents are shown. With a hidden window
        // confirmDialog would find nothing, as it tests isVisible().
        m_window->show();
    }

    // Runs after a failed test as well, which has returned early from the middle of its steps. The
    // double is therefore told here to answer again; otherwise one failure in the lost-answer case
    // would spread to the tests after it.
    void cleanup()
    {
        m_window.reset();
        m_world.drive().loseRepliesOf(QString());
    }

    // Each row gives a role, a tab and the lists the picture is in, with the exact menu expected.
    // The words in memberOf can be joined by a space, as in "picked confirmed", because the test
    // looks for them with contains; "public" is compared as a whole and has to stand alone.
    void entriesByRoleAndTab_data()
    {
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<bool>("isRefined");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("memberOf"); // "", "recommended", "picked", "public", "confirmed"
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("entries");
        // Every row ends in these two entries, and for confirmed pictures they are the whole menu.
        const QStringList downloads { "下载样图", "下载高清图" };
        QTest::newRow("seller original") << false << false << "a.jpg"
                                         << "" << 3 << QStringList { "设为推荐" } + downloads;
        QTest::newRow("seller recommended") << false << false << "a.jpg"
                                            << "recommended" << 3 << QStringList { "取消推荐" } + downloads;
        QTest::newRow("buyer original") << true << false << "a.jpg"
                                        << "" << 3 << QStringList { "预选", "确认精修" } + downloads;
        QTest::newRow("buyer pre-selected") << true << false << "a.jpg"
                                            << "picked" << 3 << QStringList { "取消预选", "确认精修" } + downloads;
        // The remaining count in these rows fits the limit less one, less one for each "_edit" in
        // the name: 3 - 1 - 0 = 2 for a.jpg, and 3 - 1 - 2 = 0 for a_edit_edit.jpg below.
        QTest::newRow("buyer refined") << true << true << "a.jpg"
                                       << "" << 3
                                       << QStringList { "对外展示", "设为人生照片", "申请重修（剩余2次）", "历史记录" }
                + downloads;
        QTest::newRow("buyer refined shown, edited twice")
            << true << true << "a_edit_edit.jpg"
            << "public" << 3
            << QStringList { "取消展示", "设为人生照片", "申请重修（剩余0次）", "历史记录" } + downloads;
        // With a limit of 0 the count reads 0 and does not go negative. The entry stays in the
        // menu at 0; the refusal comes when it is run, as reRefineAtTheLimitIsRefused checks.
        QTest::newRow("buyer refined, no re-refining")
            << true << true << "a.jpg"
            << "" << 0 << QStringList { "对外展示", "设为人生照片", "申请重修（剩余0次）", "历史记录" } + downloads;
        QTest::newRow("seller refined") << false << true << "a.jpg"
                                        << "" << 3 << QStringList { "重新上传", "历史记录" } + downloads;
        QTest::newRow("buyer confirmed") << true << false << "a.jpg"
                                         << "confirmed" << 3 << downloads;
        // Confirmation outranks the earlier choice: though the picture is still in pickedList,
        // neither 预选 nor 取消预选 is offered. The recommended row for the seller below checks the same
        // for 取消推荐.
        QTest::newRow("buyer confirmed, pre-selected before") << true << false << "a.jpg"
                                                              << "picked confirmed" << 3 << downloads;
        QTest::newRow("seller confirmed") << false << false << "a.jpg"
                                          << "confirmed" << 3 << downloads;
        QTest::newRow("seller confirmed, recommended before") << false << false << "a.jpg"
                                                              << "recommended confirmed" << 3 << downloads;
    }

    void entriesByRoleAndTab()
    {
        QFETCH(bool, isBuyer);
        QFETCH(bool, isRefined);
        QFETCH(QString, name);
        QFETCH(QString, memberOf);
        QFETCH(int, limit);
        QFETCH(QStringList, entries);
        ManageImagePageState s;
        s.refineLimit = limit;
        // The folder in the path follows the tab, so path and isRefined do not contradict each
        // other.
        const auto p = picture(m_world.orderFolder() + (isRefined ? "/压缩/已精修/" : "/压缩/未处理原图/") + name);
        // A second object with the same path goes into the list, not p itself. The expected
        // entries come out only if the state recognises a picture by its file and not by its
        // pointer.
        if (memberOf.contains("recommended"))
            s.recommendedList.append(picture(p->file.path));
        if (memberOf.contains("picked"))
            s.pickedList.append(picture(p->file.path));
        // The confirmed rows rest on boughtDriveList alone; boughtList stays empty here. The menu
        // therefore has to look at the drive's list to drop the selection entries.
        if (memberOf.contains("confirmed"))
            s.boughtDriveList.append(p);
        // A picture shown in public is known by its file name alone: no path or id is set on the
        // record, yet the menu has to switch from 对外展示 to 取消展示.
        if (memberOf == "public") {
            RefinedPicListData r;
            r.name = name;
            s.publicRefinedList.append(r);
        }
        QCOMPARE(texts(s.imageOperateMenu(p, isRefined, isBuyer)), entries);
    }

    // Runs the re-refining entry once below the limit and once at it. The first run has to reach
    // the callback and the second has to end in a toast.
    void reRefineAtTheLimitIsRefused()
    {
        ManageImagePageState s;
        // No page sets the context of a bare state, so the window is given to it here; the refusal
        // toast is then looked up in that same window.
        s.setContext(m_window.get());
        s.refineLimit = 2;
        int asked = 0;
        // Takes the place of what a page would do with the request and just counts the calls.
        s.onReRefine = [&asked](const ManageImagePageState::Picture&) { ++asked; };
        runTask(s.runMenuAction(ManageImagePageState::MenuAction::ReRefine, picture("/x/压缩/已精修/a.jpg"), true));
        QCOMPARE(asked, 1);
        // By the count the menu rows show, a limit of 2 leaves 2 - 1 - 0 = 1 for a.jpg but 2 - 1 -
        // 1 = 0 for a_edit.jpg. The counter therefore stays at 1.
        runTask(
            s.runMenuAction(ManageImagePageState::MenuAction::ReRefine, picture("/x/压缩/已精修/a_edit.jpg"), true));
        QCOMPARE(asked, 1);
        QCOMPARE(toastTexts(m_window.get()), QStringList { ManageImagePageState::RefineLimitText });
    }

    // movedFrom swaps the status folder in the listed path for the one the kind of move starts
    // from, and leaves the copy folder and the file name alone. In these rows Recommend and Pick
    // start from 未处理原图, Unrecommend from 已推荐原图, Unpick and Buy from 顾客初选, even when the listed
    // path names another folder.
    void sourcesAreRewritten_data()
    {
        using K = ManageImagePageState::MoveKind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("from");
        QTest::newRow("recommend from recommended") << int(K::Recommend) << "/o/压缩/已推荐原图/a.jpg"
                                                    << "/o/压缩/未处理原图/a.jpg";
        QTest::newRow("withdraw from unprocessed") << int(K::Unrecommend) << "/o/压缩/未处理原图/a.jpg"
                                                   << "/o/压缩/已推荐原图/a.jpg";
        QTest::newRow("pick from choices") << int(K::Pick) << "/o/原图/顾客初选/a.jpg"
                                           << "/o/原图/未处理原图/a.jpg";
        // Here the listed folder already is the source, so the path has to come back unchanged.
        QTest::newRow("pick from unprocessed") << int(K::Pick) << "/o/原图/未处理原图/a.jpg"
                                               << "/o/原图/未处理原图/a.jpg";
        QTest::newRow("unpick from recommended") << int(K::Unpick) << "/o/压缩/已推荐原图/a.jpg"
                                                 << "/o/压缩/顾客初选/a.jpg";
        QTest::newRow("unpick from choices") << int(K::Unpick) << "/o/压缩/顾客初选/a.jpg"
                                             << "/o/压缩/顾客初选/a.jpg";
        // Buying starts from 顾客初选 even for a picture listed as unprocessed. This is why confirming
        // such a picture takes two moves in statusEntriesMoveBothCopies.
        QTest::newRow("buy from unprocessed") << int(K::Buy) << "/o/压缩/未处理原图/a.jpg"
                                              << "/o/压缩/顾客初选/a.jpg";
        QTest::newRow("buy from to-refine") << int(K::Buy) << "/o/压缩/待精修/a.jpg"
                                            << "/o/压缩/顾客初选/a.jpg";
    }

    void sourcesAreRewritten()
    {
        QFETCH(int, kind);
        QFETCH(QString, listed);
        QFETCH(QString, from);
        QCOMPARE(ManageImagePageState::movedFrom(listed, ManageImagePageState::MoveKind(kind)), from);
    }

    // Each status entry against the drive double: the moves it sends, where
    // both copies end, the lists after it and after a reload.
    void statusEntriesMoveBothCopies_data()
    {
        using A = ManageImagePageState::MenuAction;
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("to");
        // Counts accepted filemanager requests, not files. One request can carry both copies: the
        // rows with 1 still expect the 原图 and the 压缩 file to change folder.
        QTest::addColumn<int>("requests");
        QTest::newRow("recommend") << false << "未处理原图" << int(A::Recommend) << "已推荐原图" << 1;
        // The entry is a toggle. The same Recommend action withdraws when the picture is already
        // recommended, and Pick works the same way below.
        QTest::newRow("withdraw recommendation") << false << "已推荐原图" << int(A::Recommend) << "未处理原图" << 1;
        QTest::newRow("pre-select") << true << "未处理原图" << int(A::Pick) << "顾客初选" << 1;
        QTest::newRow("pre-select recommended") << true << "已推荐原图" << int(A::Pick) << "顾客初选" << 1;
        QTest::newRow("withdraw pre-selection") << true << "顾客初选" << int(A::Pick) << "未处理原图" << 1;
        // Two requests, as the picture goes through 顾客初选 on its way to 待精修. A picture that was
        // pre-selected before is already there and needs one.
        QTest::newRow("confirm") << true << "未处理原图" << int(A::ConfirmRefine) << "待精修" << 2;
        QTest::newRow("confirm pre-selected") << true << "顾客初选" << int(A::ConfirmRefine) << "待精修" << 1;
    }

    // Checks one status move at four places: the requests, the double's folders, the open page's
    // lists and counts, and a page opened afterwards.
    void statusEntriesMoveBothCopies()
    {
        QFETCH(bool, isBuyer);
        QFETCH(QString, from);
        QFETCH(int, action);
        QFETCH(QString, to);
        QFETCH(int, requests);
        m_world.putPictures(from, 1, true, "m");
        // Two further pictures stay in 未处理原图, so a move that took the wrong picture or the whole
        // folder would show in the counts. When from is that folder too, it holds three to begin
        // with.
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = open(isBuyer);
        // Loaded, with the refining quota read beside the load.
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->serviceLimit == 10, LoadMs);
        ManageImagePageState* s = page->state();
        ManageImagePageState::Picture target;
        for (const auto& p : s->originalTabList) {
            if (p->file.fileName() == "m0000.jpg")
                target = p;
        }
        QVERIFY(target);
        // The records are emptied after the load so that the size compared below counts only what
        // the entry itself sends.
        m_world.drive().clearRecords();
        // The task is kept and not run to its end at once, because confirming stops at a dialog.
        // The dialog has to be answered first; waiting for the task before the click would leave
        // it with no answer.
        auto task = s->runMenuAction(ManageImagePageState::MenuAction(action), target, false);
        if (ManageImagePageState::MenuAction(action) == ManageImagePageState::MenuAction::ConfirmRefine) {
            QTRY_VERIFY(confirmDialog(m_window.get()));
            confirmDialog(m_window.get())->findChild<QPushButton*>("confirmButton")->click();
        }
        runTask(std::move(task));
        // A refused or failed move shows a toast, so an empty list means that the entry took its
        // normal way.
        QVERIFY(toastTexts(m_window.get()).isEmpty());
        QCOMPARE(m_world.drive().acceptedWith("filemanager").size(), requests);
        QVERIFY(paths("原图", to).contains("m0000.jpg"));
        QVERIFY(paths("压缩", to).contains("m0000.jpg"));
        if (from != to) {
            QVERIFY(!paths("原图", from).contains("m0000.jpg"));
            QVERIFY(!paths("压缩", from).contains("m0000.jpg"));
        }
        // The lists as the entry leaves them.
        if (to == "已推荐原图")
            QVERIFY(s->recommendedList.contains(target) && !s->unprocessedList.contains(target));
        if (to == "顾客初选")
            QVERIFY(s->pickedList.contains(target) && !s->unprocessedList.contains(target));
        // A confirmed picture leaves the first tab altogether. A recommended or pre-selected one
        // stays on that tab and just changes the list behind it.
        if (to == "待精修")
            QVERIFY(s->boughtList.contains(target) && !s->originalTabList.contains(target));
        if (to == "未处理原图")
            QVERIFY(s->unprocessedList.contains(target));

        // The counts as the page shows them now, before any new load.
        QStringList titles;
        for (int tab = 0; tab < ManageImagePage::TabCount; ++tab)
            titles.append(page->tabTitle(tab));
        // One size for each status folder, taken before the second page exists. In the "confirm"
        // row the folders start as 3, 0, 0, 0 and have to end as 2, 0, 0, 1.
        const QList<qsizetype> sizes { s->unprocessedDriveList.size(), s->recommendedDriveList.size(),
            s->pickedDriveList.size(), s->boughtDriveList.size() };

        // A new load finds it by its folder.
        ManageImagePage* again = open(isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(again), LoadMs);
        // The page counted as the drive now holds them: a new load shows the same.
        QCOMPARE(again->tabTitle(0), titles.at(0));
        // The extra parentheses keep the commas of the braced list from being read as separators
        // between the macro's arguments.
        QCOMPARE((QList<qsizetype> { again->state()->unprocessedDriveList.size(),
                     again->state()->recommendedDriveList.size(), again->state()->pickedDriveList.size(),
                     again->state()->boughtDriveList.size() }),
            sizes);
        // The second page has picture objects of its own, so target cannot be looked up in its
        // lists; the file name is used instead.
        const auto named = [](const ManageImagePageState::Pictures& list) {
            QStringList names;
            for (const auto& p : list)
                names.append(p->file.fileName());
            return names;
        };
        const ManageImagePageState* t = again->state();
        // Picks the drive list that belongs to the destination folder; the last branch stands for
        // 未处理原图.
        const ManageImagePageState::Pictures& where = to == "已推荐原图" ? t->recommendedDriveList
            : to == "顾客初选"                                           ? t->pickedDriveList
            : to == "待精修"                                             ? t->boughtDriveList
                                                                         : t->unprocessedDriveList;
        QVERIFY(named(where).contains("m0000.jpg"));
    }

    // Confirmed for refining is final: on the chosen pictures' tab, in its
    // list and its viewer, a confirmed picture offers only its downloads, to
    // either party, whether it was confirmed before the page opened or just
    // now through the menu; the drive keeps it to be refined.
    void aConfirmedPictureOffersNoSelectionChange_data()
    {
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<bool>("confirmHere");
        QTest::newRow("buyer, confirmed before") << true << false;
        QTest::newRow("buyer, confirmed here") << true << true;
        // There is no row for a seller confirming here, because 确认精修 is found in the buyer's menu
        // alone.
        QTest::newRow("seller, confirmed before") << false << false;
    }

    void aConfirmedPictureOffersNoSelectionChange()
    {
        QFETCH(bool, isBuyer);
        QFETCH(bool, confirmHere);
        // A picture to be confirmed during the test starts among the buyer's choices; otherwise it
        // already lies in the folder of pictures to be refined. Both ways have to end in the same
        // menu.
        m_world.putPictures(confirmHere ? "顾客初选" : "待精修", 1, true, "m");
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = open(isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->serviceLimit == 10, LoadMs);
        const QStringList downloads { "下载样图", "下载高清图" };
        // A right click on the row showing m0000.jpg opens the picture menu there.
        const auto rowMenu = [page](int tab) -> QMenu* {
            // Finds the row by file name, since its position depends on how the tab sorts. When no
            // row shows the picture the lambda returns null, which the callers check before using
            // the menu.
            QListView* list = page->listView(tab);
            for (int row = 0; row < page->model(tab)->rowCount(); ++row) {
                if (page->model(tab)->pictureAt(row)->file.fileName() != "m0000.jpg")
                    continue;
                // visualRect is in viewport coordinates, so the press goes to the viewport and not
                // to the list. The press alone opens the menu, which can be asked for right after
                // it.
                QTest::mousePress(
                    list->viewport(), Qt::RightButton, {}, list->visualRect(page->model(tab)->index(row)).center());
                return page->menuArea(tab, false)->openMenu();
            }
            return nullptr;
        };
        if (confirmHere) {
            QMenu* menu = rowMenu(0);
            QVERIFY(menu);
            QAction* confirm = actionNamed(menu, "确认精修");
            QVERIFY(confirm);
            // Clicks on the entry's own rectangle instead of triggering the action, so the whole
            // way from mouse to move is covered.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(confirm).center());
            QTRY_VERIFY(confirmDialog(m_window.get()));
            confirmDialog(m_window.get())->findChild<QPushButton*>("confirmButton")->click();
            // The menu started the move, so there is no task here to run. Its end is seen from
            // boughtList filling up.
            QTRY_COMPARE_WITH_TIMEOUT(page->state()->boughtList.size(), 1, LoadMs);
            QVERIFY(toastTexts(m_window.get()).isEmpty());
        }
        // The signal is emitted directly, which switches the page to the chosen pictures without a
        // click on the tab bar.
        emit page->tabView()->changed(1);
        // One row: the confirmed picture. The two unprocessed ones do not belong on this tab.
        QTRY_COMPARE(page->model(1)->rowCount(), 1);
        QMenu* menu = rowMenu(1);
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), downloads);
        // An open popup menu holds the mouse and keyboard, so it is closed before the viewer gets
        // its event.
        menu->close();

        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(1, 0);
        QVERIFY(viewer);
        // The event goes straight to the gallery, with a local position and the matching global
        // one. The menu it opens becomes a child of the viewer, where it is then found.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), viewer->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(viewer->gallery(), &event);
        QMenu* viewerMenu = viewer->findChild<QMenu*>();
        QVERIFY(viewerMenu);
        QCOMPARE(menuTexts(viewerMenu), downloads);
        viewerMenu->close();
        viewer->close();

        // Opening the two menus must not have moved anything: both copies still lie in 待精修.
        QVERIFY(paths("原图", "待精修").contains("m0000.jpg"));
        QVERIFY(paths("压缩", "待精修").contains("m0000.jpg"));
        QCOMPARE(page->tabTitle(1), QStringLiteral("已选    1张"));
    }

    // The buyer pre-selects a picture and withdraws the choice: each move
    // takes it out of the list that held it into the one it moved to, and
    // its tags and menu are at once what the order shows opened again.
    void aPreSelectionMovesThePictureBetweenTheLists_data()
    {
        QTest::addColumn<QString>("from");
        // Withdrawing does not bring the recommendation back. The picture starts as recommended,
        // is picked, and after the withdrawal is plainly unprocessed, with no tag.
        QTest::newRow("recommended") << "已推荐原图";
        QTest::newRow("unprocessed") << "未处理原图";
    }

    void aPreSelectionMovesThePictureBetweenTheLists()
    {
        QFETCH(QString, from);
        m_world.putPictures(from, 1, true, "m");
        m_world.putPictures("未处理原图", 1, true, "u");
        // An empty pointer means that the picture is not listed; both users of the lambda test for
        // it.
        const auto named = [](const ManageImagePageState::Pictures& list) {
            for (const auto& p : list) {
                if (p->file.fileName() == "m0000.jpg")
                    return p;
            }
            return ManageImagePageState::Picture();
        };
        const auto tagTexts = [](const ManageImagePageState* state, const ManageImagePageState::Picture& p) {
            QStringList out;
            for (const ManageImagePageState::Tag& tag : state->tagsOf(p))
                out.append(tag.text);
            return out;
        };
        // The tags and the first menu entry of the picture as a new load shows them.
        const auto reopened = [&]() -> QStringList {
            // Opens a further page for the same order, so the result comes from the drive's
            // folders and not from lists the first page has changed itself.
            ManageImagePage* again = open(true);
            // The QVERIFY and QTRY macros leave a function with a bare return, so they cannot be
            // used in a lambda that returns a value. A text such as "not loaded" is returned
            // instead; it fails the comparison and shows why.
            if (!QTest::qWaitFor([again] { return loaded(again); }, LoadMs))
                return { "not loaded" };
            const ManageImagePageState::Picture p = named(again->state()->originalTabList);
            if (!p)
                return { "not listed" };
            // The tag texts come first and the first menu entry last, which makes one list that
            // can be compared in one step. value(0) gives an empty text if the menu has no
            // entries.
            return tagTexts(again->state(), p) << texts(again->state()->imageOperateMenu(p, false, true)).value(0);
        };
        ManageImagePage* page = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        ManageImagePageState* s = page->state();
        const ManageImagePageState::Picture target = named(s->originalTabList);
        QVERIFY(target);
        QCOMPARE(tagTexts(s, target), from == "已推荐原图" ? QStringList { "摄影推荐" } : QStringList());

        runTask(s->runMenuAction(ManageImagePageState::MenuAction::Pick, target, false));
        QVERIFY(toastTexts(m_window.get()).isEmpty());
        QVERIFY(s->pickedList.contains(target));
        QVERIFY(!s->recommendedList.contains(target) && !s->unprocessedList.contains(target));
        // Pre-selecting keeps the picture on the first tab; just its list, tag and menu change.
        QVERIFY(page->tabPictures(0).contains(target));
        const QStringList picked = tagTexts(s, target) << texts(s->imageOperateMenu(target, false, true)).value(0);
        QCOMPARE(picked, (QStringList { "顾客预选", "取消预选" }));
        QCOMPARE(reopened(), picked);

        // The same action again withdraws the choice, now that the picture is in pickedList.
        runTask(s->runMenuAction(ManageImagePageState::MenuAction::Pick, target, false));
        QVERIFY(s->unprocessedList.contains(target));
        QVERIFY(!s->recommendedList.contains(target) && !s->pickedList.contains(target));
        const QStringList withdrawn = tagTexts(s, target) << texts(s->imageOperateMenu(target, false, true)).value(0);
        // A single element, the menu entry: no tag is left in front of it.
        QCOMPARE(withdrawn, QStringList { "预选" });
        QCOMPARE(reopened(), withdrawn);
    }

    // A recommended IMG_7001, and another IMG_7001 uploaded since into the
    // folder the first one left: the new row's thumbnail, the viewer and the
    // menu are the new picture's, and so are they when the order is opened
    // again (each row with its own original).
    void aDifferentPictureOfATakenNameShowsAsItself()
    {
        m_world.reset(PicturesWorld::BuyerName, 6);
        // The store, the order's chat, the transfers and the upload notices are shared by the
        // whole process. They are closed or reset here so that uploads of other cases cannot mix
        // with the two made below.
        HiveServe::closeForTest();
        QVERIFY(runTask(HiveServe(1024).init()));
        QString error;
        QVERIFY2(OrderChat::shared().reset(PicturesWorld::OrderId, PicturesWorld::Seller, PicturesWorld::Buyer, &error),
            qPrintable(error));
        TransfersProvider::instance().resetForTest();
        OrderPictureNotices::resetForTest();
        // A failing QVERIFY returns from the test at once, so the chat and the store are shut down
        // by a guard that runs on any way out.
        const auto stop = qScopeGuard([] {
            OrderChat::shared().stop();
            HiveServe::closeForTest();
        });
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->sellerPhaseSort != 0, LoadMs);
        ManageImagePageState* s = page->state();
        OrderPictureUploads& uploads = OrderPictureUploads::of(*s);
        // One spy serves both uploads. Each wait ends with the next batchDone, so the uploads have
        // to run one after the other.
        QSignalSpy done(&uploads, &OrderPictureUploads::batchDone);
        QTemporaryDir files;
        const auto upload = [&](const QString& folder, QSize size, const QColor& colour) {
            // Both files are called IMG_7001.jpg, so each gets a local folder of its own; in one
            // folder the second would overwrite the first.
            QDir(files.path()).mkpath(folder);
            const QString path
                = fixtures::write(files.filePath(folder + "/IMG_7001.jpg"), fixtures::picture(size, "jpeg", colour));
            QList<TransfersModel> tasks { ImageUploader::driveUploadTask("IMG_7001.jpg", path, QFileInfo(path).size(),
                PicturesWorld::OrderId, m_world.driveToken(), PicturesWorld::BuyerName, false) };
            uploads.uploadOriginalPic(page, TransfersProvider::share(tasks));
            return done.wait(MenuUploadMs);
        };
        // The second argument leaves out a picture that is already known, so that the new one of
        // the same name is found. With a null pointer no picture is left out.
        const auto row = [](const ManageImagePageState::Pictures& list, const ManageImagePageState::Picture& not_) {
            for (const auto& p : list) {
                if (p->file.fileName() == "IMG_7001.jpg" && p != not_)
                    return p;
            }
            return ManageImagePageState::Picture();
        };
        // Landscape (true) or portrait, as the page's thumbnails draw it.
        const auto wide = [](ManageImagePage* on, const ManageImagePageState::Picture& p) -> std::optional<bool> {
            // Thumbnails arrive some time after they are first asked for, so the request is
            // repeated until it gives an image. On a timeout the result is empty, which equals
            // neither true nor false and fails either comparison.
            QImage tile;
            if (!QTest::qWaitFor([&] { return !(tile = on->thumbnails()->thumbnail(p->file, 40)).isNull(); }, LoadMs))
                return std::nullopt;
            return tile.width() > tile.height();
        };

        // 96 by 64 is wider than high and 64 by 96 the other way round. The shape tells the two
        // pictures apart wherever their shared name cannot.
        QVERIFY(upload("first", QSize(96, 64), QColor(200, 60, 60)));
        const ManageImagePageState::Picture first = row(s->unprocessedList, nullptr);
        QVERIFY(first);
        QCOMPARE(wide(page, first), true);
        // Recommending moves the first picture out of 未处理原图, which frees its name there for the
        // second upload.
        runTask(s->runMenuAction(ManageImagePageState::MenuAction::Recommend, first, false));
        QVERIFY(s->recommendedList.contains(first));

        QVERIFY(upload("second", QSize(64, 96), QColor(40, 60, 200)));
        const ManageImagePageState::Picture second = row(s->unprocessedList, first);
        QVERIFY(second);
        // The file id is what separates the two: same name, different files.
        QVERIFY(second->file.fsId != first->file.fsId);
        QCOMPARE(texts(s->imageOperateMenu(second, false, false)).value(0), QStringLiteral("设为推荐"));
        QVERIFY(s->tagsOf(second).isEmpty());
        QCOMPARE(texts(s->imageOperateMenu(first, false, false)).value(0), QStringLiteral("取消推荐"));
        QCOMPARE(wide(page, second), false);
        // The first picture is asked for again after the second has been drawn. A thumbnail kept
        // under the bare name would by now show the second one's shape.
        QCOMPARE(wide(page, first), true);

        // The viewer counts pictures in the order of the tab, so the row index on the tab is also
        // the page to open.
        const int at = int(page->tabPictures(0).indexOf(second));
        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(0, at);
        QVERIFY(viewer);
        // The size becomes valid once the viewer has loaded the picture; comparing height and
        // width earlier would say nothing.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->gallery()->pictureSize(at).isValid(), LoadMs);
        QVERIFY(viewer->gallery()->pictureSize(at).height() > viewer->gallery()->pictureSize(at).width());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), viewer->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(viewer->gallery(), &event);
        QMenu* menu = viewer->findChild<QMenu*>();
        QVERIFY(menu);
        // 设为推荐 belongs to the unprocessed second picture. For the first one, already recommended,
        // the entry would read 取消推荐.
        QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("设为推荐"));
        menu->close();
        viewer->close();

        ManageImagePage* again = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(again), LoadMs);
        const ManageImagePageState::Picture recommended = row(again->state()->recommendedDriveList, nullptr);
        const ManageImagePageState::Picture unprocessed = row(again->state()->unprocessedDriveList, nullptr);
        QVERIFY(recommended && unprocessed);
        QVERIFY(recommended->oriFile && unprocessed->oriFile);
        // Both folders hold an IMG_7001.jpg in each copy, so a pairing by name alone could swap
        // the originals. The ids show that each picture kept the original it was uploaded with.
        QCOMPARE(recommended->oriFile->fsId, first->oriFile->fsId);
        QCOMPARE(unprocessed->oriFile->fsId, second->oriFile->fsId);
        QCOMPARE(wide(again, unprocessed), false);
        QCOMPARE(wide(again, recommended), true);
    }

    // The drive moves both copies and the answer never comes: the folders
    // show the move made, so it counts as made. A page that listed the
    // pictures before it and tries the same entry moves nothing again.
    void aMoveWhoseAnswerIsLostIsFoundMade_data()
    {
        using A = ManageImagePageState::MenuAction;
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("to");
        QTest::newRow("recommend") << false << "未处理原图" << int(A::Recommend) << "已推荐原图";
        QTest::newRow("withdraw recommendation") << false << "已推荐原图" << int(A::Recommend) << "未处理原图";
        QTest::newRow("pre-select") << true << "未处理原图" << int(A::Pick) << "顾客初选";
        // This row loses more than one answer, as confirming an unprocessed picture takes two
        // moves.
        QTest::newRow("confirm") << true << "未处理原图" << int(A::ConfirmRefine) << "待精修";
        QTest::newRow("confirm pre-selected") << true << "顾客初选" << int(A::ConfirmRefine) << "待精修";
    }

    void aMoveWhoseAnswerIsLostIsFoundMade()
    {
        QFETCH(bool, isBuyer);
        QFETCH(QString, from);
        QFETCH(int, action);
        QFETCH(QString, to);
        m_world.putPictures(from, 1, true, "m");
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = open(isBuyer);
        // The second page has to load before the move is made, so that it still lists the picture
        // in its old folder afterwards.
        ManageImagePage* stale = open(isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->serviceLimit == 10, LoadMs);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(stale) && stale->state()->serviceLimit == 10, LoadMs);
        const auto targetOf = [](ManageImagePage* p) {
            for (const auto& picture : p->state()->originalTabList)
                if (picture->file.fileName() == "m0000.jpg")
                    return picture;
            return ManageImagePageState::Picture();
        };
        // The QTRY_VERIFY inside returns from this lambda only. The failure is recorded and the
        // test goes on, so the checks after run() may then fail as well.
        const auto run = [this, action](ManageImagePage* p, const ManageImagePageState::Picture& target) {
            auto task = p->state()->runMenuAction(ManageImagePageState::MenuAction(action), target, false);
            if (ManageImagePageState::MenuAction(action) == ManageImagePageState::MenuAction::ConfirmRefine) {
                QTRY_VERIFY(confirmDialog(m_window.get()));
                confirmDialog(m_window.get())->findChild<QPushButton*>("confirmButton")->click();
            }
            runTask(std::move(task));
        };
        // Looks at the list the page shows and at the list that mirrors the drive's folder. For
        // 未处理原图 the second check is that the picture has left recommendedDriveList; the last line
        // stands for 待精修.
        const auto shownWhereMoved = [&to](ManageImagePage* p, const ManageImagePageState::Picture& target) {
            const ManageImagePageState* s = p->state();
            if (to == "已推荐原图")
                return s->recommendedList.contains(target) && s->recommendedDriveList.contains(target);
            if (to == "顾客初选")
                return s->pickedList.contains(target) && s->pickedDriveList.contains(target);
            if (to == "未处理原图")
                return s->unprocessedList.contains(target) && !s->recommendedDriveList.contains(target);
            return s->boughtList.contains(target) && s->boughtDriveList.contains(target);
        };
        const ManageImagePageState::Picture target = targetOf(page);
        const ManageImagePageState::Picture staleTarget = targetOf(stale);
        QVERIFY(target && staleTarget);
        // Ticked before the move and compared again after it: finding the move made must not cost
        // the user the selection.
        target->selected.setValue(1);
        m_world.drive().clearRecords();
        // Set after both pages have loaded. The double still accepts and carries out the requests,
        // as the records and folders below show; just the answers stay away.
        m_world.drive().loseRepliesOf("filemanager");
        run(page, target);
        // A lower bound and not an exact number, as the rows differ in how many moves they need.
        QVERIFY(m_world.drive().acceptedWith("filemanager").size() >= 1);
        QCOMPARE(toastTexts(m_window.get()), QStringList());
        QVERIFY(paths("原图", to).contains("m0000.jpg"));
        QVERIFY(paths("压缩", to).contains("m0000.jpg"));
        QVERIFY(!paths("压缩", from).contains("m0000.jpg"));
        QVERIFY(shownWhereMoved(page, target));
        QCOMPARE(target->selected.value(), qint64(1));

        // The same entry on the page that still shows the picture where it was.
        m_world.drive().loseRepliesOf(QString());
        // Answers come through again and the records are empty, so what the stale page does is
        // judged on its own.
        m_world.drive().clearRecords();
        run(stale, staleTarget);
        QCOMPARE(toastTexts(m_window.get()), QStringList());
        // No request at all: the picture already lies in the destination, and the entry has to
        // notice this before it sends a move.
        QVERIFY(m_world.drive().acceptedWith("filemanager").isEmpty());
        QVERIFY(shownWhereMoved(stale, staleTarget));
        QCOMPARE(paths("压缩", to).count("m0000.jpg"), 1);
        QCOMPARE(paths("原图", to).count("m0000.jpg"), 1);
    }

    // Another picture holds the name in the destination, of the same size
    // or not, in both copy folders or only in one: the picture is moved all
    // the same, both copies beside the other under one name the drive keeps
    // them by, which the page shows; the other picture stays as it was, and
    // the order opened again shows both where the drive has them.
    void aMoveBesideAnotherPictureOfItsName_data()
    {
        using A = ManageImagePageState::MenuAction;
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("other"); // where the other picture lies, and what it is
        QTest::addColumn<QString>("name"); // the name both copies have in the end
        // The moved picture is the one that gets a new name. The picture that held m0000.jpg keeps
        // it.
        QTest::newRow("recommend, same name and size there")
            << false << "未处理原图" << int(A::Recommend) << "已推荐原图"
            << "已推荐原图 same size"
            << "m0000(1).jpg";
        QTest::newRow("withdraw recommendation, same name and size there")
            << false << "已推荐原图" << int(A::Recommend) << "未处理原图"
            << "未处理原图 same size"
            << "m0000(1).jpg";
        QTest::newRow("withdraw recommendation, name taken")
            << false << "已推荐原图" << int(A::Recommend) << "未处理原图"
            << "未处理原图 other size"
            << "m0000(1).jpg";
        QTest::newRow("withdraw pre-selection, name taken") << true << "顾客初选" << int(A::Pick) << "未处理原图"
                                                            << "未处理原图 other size"
                                                            << "m0000(1).jpg";
        // Only the 压缩 folder has the name taken, and 原图 would accept m0000.jpg as it is. Both
        // copies still take the new name, since a picture and its original belong together by
        // having the same one.
        QTest::newRow("withdraw recommendation, only the copy's name taken")
            << false << "已推荐原图" << int(A::Recommend) << "未处理原图"
            << "未处理原图 copy only"
            << "m0000(1).jpg";
        // The name clashes in 顾客初选, which the picture passes through, and not in 待精修, where
        // m0000.jpg would be free. The (1) it gets on the way stays.
        QTest::newRow("confirm, name taken among the choices")
            << true << "未处理原图" << int(A::ConfirmRefine) << "待精修"
            << "顾客初选 other size"
            << "m0000(1).jpg"; // kept from the folder where it took it
    }

    void aMoveBesideAnotherPictureOfItsName()
    {
        QFETCH(bool, isBuyer);
        QFETCH(QString, from);
        QFETCH(int, action);
        QFETCH(QString, to);
        QFETCH(QString, other);
        QFETCH(QString, name);
        // The text holds a folder and a case with a space between them, as in "未处理原图 other size";
        // the first part is the folder.
        const QString otherFolder = other.section(' ', 0, 0);
        m_world.putPictures(from, 1, true, "m");
        // The other picture: the same name, and the same sizes or others.
        const bool sameSize = other.endsWith("same size");
        const QString folder = m_world.orderFolder();
        // In the same-size case the other picture has 4 bytes as a copy and 3000 as an original,
        // otherwise 15 and 4000. Equal sizes must not make the page take the other picture for its
        // own, already moved.
        QVERIFY(m_world.drive().putFile(m_world.driveToken(), folder + "/压缩/" + otherFolder + "/m0000.jpg",
            sameSize ? QByteArray("JPEG") : QByteArray("another picture")));
        if (!other.endsWith("copy only"))
            QVERIFY(m_world.drive().putFile(m_world.driveToken(), folder + "/原图/" + otherFolder + "/m0000.jpg",
                QByteArray(sameSize ? 3000 : 4000, 'k')));
        ManageImagePage* page = open(isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->serviceLimit == 10, LoadMs);
        ManageImagePageState* s = page->state();
        ManageImagePageState::Picture target;
        // Searches by folder, because on the first tab both pictures can be called m0000.jpg.
        for (const auto& p : s->originalTabList) {
            if (p->file.path.contains("/" + from + "/"))
                target = p;
        }
        QVERIFY(target && target->oriFile);
        // The ids are noted before the move, as the names change with it and the target object is
        // updated in place.
        const qint64 copyId = target->file.fsId;
        const qint64 originalId = target->oriFile->fsId;
        auto task = s->runMenuAction(ManageImagePageState::MenuAction(action), target, false);
        if (ManageImagePageState::MenuAction(action) == ManageImagePageState::MenuAction::ConfirmRefine) {
            QTRY_VERIFY(confirmDialog(m_window.get()));
            confirmDialog(m_window.get())->findChild<QPushButton*>("confirmButton")->click();
        }
        runTask(std::move(task));
        QCOMPARE(toastTexts(m_window.get()), QStringList());

        // On the drive: both copies moved, beside the other picture, under one name.
        const auto at = [&](const QString& copy, const QString& in, const QString& n) {
            return m_world.drive().node(m_world.driveToken(), folder + "/" + copy + "/" + in + "/" + n);
        };
        QVERIFY(at("原图", to, name) && at("压缩", to, name));
        // Equal ids show that these are the files that were moved, and not the other picture or a
        // fresh copy.
        QCOMPARE(at("原图", to, name)->fsId, originalId);
        QCOMPARE(at("压缩", to, name)->fsId, copyId);
        QVERIFY(!paths("原图", from).contains("m0000.jpg") && !paths("压缩", from).contains("m0000.jpg"));
        // The other picture is compared by content, which would reveal an overwrite that its name
        // alone would hide.
        QCOMPARE(at("压缩", otherFolder, "m0000.jpg")->content,
            sameSize ? QByteArray("JPEG") : QByteArray("another picture"));
        // On the page: the name the drive keeps it by, in the list it moved to.
        QCOMPARE(target->file.fileName(), name);
        QCOMPARE(target->oriFile->fileName(), name);
        QCOMPARE(target->file.path, folder + "/压缩/" + to + "/" + name);
        // No row of this table ends in 顾客初选, so that list has no branch here.
        const ManageImagePageState::Pictures& shown = to == "已推荐原图" ? s->recommendedList
            : to == "待精修"                                             ? s->boughtList
                                                                         : s->unprocessedList;
        QVERIFY(shown.contains(target));

        // Opened again: the picture where it moved, paired with its original.
        ManageImagePage* again = open(isBuyer);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(again), LoadMs);
        const ManageImagePageState* t = again->state();
        const ManageImagePageState::Pictures& where = to == "已推荐原图" ? t->recommendedDriveList
            : to == "待精修"                                             ? t->boughtDriveList
                                                                         : t->unprocessedDriveList;
        ManageImagePageState::Picture found;
        // Found by id, since the destination may now hold m0000.jpg and m0000(1).jpg side by side.
        for (const auto& p : where) {
            if (p->file.fsId == copyId)
                found = p;
        }
        QVERIFY(found);
        QCOMPARE(found->file.fileName(), name);
        QVERIFY(found->oriFile);
        QCOMPARE(found->oriFile->fsId, originalId);
    }

    // Two reasons why a move is given up: the picture has no original to move along with its copy,
    // or the destination folder cannot be read to see which names are taken.
    void aMoveThatCannotBeMadeChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no original") << "no original";
        QTest::newRow("destination unreadable") << "unreadable";
    }

    void aMoveThatCannotBeMadeChangesNothing()
    {
        QFETCH(QString, fault);
        m_world.putPictures("未处理原图", 1, fault != "no original", "m");
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        ManageImagePageState* s = page->state();
        const ManageImagePageState::Picture target = s->unprocessedList.value(0);
        QVERIFY(target);
        // Copies of both lists, order included, to compare with after the failed attempt.
        const auto unprocessed = s->unprocessedList;
        const auto recommended = s->recommendedList;
        m_world.drive().clearRecords();
        // Refused only after the page has loaded, which needs the same listing. The guard below
        // lifts the refusal even if a check fails and the test returns early.
        if (fault == "unreadable")
            m_world.drive().refuseMethod(QStringLiteral("list"));
        const auto readable = qScopeGuard([this] { m_world.drive().refuseMethod(QString()); });
        runTask(s->runMenuAction(ManageImagePageState::MenuAction::Recommend, target, false));
        QCOMPARE(toastTexts(m_window.get()), QStringList { ManageImagePageState::MoveFailedText });
        // The move is given up before any request goes out, so there is no half-made move with one
        // copy in each folder.
        QVERIFY(m_world.drive().acceptedWith("filemanager").isEmpty());
        QCOMPARE(s->unprocessedList, unprocessed);
        QCOMPARE(s->recommendedList, recommended);
        QCOMPARE(paths("压缩", "未处理原图"), QStringList { "m0000.jpg" });
    }

    void aFullQuotaRefusesWithoutAsking()
    {
        // The quota has to be set before the page opens, because the page reads it beside the
        // load. One picture already in 待精修 uses up the limit of 1.
        m_world.pictures()->orders[PicturesWorld::OrderId].serviceLimit["original_limit"] = 1;
        m_world.putPictures("待精修", 1, true, "b");
        m_world.putPictures("未处理原图", 1, true, "m");
        ManageImagePage* page = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page) && page->state()->serviceLimit == 1, LoadMs);
        ManageImagePageState* s = page->state();
        m_world.drive().clearRecords();
        // No dialog is answered here. The task has to end on its own with the toast, which shows
        // that the quota is checked before the question is asked.
        runTask(s->runMenuAction(ManageImagePageState::MenuAction::ConfirmRefine, s->unprocessedList.value(0), false));
        QVERIFY(!confirmDialog(m_window.get()));
        QCOMPARE(toastTexts(m_window.get()), QStringList { ManageImagePageState::QuotaFullText });
        QVERIFY(m_world.drive().acceptedWith("filemanager").isEmpty());
    }

    // Nothing is seeded, so each of the tabs has to show its own text in place of a list or grid.
    // The expected texts stand in tab order.
    void emptyTabsShowTheirTexts()
    {
        ManageImagePage* page = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        const QStringList expected { "暂无数据", "摄影师暂时还没有上传呦", "暂无图片" };
        for (int tab = 0; tab < ManageImagePage::TabCount; ++tab) {
            QVERIFY(page->indicator(tab)->textShown());
            QCOMPARE(page->indicator(tab)->text(), expected.at(tab));
            QCOMPARE(page->shownView(tab), nullptr);
        }
    }

    void sizeTextAndTags()
    {
        // Without an original the size reads as 0; the size of the compressed copy is not used in
        // its place.
        QCOMPARE(PictureDelegate::sizeText(*picture("/o/压缩/未处理原图/a.jpg", false)), FormatNum::formatFileSize(0));
        QCOMPARE(
            PictureDelegate::sizeText(*picture("/o/压缩/未处理原图/a.jpg", true)), FormatNum::formatFileSize(2048));
        // The ending is compared without regard to case, so a.JPG is drawn as a picture while
        // a.heic is not.
        QVERIFY(PictureDelegate::showsPicture(picture("/o/压缩/未处理原图/a.JPG")->file));
        QVERIFY(!PictureDelegate::showsPicture(picture("/o/压缩/未处理原图/a.heic")->file));
        // Pre-selected and to be refined: no "顾客预选".
        ManageImagePageState s;
        const auto p = picture("/o/压缩/顾客初选/a.jpg");
        s.pickedList.append(p);
        QCOMPARE(s.tagsOf(p), QList<ManageImagePageState::Tag>({ { "顾客预选", false } }));
        s.boughtList.append(p);
        QVERIFY(s.tagsOf(p).isEmpty());
        // Confirmation hides the pre-selected tag but not the recommendation. With the picture in
        // all three lists, 摄影推荐 is the one tag left.
        s.recommendedList.append(p);
        QCOMPARE(s.tagsOf(p), QList<ManageImagePageState::Tag>({ { "摄影推荐", true } }));
    }

    // One flag for the page: "全选" on one tab, the other tab reads "取消全选".
    // What the state took in before the page shows is drawn as it shows:
    // the tab titles, the first tab's list and its rows.
    void changesBeforeShowingAreDrawnAsItShows()
    {
        // Built directly and not with open(), which shows the page at once. The state has to be
        // filled while the page is still hidden.
        ManageImagePage page(PicturesWorld::OrderId, false, m_window.get());
        ManageImagePageState* s = page.state();
        QList<DriveFileEntry> listing;
        for (const QString& name : QStringList { "a.jpg", "b.jpg", "c.jpg" }) {
            DriveFileEntry e;
            e.path = m_world.orderFolder() + "/压缩/未处理原图/" + name;
            e.serverFilename = name;
            listing.append(e);
        }
        // The listing is handed to the state by hand, in the order sort, first tab, refined tab,
        // so no load from the drive is needed to fill the page.
        s->sortListing(listing);
        s->getOriginalPicList();
        s->showNextRefinedPage();
        page.resize(m_window->size());
        page.show();
        const auto* tabs = page.findChild<kolvane::views::CustomTabView*>();
        QCOMPARE(tabs->tabText(0), QStringLiteral("原图    3张"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("精修    0张"));
        const QList<QListView*> views = page.findChildren<QListView*>();
        // A single list view exists at this point, the first tab's; the others have not been built
        // yet.
        QCOMPARE(views.size(), 1);
        QVERIFY(views.at(0)->isVisible());
        QCOMPARE(views.at(0)->model()->rowCount(), 3);
    }

    void thePiecesRowsShareArePaintedOnce()
    {
        m_world.putPictures("未处理原图", 6);
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QListView* list = page->listView(0);
        QVERIFY(page->model(0)->rowCount() >= 6);
        auto* delegate = static_cast<PictureDelegate*>(list->itemDelegate());
        list->viewport()->repaint();
        const int painted = delegate->stamps().paints();
        // Guards the comparison below: if nothing had been painted through the shared pieces, the
        // count would stay the same for no reason.
        QVERIFY(painted > 0);
        const QImage shown = list->viewport()->grab().toImage();
        list->viewport()->repaint();
        // Six rows of check boxes, grounds and tags again, none painted anew.
        QCOMPARE(delegate->stamps().paints(), painted);
        // Drawing from the kept pieces has to give the same pixels, not just save the painting.
        QCOMPARE(list->viewport()->grab().toImage(), shown);
    }

    void selectAllIsOneFlagForThePage()
    {
        m_world.putPictures("未处理原图", 3);
        m_world.putPictures("已精修", 2, false, "f");
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        ManageImagePageState* s = page->state();
        QVERIFY(showsSelectAll(page, false));
        QTest::mousePress(page->selectAllButton(), Qt::LeftButton);
        QTest::mouseRelease(page->selectAllButton(), Qt::LeftButton);
        QVERIFY(s->isSelectAll);
        for (const auto& p : s->originalTabList)
            QCOMPARE(p->selected.value(), qint64(1));
        // Selecting all ticks the pictures of the tab that is open and leaves the refined ones
        // alone, although the flag itself belongs to the page.
        QCOMPARE(s->refinedTabList.at(0)->selected.value(), qint64(0));
        // Unticking one turns the button back; the others stay ticked.
        QListView* list = page->listView(0);
        const QRect row = list->visualRect(page->model(0)->index(0));
        auto* delegate = static_cast<PictureDelegate*>(list->itemDelegate());
        // The click goes to the rectangle the delegate gives for the check box. Elsewhere on the
        // row it would not tick: a click on the picture opens the viewer.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->checkRect(row).center());
        QCOMPARE(s->originalTabList.at(0)->selected.value(), qint64(0));
        QCOMPARE(s->originalTabList.at(1)->selected.value(), qint64(1));
        QVERIFY(showsSelectAll(page, false));
        // Select all again, then on the refined tab the button reads "取消全选" and unticks there.
        page->selectAllInThisPage(true);
        page->tabView()->changed(2);
        QVERIFY(showsSelectAll(page, true));
        QTest::mousePress(page->selectAllButton(), Qt::LeftButton);
        QTest::mouseRelease(page->selectAllButton(), Qt::LeftButton);
        // With the flag set, the press means untick, so the refined pictures stay at 0 and do not
        // become ticked.
        QCOMPARE(s->refinedTabList.at(0)->selected.value(), qint64(0));
        QVERIFY(showsSelectAll(page, false));
        // The view switch turns all tabs to grids.
        page->viewSwitchButton()->click();
        // The switch is pressed on the refined tab, yet the first tab changes to its grid as well.
        QCOMPARE(page->shownView(2), page->gridView(2));
        QCOMPARE(page->shownView(0), page->gridView(0));
    }

    // A click on a picture opens the viewer there; its menu is for the
    // picture shown, after paging.
    void theViewerMenuActsOnTheShownPicture()
    {
        // The recommended picture comes first on the tab, so it is row and page 0 and an
        // unprocessed one is row 1. The checks below depend on this order.
        m_world.putPictures("已推荐原图", 1, true, "r");
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        QListView* list = page->listView(0);
        auto* delegate = static_cast<PictureDelegate*>(list->itemDelegate());
        const QRect row = list->visualRect(page->model(0)->index(1));
        // Aims at the picture's own rectangle, as a click on the check box would tick the row
        // instead of opening the viewer.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->pictureRect(row).center());
        QTRY_VERIFY(page->viewer());
        kolvane::views::FullScreenGallery* viewer = page->viewer();
        QCOMPARE(viewer->gallery()->currentIndex(), 1);
        viewer->gallery()->jumpToPage(0); // the recommended picture
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), viewer->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(viewer->gallery(), &event);
        QMenu* menu = viewer->findChild<QMenu*>();
        QVERIFY(menu);
        // 取消推荐 fits page 0, to which the viewer has moved. A menu tied to the clicked row 1 would
        // start with 设为推荐.
        QCOMPARE(menu->actions().value(0)->text(), QStringLiteral("取消推荐"));
        menu->close();
        // A right click on a row of the list opens the same menu for that row.
        const QRect second = list->visualRect(page->model(0)->index(1));
        // The viewer covers the list, so it is closed before the right click on the row.
        viewer->close();
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, second.center());
        QMenu* rowMenu = page->menuArea(0, false)->openMenu();
        QVERIFY(rowMenu);
        QCOMPARE(rowMenu->actions().value(0)->text(), QStringLiteral("设为推荐"));
        QCOMPARE(rowMenu->actions().value(1)->text(), QStringLiteral("下载样图"));
        QVERIFY(rowMenu->actions().value(1)->isEnabled());
        rowMenu->close();
    }

    // The viewer covers the window, yet what its menu opens (dialogs, the
    // editor, toasts) shows above it, and Escape closes the topmost first.
    void whatTheViewerOpensShowsAboveIt()
    {
        m_world.putPictures("已精修", 2, true, "f");
        // Dialogs, toasts and the viewer are layered by the application's root widget, so this
        // case builds a real main window around MyApp and does not use m_window.
        QMainWindow frame;
        auto* root = new MyApp;
        frame.setCentralWidget(root);
        frame.resize(1000, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Keyboard focus needs an exposed, active window. Without it focusWidget() could be null
        // and the Escape keys below would have no receiver.
        QApplication::setActiveWindow(&frame);
        auto* page = new ManageImagePage(PicturesWorld::OrderId, true, root->pageArea());
        page->resize(root->size());
        page->show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(2, 0);
        QVERIFY(viewer && viewer->isVisible());
        // Asks the frame which widget lies topmost at the middle of the given one. It counts as
        // seen if that is the widget itself or a child of it; anything else there means it is
        // covered.
        const auto seenAt = [&frame](QWidget* widget) {
            const QPoint middle = widget->mapTo(&frame, widget->rect().center());
            QWidget* seen = frame.childAt(middle);
            return seen && (seen == widget || widget->isAncestorOf(seen));
        };
        QVERIFY(seenAt(viewer));

        // "设为人生照片" from the viewer's own menu asks above the viewer.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), viewer->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(viewer->gallery(), &event);
        QMenu* menu = viewer->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* lifePhoto = nullptr;
        for (QAction* action : menu->actions())
            lifePhoto = action->text() == QStringLiteral("设为人生照片") ? action : lifePhoto;
        QVERIFY(lifePhoto);
        lifePhoto->trigger();
        QTRY_VERIFY(confirmDialog(&frame));
        QVERIFY(seenAt(confirmDialog(&frame)));
        // Backing out closes the question alone; the viewer underneath has to stay open.
        confirmDialog(&frame)->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
        QTRY_VERIFY(!confirmDialog(&frame));
        QVERIFY(viewer->isVisible());

        // A toast, and a dialog that Escape closes before the viewer.
        showErrorToast(page, QStringLiteral("操作失败，请重试"));
        Toast* toast = frame.findChild<Toast*>();
        QVERIFY(toast);
        // Once in place: a card sliding in lets clicks through to what it passes.
        QTRY_VERIFY(seenAt(toast));
        DialogManager::showConfirmDialog(page, QStringLiteral("确定删除自定义日程吗？"));
        // Takes the visible barrier only, as a closed one may still exist for a moment, and
        // returns null once the dialog is gone.
        const auto openBarrier = [&frame]() -> ModalBarrier* {
            for (ModalBarrier* barrier : frame.findChildren<ModalBarrier*>())
                if (barrier->isVisible())
                    return barrier;
            return nullptr;
        };
        QTRY_VERIFY(openBarrier());
        QVERIFY(seenAt(openBarrier()->dialog()));
        QVERIFY(QApplication::focusWidget());
        // Sent to whichever widget has the focus, as a real key press would be. The first Escape
        // has to close the dialog and leave the viewer open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!openBarrier());
        QVERIFY(viewer->isVisible());
        QVERIFY(QApplication::focusWidget());
        // With the dialog gone the focus must be back at the viewer, so the same key now closes
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!page->viewer());
    }

    void theFooterOffersTheTabsActions()
    {
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(page), LoadMs);
        // Collects the texts of the buttons the page would show. isVisibleTo asks about visibility
        // within the page, so buttons of a hidden footer are left out; those without a text are
        // skipped.
        const auto visibleButtons = [page] {
            QStringList texts;
            for (QPushButton* button : page->findChildren<QPushButton*>())
                if (button->isVisibleTo(page) && !button->text().isEmpty())
                    texts.append(button->text());
            return texts;
        };
        QVERIFY(visibleButtons().contains(QStringLiteral("上传")));
        QVERIFY(visibleButtons().contains(QStringLiteral("下载")));
        QVERIFY(!visibleButtons().contains(QStringLiteral("复制文件名")));
        emit page->findChild<kolvane::views::CustomTabView*>()->changed(1);
        // The footer may change a moment after the switch, so the first check waits. Once 复制文件名 is
        // there, the two buttons of the first tab have to be gone.
        QTRY_VERIFY(visibleButtons().contains(QStringLiteral("复制文件名")));
        QVERIFY(!visibleButtons().contains(QStringLiteral("上传")));
        QVERIFY(!visibleButtons().contains(QStringLiteral("下载")));
    }
};

// The class is defined in a .cpp and uses Q_OBJECT, so the moc output has to be included after it;
// without that include its slots and meta-object would be undefined when linking.
KOLVANE_TEST_CLASS(TestPictureMenu)
#include "test_picture_menu.moc"
