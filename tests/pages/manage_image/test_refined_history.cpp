/*
 * Drives the page's refined pictures from start to end and checks each outcome in three places:
 * the files the drive double holds, the lists and dialogs the page shows, and the notices the chat
 * double received. A test puts files on the drive first, then opens the page as buyer or seller,
 * and then calls RefinedPictureHistory, obtained from the page's state. The buyer's path hands in
 * an edited picture and reports through a signal, while the seller's path picks a file and reports
 * through its task's result. The doubles are shared by the tests, so init and cleanup reset them
 * and lift the faults a test has set.
 */
#include "../../widgets/imageEditor/EditorFixture.h"
#include "OrderChat.h"
#include "PictureFixtures.h"
#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "ScriptedFileDialog.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "main/MyApp.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/RefinedHistoryDialog.h"
#include "pages/orderPages/manageImage/RefinedPictureHistory.h"
#include "platform/views/FullScreenGallery.h"
#include "services/drive/HiveServe.h"
#include "services/upload/ImageUploader.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/CustomImageEditorState.h"
#include "widgets/overlay/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using kolvane::channels::ChannelReply;

namespace {
using picturespage::LoadMs;
using picturespage::toastTexts;

// Upper limit in milliseconds for waits on uploads, the editor and the viewer. A wait ends as soon
// as its condition holds, so the full time is spent only when what it waits for does not come.
constexpr int WorkMs = 20000;
} // namespace

// The versions of a refined picture: the history folder rule, the lookup
// and the compare dialog, the buyer's re-refine request and the seller's
// re-upload, against the drive, platform and chat doubles.
class TestRefinedHistory : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    // Made anew for each test and destroyed after it, so findChild on it cannot return a dialog
    // left by an earlier test.
    std::unique_ptr<QWidget> m_window;
    // Lives as long as the test object, not one test: files written by one test are still there in
    // the next.
    QTemporaryDir m_dir;

    // Path inside one of the two folders that hold each refined picture. For "a.jpg", true gives
    // the order folder + "/压缩/已精修/a.jpg" and false the same under "/原图/已精修". An empty rest gives
    // the folder itself, without a trailing slash.
    QString refined(bool compressed, const QString& rest = {}) const
    {
        return m_world.orderFolder() + (compressed ? QStringLiteral("/压缩/已精修") : QStringLiteral("/原图/已精修"))
            + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
    }

    // A file that cannot be opened gives empty bytes rather than an error.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Asks the drive double itself and not the page's lists, so it tells what is stored even where
    // the page shows something else.
    bool exists(const QString& path) const { return m_world.drive().node(m_world.driveToken(), path).has_value(); }

    // Puts the same JPEG into the compressed folder and, unless told otherwise, the originals
    // folder. The name may hold a subfolder: "a历史修改/a.jpg" places an earlier version of a.jpg.
    // Call it before the page is opened, so that the page finds the files when it loads.
    void putRefined(const QString& name, bool withOriginal = true)
    {
        const QByteArray jpeg = fixtures::picture(QSize(80, 60), "jpeg");
        m_world.drive().putFile(m_world.driveToken(), refined(true, name), jpeg, 1764547200);
        if (withOriginal)
            m_world.drive().putFile(m_world.driveToken(), refined(false, name), jpeg, 1764547200);
    }

    // True opens the buyer's side, which asks for re-refines; false opens the seller's, which
    // uploads new versions.
    ManageImagePage* openLoaded(bool isBuyer) { return picturespage::openLoaded(m_window.get(), isBuyer); }

    // Returns the page's own entry, not a copy of its data, so a test can later check that the
    // very same entry is still in the list. Null when no entry has the name.
    static ManageImagePageState::Picture named(ManageImagePageState* state, const QString& name)
    {
        for (const auto& p : state->refinedList) {
            if (p->file.fileName() == name)
                return p;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this once before the tests, and a failure here keeps them from running at all.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    // Runs before each test and before each row of a data-driven one. The doubles are reset before
    // the window is made, so that a page opened in it meets a clean order and an empty chat.
    void init()
    {
        m_world.reset();
        QString error;
        QVERIFY2(OrderChat::shared().reset(PicturesWorld::OrderId, PicturesWorld::Buyer, PicturesWorld::Seller, &error),
            qPrintable(error));
        m_world.drive().failPart(-1);
        m_window = picturespage::shownWindow();
    }

    // Runs after a failed test too, which is why the drive's faults are lifted here: a QVERIFY
    // that fails returns at once and would leave them set for the next test. The window goes
    // first, taking its page and dialogs with it while the chat and the drive are still there.
    void cleanup()
    {
        m_window.reset();
        OrderChat::shared().stop();
        m_world.drive().failPart(-1);
        m_world.drive().refuseMethod(QString());
        m_world.drive().loseRepliesOf(QString());
    }

    // The folder is named after the stem up to its first "_edit" or "_reload". The count is one
    // more than the number of "_edit" in the stem, and a reload adds nothing:
    // IMG_7_edit_reload_edit has two edits, so it gives 3.
    void theHistoryFolderName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("count");
        const QString base = QStringLiteral("/apps/Ostrela/7_x/压缩/已精修/");
        QTest::newRow("plain") << base + "IMG_7.jpg" << QStringLiteral("IMG_7历史修改") << 1;
        QTest::newRow("edits and reloads")
            << base + "IMG_7_edit_reload_edit.png" << QStringLiteral("IMG_7历史修改") << 3;
        QTest::newRow("reload first") << base + "IMG_7_reload_edit.jpg" << QStringLiteral("IMG_7历史修改") << 2;
        QTest::newRow("reload only") << base + "a_reload.jpg" << QStringLiteral("a历史修改") << 1;
        // The marker is found as plain text, with no check of what follows it: "_editorial"
        // contains "_edit", so the stem is cut to "wedding" and the count is 2.
        QTest::newRow("a stem with _edit") << base + "wedding_editorial.jpg" << QStringLiteral("wedding历史修改") << 2;
        QTest::newRow("two edits") << base + "a_edit_edit.jpg" << QStringLiteral("a历史修改") << 3;
        QTest::newRow("no extension") << base + "b_edit" << QStringLiteral("b历史修改") << 2;
        // Only the last dot starts the extension, so "x.y" stays whole in the folder's name.
        QTest::newRow("dots in the stem") << base + "x.y_edit.jpeg" << QStringLiteral("x.y历史修改") << 2;
    }

    // Both functions are called on the class and work on the path's text alone, so no page is
    // opened and the paths need not exist on the drive.
    void theHistoryFolderName()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(int, count);
        QCOMPARE(RefinedPictureHistory::processHistoryFolderName(path), folder);
        QCOMPARE(RefinedPictureHistory::refineCount(path), count);
    }

    void aFirstLookCreatesTheEmptyHistoryAndTheDialogShowsItsTitleAlone()
    {
        putRefined(QStringLiteral("IMG_7.jpg"));
        ManageImagePage* page = openLoaded(true);
        QVERIFY(page);
        RefinedPictureHistory& history = RefinedPictureHistory::of(*page->state());
        const auto picture = named(page->state(), QStringLiteral("IMG_7.jpg"));
        QVERIFY(picture);
        // No history folder was put on the drive, so the one found afterwards was made by this
        // lookup.
        QVERIFY(runTask(history.getRefinedHistory(picture->file.path)));
        QVERIFY(exists(refined(true, QStringLiteral("IMG_7历史修改"))));
        QVERIFY(history.historyList.isEmpty());
        history.showRefinedPicHistory(page, picture, 3);
        auto* dialog = m_window->findChild<RefinedHistoryDialog*>();
        QVERIFY(dialog);
        // The title and the menu agree: a limit of 3 leaves a fresh picture two requests.
        QCOMPARE(dialog->title(), QStringLiteral("单图重修次数不超过2次"));
        // The dialog was given its limit as an argument, whereas the menu takes it from the state,
        // so it is set before the entries are asked for. The picture's name has no "_edit", so its
        // count is 1 and 3 - 1 = 2 requests remain.
        page->state()->refineLimit = 3;
        const auto entries = page->state()->imageOperateMenu(picture, true, true);
        QVERIFY(std::any_of(entries.cbegin(), entries.cend(),
            [](const auto& entry) { return entry.text == QStringLiteral("申请重修（剩余2次）"); }));
        // Without earlier versions even the current one gets no block, as there is nothing to
        // compare it with.
        QCOMPARE(dialog->blockCount(), 0);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<RefinedHistoryDialog*>());
    }

    void theDialogComparesWithTheChosenVersion()
    {
        // The stem is cut at its first "_edit", so the history of a_edit_edit.jpg lies in "a历史修改",
        // where the next two files go.
        putRefined(QStringLiteral("a_edit_edit.jpg"));
        putRefined(QStringLiteral("a历史修改/a.jpg"));
        putRefined(QStringLiteral("a历史修改/a_edit.jpg"));
        ManageImagePage* page = openLoaded(false);
        QVERIFY(page);
        // Earlier versions never show on the refined tab.
        QCOMPARE(page->state()->refinedList.size(), 1);
        RefinedPictureHistory& history = RefinedPictureHistory::of(*page->state());
        const auto picture = page->state()->refinedList.first();
        // The lookup fills historyList, from which the dialog takes its earlier versions, so it is
        // run before the dialog is shown.
        QVERIFY(runTask(history.getRefinedHistory(picture->file.path)));
        QCOMPARE(history.historyList.size(), 2);
        // compareIndex is a position in historyList, and -1 stands for the current version. Block
        // 0 is the current version and block n is entry n - 1, so 0 here marks block 1 as chosen.
        history.compareIndex.setValue(0);
        history.showRefinedPicHistory(page, picture, 3);
        auto* dialog = m_window->findChild<RefinedHistoryDialog*>();
        QVERIFY(dialog);
        // Watched from before the clicks, so that a signal sent while they are handled is counted
        // too.
        QSignalSpy settled(dialog, &RefinedHistoryDialog::picturesSettled);
        // The current version first, then each earlier one.
        QCOMPARE(dialog->blockCount(), 3);
        QCOMPARE(dialog->blockPicture(0).path, picture->file.path);
        QCOMPARE(dialog->blockTarget(0).path, history.historyList.at(0).path);
        QCOMPARE(dialog->blockChip(1)->text(), QStringLiteral("已选择"));
        QCOMPARE(dialog->blockChip(0)->text(), QStringLiteral("设为对比"));

        // Block 2 is entry 1 of the history. Choosing it changes the target of the other blocks
        // and turns the chip of block 1 back into an offer.
        QTest::mouseClick(dialog->blockChip(2), Qt::LeftButton);
        QCOMPARE(history.compareIndex.value(), 1);
        QCOMPARE(dialog->blockTarget(1).path, history.historyList.at(1).path);
        QCOMPARE(dialog->blockChip(2)->text(), QStringLiteral("已选择"));
        QCOMPARE(dialog->blockChip(1)->text(), QStringLiteral("设为对比"));
        // Choosing the current version sets the index to -1, and the earlier versions are then
        // compared with it.
        QTest::mouseClick(dialog->blockChip(0), Qt::LeftButton);
        QCOMPARE(history.compareIndex.value(), -1);
        QCOMPARE(dialog->blockTarget(2).path, picture->file.path);
        // wait() needs a signal that comes after the call. The size check accepts the one that
        // came during the clicks.
        QVERIFY(settled.wait(WorkMs) || settled.size() == 1);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    }

    void aReRefineStoresTheEditAndKeepsTheOldVersion()
    {
        putRefined(QStringLiteral("a.jpg"));
        putRefined(QStringLiteral("b.jpg"));
        // The platform shows a.jpg publicly and has it as the life photo.
        OrderPicturesEndpoint::OrderPictures& facts = m_world.pictures()->orders[PicturesWorld::OrderId];
        // One record names the picture by its bare file name and the next by its full drive path,
        // and the page has to match both to the same picture. They are set before the page opens,
        // because it reads them as it loads.
        facts.refined.push_back(OrderPicturesEndpoint::refinedRecord(1, QStringLiteral("a.jpg"), true, false));
        facts.refined.push_back(OrderPicturesEndpoint::refinedRecord(2, refined(true, "a.jpg"), false, true));
        ManageImagePage* page = openLoaded(true);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        RefinedPictureHistory& history = RefinedPictureHistory::of(*state);
        const auto picture = named(state, QStringLiteral("a.jpg"));
        QVERIFY(picture);
        // The platform's facts may arrive after the pictures. Without this wait the request could
        // start before the picture has anything to hand on to its new version.
        QTRY_VERIFY(!state->publicRefinedList.isEmpty() && state->lifePhoto);
        const QString edited
            = fixtures::write(m_dir.filePath(QStringLiteral("a_edit.jpg")), fixtures::picture(QSize(80, 60), "png"));
        // Set up before the call that starts the work, or an early finish would be missed.
        QSignalSpy finished(&history, &RefinedPictureHistory::requestFinished);
        history.handleEditedImage(page, edited, picture, QStringLiteral("a.jpg"));
        // Checked without a wait: the dialog is already up when the call returns, before the
        // upload has finished.
        QVERIFY(m_window->findChild<QWidget*>(QStringLiteral("syncDialog")));
        QVERIFY(finished.wait(WorkMs));
        QCOMPARE(finished.first().at(0).toBool(), true);

        // A picture is stored twice, so the new version, the history copy and the missing old file
        // are checked in both folders.
        for (bool compressed : { true, false }) {
            QVERIFY(exists(refined(compressed, QStringLiteral("a_edit.jpg"))));
            QVERIFY(exists(refined(compressed, QStringLiteral("a历史修改/a.jpg"))));
            QVERIFY(!exists(refined(compressed, QStringLiteral("a.jpg"))));
        }
        // The new version and b.jpg. The old a.jpg now lies in the history folder and is no longer
        // listed.
        QCOMPARE(state->refinedList.size(), 2);
        const auto edit = named(state, QStringLiteral("a_edit.jpg"));
        QVERIFY(edit);
        // The new version keeps what the platform says of the picture; the other one gets nothing of it.
        using Tag = ManageImagePageState::Tag;
        QCOMPARE(state->tagsOf(edit), QList<Tag>({ Tag { "对外展示", false }, Tag { "人生照片", true } }));
        QVERIFY(state->isShownPublicly(edit));
        QVERIFY(state->tagsOf(named(state, QStringLiteral("b.jpg"))).isEmpty());
        // The notice carries the name passed to handleEditedImage, that of the old version, and
        // not the stored a_edit.jpg.
        QCOMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>(
                { { "@KWDX#7", QStringLiteral("我想要重修这张图：a.jpg，要求已上传请及时查看。") } })));
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncDialog")));
    }

    void aFailedReRefineUploadMovesNothing()
    {
        putRefined(QStringLiteral("a.jpg"));
        ManageImagePage* page = openLoaded(true);
        QVERIFY(page);
        RefinedPictureHistory& history = RefinedPictureHistory::of(*page->state());
        const auto picture = named(page->state(), QStringLiteral("a.jpg"));
        const QString edited
            = fixtures::write(m_dir.filePath(QStringLiteral("a_edit.jpg")), fixtures::picture(QSize(80, 60), "png"));
        // Only the new version's name is given, so the fault hits this upload. Nothing may be
        // moved before the upload has succeeded, or the order would be left without a current
        // version.
        m_world.drive().failPart(0, QStringLiteral("a_edit"));
        QSignalSpy finished(&history, &RefinedPictureHistory::requestFinished);
        history.handleEditedImage(page, edited, picture, QStringLiteral("a.jpg"));
        QVERIFY(finished.wait(WorkMs));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(exists(refined(true, QStringLiteral("a.jpg"))));
        QVERIFY(exists(refined(false, QStringLiteral("a.jpg"))));
        // The same entry as before, not merely one of the same name: the failed request has not
        // replaced it.
        QCOMPARE(page->state()->refinedList.first(), picture);
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog")));
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncDialog")));
        QVERIFY(OrderChat::shared().notices().isEmpty());
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("syncFailedOk")), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog")));
    }

    // The new version is stored, then the old one's move into the history
    // fails: both stay shown as the drive holds them, the failure says so,
    // and the retry (the dialog's "重试", or the same entry on the old
    // version) makes only the move. An answer lost on the way is a move made.
    void aFailedHistoryMoveIsFinishedWithoutUploadingAgain_data()
    {
        QTest::addColumn<bool>("reRefine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("retry"); // "dialog" or "menu"
        // Each refused row is retried in one of the two ways, for the buyer's flow and for the
        // seller's.
        QTest::newRow("re-refine, refused, retried in the dialog") << true << "refused"
                                                                   << "dialog";
        QTest::newRow("re-refine, refused, asked again") << true << "refused"
                                                         << "menu";
        QTest::newRow("re-upload, refused, retried in the dialog") << false << "refused"
                                                                   << "dialog";
        QTest::newRow("re-upload, refused, asked again") << false << "refused"
                                                         << "menu";
        // A lost answer needs no retry, and the test returns before it would read the empty
        // column.
        QTest::newRow("re-refine, answer lost") << true << "lost"
                                                << "";
        QTest::newRow("re-upload, answer lost") << false << "lost"
                                                << "";
    }

    void aFailedHistoryMoveIsFinishedWithoutUploadingAgain()
    {
        QFETCH(bool, reRefine);
        QFETCH(QString, fault);
        QFETCH(QString, retry);
        putRefined(QStringLiteral("a.jpg"));
        putRefined(QStringLiteral("b.jpg"));
        ManageImagePage* page = openLoaded(reRefine);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        RefinedPictureHistory& history = RefinedPictureHistory::of(*state);
        const auto picture = named(state, QStringLiteral("a.jpg"));
        QVERIFY(picture);
        // The suffix tells the flows apart: "_edit" adds to the count of requests, "_reload" does
        // not.
        const QString newName = reRefine ? QStringLiteral("a_edit.jpg") : QStringLiteral("a_reload.jpg");
        const QString notice = reRefine ? QStringLiteral("我想要重修这张图：a.jpg，要求已上传请及时查看。")
                                        : QStringLiteral("我更新了1张精修图");
        const QString file = fixtures::write(m_dir.filePath(newName), fixtures::picture(QSize(90, 30), "png"));
        // Counts how often the file dialog is asked, to show that a retry does not make the seller
        // pick the file again.
        int picks = 0;
        scriptedFileDialog().on("pickFiles", [file, &picks](const QVariantList&) {
            ++picks;
            return ChannelReply::success(QStringList({ file }));
        });
        // Both faults touch only "filemanager", the call that moves files, so the upload itself
        // gets through. A refused call changes nothing on the drive; with a lost reply the move is
        // made but its answer does not come back.
        if (fault == "refused")
            m_world.drive().refuseMethod(QStringLiteral("filemanager"));
        else
            m_world.drive().loseRepliesOf(QStringLiteral("filemanager"));
        QSignalSpy finished(&history, &RefinedPictureHistory::requestFinished);
        bool done = false;
        // The buyer's flow returns at once and reports through the signal, while the seller's is a
        // task whose result tells the outcome. Both end up in done.
        if (reRefine) {
            history.handleEditedImage(page, file, picture, QStringLiteral("a.jpg"));
            QVERIFY(finished.wait(WorkMs));
            done = finished.first().at(0).toBool();
        } else {
            done = runTask(history.reloadRefinedImg(page, picture));
        }
        QCOMPARE(picks, reRefine ? 0 : 1);
        // Holds for either fault: the new version is stored in both folders before the move is
        // tried.
        QVERIFY(exists(refined(true, newName)) && exists(refined(false, newName)));
        // True only when both folders have lost the old file and both history folders have it, so
        // a move made halfway does not pass.
        const auto movedAway = [this] {
            for (bool compressed : { true, false }) {
                if (exists(refined(compressed, QStringLiteral("a.jpg")))
                    || !exists(refined(compressed, QStringLiteral("a历史修改/a.jpg"))))
                    return false;
            }
            return true;
        };
        // Names in the order of the list, because the tests below also check where the new version
        // stands.
        const auto shownNames = [state] {
            QStringList names;
            for (const auto& p : state->refinedList)
                names.append(p->file.fileName());
            return names;
        };
        // The move was made although its answer was lost, so the request counts as done: the new
        // version takes the old one's place, the notice goes out and no failure is shown.
        if (fault == "lost") {
            QVERIFY(done);
            QVERIFY(movedAway());
            QCOMPARE(shownNames(), (QStringList { newName, "b.jpg" }));
            QTRY_COMPARE(OrderChat::shared().notices(), (QList<QPair<QString, QString>>({ { "@KWDX#7", notice } })));
            QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog")));
            return;
        }
        QVERIFY(!done);
        QVERIFY(!toastTexts(m_window.get()).contains(RefinedPictureHistory::ReloadedText));
        // Both versions lie in the refined folders, and the page says so.
        QVERIFY(exists(refined(true, QStringLiteral("a.jpg"))));
        QCOMPARE(shownNames(), (QStringList { newName, "a.jpg", "b.jpg" }));
        // The list of what the drive holds has to agree with the shown one: new version, old
        // version and b.jpg.
        QCOMPARE(state->refinedDriveList.size(), 3);
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog")));
        const QList<QLabel*> labels
            = m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog"))->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
            [](const QLabel* l) { return l->text() == RefinedPictureHistory::HistoryMoveFailedText; }));
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncDialog")));
        // The other side is told only once the old version has been moved, so nothing has been
        // sent yet.
        QVERIFY(OrderChat::shared().notices().isEmpty());

        // The records are cleared before the retry, so that the counts below cover the retry alone
        // and not the first upload and the refused move.
        m_world.drive().refuseMethod(QString());
        m_world.drive().clearRecords();
        if (retry == "dialog") {
            QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("syncFailedRetry")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(movedAway(), WorkMs);
        } else {
            QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("syncFailedOk")), Qt::LeftButton);
            // Asking again on the old version finishes the pending move. No editor opens for the
            // buyer and no file dialog for the seller.
            if (reRefine)
                runTask(history.editAndUpdateRefinedImg(page, picture, 1));
            else
                QVERIFY(runTask(history.reloadRefinedImg(page, picture)));
            QVERIFY(movedAway());
            QVERIFY(!m_window->findChild<CustomImageEditor*>());
        }
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncFailedDialog")));
        QCOMPARE(picks, reRefine ? 0 : 1);
        // "precreate" is the call that begins an upload, so an empty list shows that no bytes were
        // sent again.
        QVERIFY(m_world.drive().acceptedWith(QStringLiteral("precreate")).isEmpty());
        // One accepted call moves the old file in both folders.
        QCOMPARE(m_world.drive().acceptedWith(QStringLiteral("filemanager")).size(), 1);
        QTRY_COMPARE(shownNames(), (QStringList { newName, "b.jpg" }));
        // Exactly one notice for the whole request, the failed try included.
        QTRY_COMPARE(OrderChat::shared().notices(), (QList<QPair<QString, QString>>({ { "@KWDX#7", notice } })));
        if (!reRefine)
            QVERIFY(toastTexts(m_window.get()).contains(RefinedPictureHistory::ReloadedText));
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("syncDialog")));
    }

    // The request made from the viewer (the editor, its question, the sync
    // dialog, the new version in the viewer): Escape still closes the viewer.
    void escapeClosesTheViewerAfterARequest()
    {
        // The viewer's pictures come through this store, so it is closed and opened afresh before
        // the viewer is used.
        HiveServe::closeForTest();
        QVERIFY(runTask(HiveServe(1024).init()));
        putRefined(QStringLiteral("a.jpg"));
        putRefined(QStringLiteral("b.jpg"));
        // This test needs the whole app in an active window of its own, so its lookups go through
        // the frame and not m_window. The frame takes ownership of the root and deletes it when
        // the test ends.
        QMainWindow frame;
        auto* root = new MyApp;
        frame.setCentralWidget(root);
        frame.resize(1000, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QApplication::setActiveWindow(&frame);
        ManageImagePage* page = picturespage::openLoaded(root->pageArea(), true);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        RefinedPictureHistory& history = RefinedPictureHistory::of(*state);
        QTRY_COMPARE(state->refinedTabList.size(), 2);
        // Tab 2 is the refined tab and 0 its first picture, hence the wait for the tab's list just
        // before.
        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(2, 0);
        QVERIFY(viewer);
        QSignalSpy finished(&history, &RefinedPictureHistory::requestFinished);
        // The result is not checked: the request goes on in the editor, and its end is told by
        // requestFinished.
        runTask(history.editAndUpdateRefinedImg(page, state->refinedTabList.first(), 0));
        QTRY_VERIFY_WITH_TIMEOUT(frame.findChild<CustomImageEditor*>(), WorkMs);
        CustomImageEditor* editor = frame.findChild<CustomImageEditor*>();
        // The height has a value only once the picture is laid out, and the editor is not used
        // before that.
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().imageDisplayHeight().has_value(), WorkMs);
        QTest::mouseClick(editor->findChild<QAbstractButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
        QTRY_VERIFY(frame.findChild<QPushButton*>(QStringLiteral("confirmButton")));
        QTest::mouseClick(frame.findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(finished.wait(WorkMs));
        QCOMPARE(finished.first().at(0).toBool(), true);
        QTRY_VERIFY(!frame.findChild<QWidget*>(QStringLiteral("syncDialog")));
        QTRY_VERIFY(!frame.findChild<CustomImageEditor*>());
        // The viewer must have outlived the editor and both dialogs, or the Escape below would
        // prove nothing.
        QVERIFY(viewer->isVisible());
        // Keys go where the focus is, or to the window when nothing has it.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &frame, Qt::Key_Escape);
        QTRY_VERIFY(!page->viewer());
        HiveServe::closeForTest();
    }

    // Marks in the editor opened for a request are the page's unsaved work,
    // which the router (and quitting) ask about before throwing it away.
    void theEditorsMarksAreThePagesUnsavedWork()
    {
        putRefined(QStringLiteral("a.jpg"));
        ManageImagePage* page = openLoaded(true);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        QVERIFY(!page->hasUnsavedWork());
        // Opening the editor is not yet unsaved work. The page answers no until a stroke is drawn,
        // which the two checks of hasUnsavedWork below tell apart.
        runTask(RefinedPictureHistory::of(*state).editAndUpdateRefinedImg(page, named(state, "a.jpg"), 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<CustomImageEditor*>(), WorkMs);
        CustomImageEditor* editor = m_window->findChild<CustomImageEditor*>();
        QTRY_VERIFY_WITH_TIMEOUT(editor->state().imageDisplayHeight().has_value(), WorkMs);
        QVERIFY(!page->hasUnsavedWork());
        // The tool is chosen first, so that the drag over the picture draws a mark.
        QTest::mouseClick(editor->toolButton(OperateType::brush), Qt::LeftButton);
        editortest::stroke(editor->pictureArea(), editortest::line(QPoint(100, 100), QPoint(300, 120), 6));
        QVERIFY(page->hasUnsavedWork());
    }

    void aRequestOpensTheEditorOnlyWithAnOriginal()
    {
        putRefined(QStringLiteral("a.jpg"));
        putRefined(QStringLiteral("lone.jpg"), false);
        ManageImagePage* page = openLoaded(true);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        RefinedPictureHistory& history = RefinedPictureHistory::of(*state);
        // lone.jpg exists only in the compressed folder. The request needs the original to edit,
        // so it ends with a toast and no editor.
        runTask(history.editAndUpdateRefinedImg(page, named(state, QStringLiteral("lone.jpg")), 0));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("原图缺失，请重试")));
        QVERIFY(!m_window->findChild<CustomImageEditor*>());

        runTask(history.editAndUpdateRefinedImg(page, named(state, QStringLiteral("a.jpg")), 0));
        QTRY_VERIFY(m_window->findChild<CustomImageEditor*>());
        // The page goes: the editor goes with it and nothing is stored.
        delete page;
        QTRY_VERIFY(!m_window->findChild<CustomImageEditor*>());
        QVERIFY(!exists(refined(true, QStringLiteral("a_edit.jpg"))));
    }

    void aReUploadReplacesWithTheFirstPickedFile()
    {
        // An already edited picture shows how names add up: "_reload" goes after the whole stem
        // and gives a_edit_reload.jpg, while the history folder is still named after "a". The old
        // extension stays, though the picked file is a PNG.
        putRefined(QStringLiteral("a_edit.jpg"));
        ManageImagePage* page = openLoaded(false);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        const QString first
            = fixtures::write(m_dir.filePath(QStringLiteral("new.png")), fixtures::picture(QSize(90, 30), "png"));
        const QString second
            = fixtures::write(m_dir.filePath(QStringLiteral("other.jpg")), fixtures::picture(QSize(20, 20), "jpeg"));
        ScriptedPlugin& dialog = scriptedFileDialog();
        // Three files are returned where one is wanted; those after the first must be ignored.
        dialog.on("pickFiles", [first, second](const QVariantList&) {
            return ChannelReply::success(QStringList({ first, second, second }));
        });
        const auto picture = named(state, QStringLiteral("a_edit.jpg"));
        QVERIFY(runTask(RefinedPictureHistory::of(*state).reloadRefinedImg(page, picture)));
        for (bool compressed : { true, false }) {
            QVERIFY(exists(refined(compressed, QStringLiteral("a_edit_reload.jpg"))));
            QVERIFY(exists(refined(compressed, QStringLiteral("a历史修改/a_edit.jpg"))));
            QVERIFY(!exists(refined(compressed, QStringLiteral("a_edit.jpg"))));
        }
        QVERIFY(!exists(refined(true, QStringLiteral("other.jpg"))));
        // The originals folder gets the picked file byte for byte.
        QCOMPARE(
            m_world.drive().node(m_world.driveToken(), refined(false, QStringLiteral("a_edit_reload.jpg")))->content,
            fileBytes(first));
        QCOMPARE(state->refinedList.first()->file.fileName(), QStringLiteral("a_edit_reload.jpg"));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("重新上传成功")));
        // Not through the transfer list: no toast leads there.
        QVERIFY(!toastTexts(m_window.get()).contains(QStringLiteral("已添加至上传列表")));
        QTRY_COMPARE(OrderChat::shared().notices(),
            (QList<QPair<QString, QString>>({ { "@KWDX#7", QStringLiteral("我更新了1张精修图") } })));
    }

    // The viewer open on a refined picture shows its new version once it has
    // taken the old one's place.
    void theViewerShowsTheNewVersion()
    {
        // The viewer's pictures come through the picture cache, in the run's own documents folder.
        HiveServe::closeForTest();
        QVERIFY(runTask(HiveServe(1024).init()));
        putRefined(QStringLiteral("a.jpg"));
        ManageImagePage* page = openLoaded(false);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        QTRY_COMPARE(state->refinedTabList.size(), 1);
        kolvane::views::FullScreenGallery* viewer = page->showFullScreenPic(2, 0);
        QVERIFY(viewer);
        kolvane::views::ZoomableGallery* gallery = viewer->gallery();
        // The viewer loads its pages on its own time. The old picture must be on show first, or
        // the later change of size could be a first load and not a replacement.
        QTRY_COMPARE_WITH_TIMEOUT(gallery->pageState(0), kolvane::views::ZoomableGallery::PageState::Shown, WorkMs);
        QCOMPARE(gallery->pictureSize(0), QSize(80, 60));

        // 90 × 30 against the old 80 × 60, so the size alone tells which version is shown.
        const QString fresh
            = fixtures::write(m_dir.filePath(QStringLiteral("fresh.png")), fixtures::picture(QSize(90, 30), "png"));
        scriptedFileDialog().on(
            "pickFiles", [fresh](const QVariantList&) { return ChannelReply::success(QStringList({ fresh })); });
        QVERIFY(runTask(RefinedPictureHistory::of(*state).reloadRefinedImg(page, state->refinedTabList.first())));
        // Read from the gallery that was opened before the upload, at the same index: the viewer
        // is neither closed nor reopened.
        QTRY_COMPARE_WITH_TIMEOUT(gallery->pictureSize(0), QSize(90, 30), WorkMs);
        QCOMPARE(gallery->pageState(0), kolvane::views::ZoomableGallery::PageState::Shown);
        viewer->close();
        HiveServe::closeForTest();
    }

    void aReUploadOfBytesThatAreNoPictureSendsNothing()
    {
        putRefined(QStringLiteral("a.jpg"));
        ManageImagePage* page = openLoaded(false);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        // 4096 equal bytes under a .jpg name: the file is judged by its content and not by its
        // extension.
        const QString noise = fixtures::write(m_dir.filePath(QStringLiteral("noise.jpg")), QByteArray(4096, '\x5a'));
        scriptedFileDialog().on(
            "pickFiles", [noise](const QVariantList&) { return ChannelReply::success(QStringList({ noise })); });
        const auto picture = named(state, QStringLiteral("a.jpg"));
        QVERIFY(!runTask(RefinedPictureHistory::of(*state).reloadRefinedImg(page, picture)));
        QVERIFY(toastTexts(m_window.get()).contains(ImageUploader::NotAPictureText));
        // The refusal comes before anything is sent, so neither folder has changed.
        for (bool compressed : { true, false }) {
            QVERIFY(exists(refined(compressed, QStringLiteral("a.jpg"))));
            QVERIFY(!exists(refined(compressed, QStringLiteral("a_reload.jpg"))));
        }
        QCOMPARE(state->refinedList.first(), picture);
    }

    void aFailedReUploadLeavesTheOldVersionInPlace()
    {
        putRefined(QStringLiteral("a.jpg"));
        ManageImagePage* page = openLoaded(false);
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        const QString file
            = fixtures::write(m_dir.filePath(QStringLiteral("new.jpg")), fixtures::picture(QSize(90, 30), "jpeg"));
        scriptedFileDialog().on(
            "pickFiles", [file](const QVariantList&) { return ChannelReply::success(QStringList({ file })); });
        // Matches the name the new version will get, a_reload.jpg, and not that of the picked
        // file.
        m_world.drive().failPart(0, QStringLiteral("a_reload"));
        const auto picture = named(state, QStringLiteral("a.jpg"));
        QVERIFY(!runTask(RefinedPictureHistory::of(*state).reloadRefinedImg(page, picture)));
        for (bool compressed : { true, false })
            QVERIFY(exists(refined(compressed, QStringLiteral("a.jpg"))));
        QCOMPARE(state->refinedList.first(), picture);
        // A failed upload of the seller's is told by a plain alert, unlike the buyer's, which
        // opens the dialog with a retry.
        QTRY_VERIFY(m_window->findChild<SimpleAlert*>());
        QCOMPARE(m_window->findChild<SimpleAlert*>()->message(), QStringLiteral("上传失败，请检查网络连接"));
        QVERIFY(OrderChat::shared().notices().isEmpty());

        // Nothing picked: nothing shown, nothing done.
        scriptedFileDialog().on("pickFiles", [](const QVariantList&) { return ChannelReply::success(QStringList()); });
        // An empty choice also gives false, so the result alone does not tell a cancelled pick
        // from a failed upload.
        QVERIFY(!runTask(RefinedPictureHistory::of(*state).reloadRefinedImg(page, picture)));
    }
};

// Makes the class known to the suite. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same unit.
KOLVANE_TEST_CLASS(TestRefinedHistory)
#include "test_refined_history.moc"
