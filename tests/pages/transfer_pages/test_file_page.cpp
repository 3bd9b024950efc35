/*
 * Drives a FilePage through its captions, its sort and add menus and a whole upload, from the
 * picked path to the record sent to the platform. One fixture serves the whole class: initTestCase
 * puts doubles in place of the platform, the object store and the file dialog, and init empties
 * them and the process-wide singletons before each test. An upload test scripts the replies it
 * wants first, runs page.upload() to its end, and then reads the toasts, the queue in
 * TransfersProvider and the requests the platform took. The menu tests need no replies, but those
 * that press a button or read pixels need the page on screen.
 */
#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "ScreenColours.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "main/MyApp.h"
#include "pages/file/FilePage.h"
#include "pages/transferList/TransferTaskModel.h"
#include "provider/TransfersProvider.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/order/OrderImageRecordServe.h"
#include "services/transfer/ConstantTransferList.h"
#include "services/upload/OSSUploadService.h"
#include "router/Router.h"
#include "widgets/overlay/Toast.h"

#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

using Json = nlohmann::ordered_json;
using kolvane::channels::ChannelReply;

namespace {
// Lists the entries in menu order, so a comparison fixes their grouping as well as their wording.
QStringList menuTexts(QMenu* menu, bool checkedOnly = false)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        // A plain separator is not checkable, so checkedOnly drops it too and the list of checked
        // entries holds no "-".
        if (checkedOnly && !action->isChecked())
            continue;
        // A separator with a text of its own, such as a section title, is listed under that text;
        // the dash is for bare lines.
        out.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
    }
    return out;
}

// Gives the first entry with exactly this text, or null when there is none. Callers that trigger
// the result at once rely on the text being in the menu.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A dismissed toast can still be in the widget tree, so the flag decides what counts as shown, not
// mere existence.
QList<Toast*> toastsOn(QWidget* host)
{
    QList<Toast*> shown;
    for (Toast* toast : host->findChildren<Toast*>()) {
        if (!toast->isDismissed())
            shown.append(toast);
    }
    return shown;
}
} // namespace

// The file page: its captions and menus, and its upload against the doubles.
class TestFilePage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // Lent to the plugin host by pointer, as m_dialog is. Members are destroyed in reverse order,
    // which would leave m_host for last, so cleanupTestCase resets it while both still exist.
    MemoryPreferences m_preferences;
    // init clears the recorded calls but not the scripted answers, so each test that uploads sets
    // its own "pickFiles" answer first.
    ScriptedPlugin m_dialog;
    PlatformDouble m_platform { QStringLiteral("salt-file-page") };
    ObjectStoreDouble m_store;
    // Lives as long as the fixture, so a picked file can still be read after the page that picked
    // it has gone.
    QTemporaryDir m_dir;

    // Uploads a small picture of this name from a file page on screen; the
    // texts of the toasts the page shows after.
    QStringList uploadFromShownPage(const QString& name)
    {
        const QString path = fixtures::write(m_dir.filePath(name), fixtures::picture(QSize(40, 30), "png"));
        // The path is captured by value because the handler stays in m_dialog after this function
        // has returned.
        m_dialog.on("pickFiles", [path](const QVariantList&) { return ChannelReply::success(QStringList { path }); });
        FilePage page;
        page.resize(900, 600);
        page.show();
        // QVERIFY returns without a value and cannot be used in a function that returns a list, so
        // a page that never appears is reported as a marker among the texts.
        if (!QTest::qWaitForWindowExposed(&page))
            return { QStringLiteral("<not shown>") };
        // Runs the upload to its end, so the toasts read below are those left after success or
        // failure, not those of the way there.
        runTask(page.upload());
        QStringList texts;
        // The toasts are found under the page and go with it, so their texts are copied out before
        // it leaves scope.
        for (Toast* toast : toastsOn(&page))
            texts.append(toast->text());
        return texts;
    }

private Q_SLOTS:
    // Runs once for the class. The file dialog is replaced last because it is a plugin of the host
    // made just before.
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-file-page"));
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
    }

    // Runs before each test and each data row. The order counts: singletons and doubles are
    // emptied first, and what a test needs to start from, the user, the credentials and the token,
    // is put in afterwards.
    void init()
    {
        TransfersProvider::instance().resetForTest();
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        OSSUploadService::resetForTest();
        m_platform.clearRecords();
        m_store.clear();
        // Puts the good credentials answer back after a test that replaced it, as
        // aFailedUploadSaysSoAndRecordsNothing does.
        m_store.serveCredentials(m_platform);
        m_dialog.calls.clear();
        // Saving the token is a task of its own, so it is run to its end before the test begins.
        runTask(TokenService::setData(QStringLiteral("tok-file-page")));
    }

    // The queue and the token are cleared while the plugin host still stands; the host goes last,
    // but before the members it points to.
    void cleanupTestCase()
    {
        TransfersProvider::instance().resetForTest();
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void thePageOpensEmptyByModificationTimeDescending()
    {
        FilePage page;
        QVERIFY(!page.isGrid());
        QCOMPARE(page.path(), QString());
        QCOMPARE(page.sortButton()->text(), QStringLiteral("按照修改时间降序"));
        QCOMPARE(page.findChild<QLabel*>("fileCount")->text(), QStringLiteral("共10项"));
        QCOMPARE(menuTexts(page.sortMenu()), (QStringList { "资源名称", "修改时间", "文档大小", "-", "升序", "降序" }));
        // One key and one order are checked, one on each side of the separator. Together they must
        // say what the sort button says.
        QCOMPARE(menuTexts(page.sortMenu(), true), (QStringList { "修改时间", "降序" }));
        // 添加文件 and 添加到相博 are headings, listed like the entries below them;
        // theAddMenuShowsItsCaptionsAndTheButtonItsPlus checks that they cannot be chosen.
        QCOMPARE(menuTexts(page.addMenu()),
            (QStringList { "添加文件", "上传文件", "添加到相博", "上传照片视频", "照片文件夹" }));
        page.findChild<QToolButton*>("fileViewToggle")->click();
        QVERIFY(page.isGrid());
    }

    void theSortCaptionNamesKeyAndOrder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("caption");
        QTest::newRow("title asc") << "title"
                                   << "asc"
                                   << "按照名称升序";
        QTest::newRow("time asc") << "modifyTime"
                                  << "asc"
                                  << "按照修改时间升序";
        QTest::newRow("size asc") << "size"
                                  << "asc"
                                  << "按照文档大小升序";
        QTest::newRow("title desc") << "title"
                                    << "desc"
                                    << "按照名称降序";
        QTest::newRow("time desc") << "modifyTime"
                                   << "desc"
                                   << "按照修改时间降序";
        // Unknown values fall back separately: "x" reads as 文档大小 and "y" as 降序. A sort key without
        // a case of its own would therefore be captioned as size.
        QTest::newRow("other key, other order") << "x"
                                                << "y"
                                                << "按照文档大小降序";
    }

    void theSortCaptionNamesKeyAndOrder()
    {
        QFETCH(QString, key);
        QFETCH(QString, order);
        QFETCH(QString, caption);
        QCOMPARE(FilePage::getOrderText(key, order), caption);
    }

    // Makes two choices in a row on one page, to show that key and order are kept apart and that
    // the caption follows without waiting for the event loop.
    void choosingInTheSortMenuChangesTheCaptionAtOnce()
    {
        FilePage page;
        // Changes the order alone; the key stays at 修改时间, where the page opened.
        actionNamed(page.sortMenu(), QStringLiteral("升序"))->trigger();
        QCOMPARE(page.sortButton()->text(), QStringLiteral("按照修改时间升序"));
        // Changes the key alone; the 升序 chosen before must survive it.
        actionNamed(page.sortMenu(), QStringLiteral("资源名称"))->trigger();
        QCOMPARE(page.sortButton()->text(), QStringLiteral("按照名称升序"));
        // The former key and order have lost their checks, so each half of the menu keeps exactly
        // one choice.
        QCOMPARE(menuTexts(page.sortMenu(), true), (QStringList { "资源名称", "升序" }));
    }

    void onlyThePrimaryButtonOpensTheAddMenu()
    {
        FilePage page;
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The menu answers to the press, not to a full click. The wrong button goes first, while
        // the menu is still closed, and is released before the left one is pressed.
        QTest::mousePress(page.addButton(), Qt::RightButton);
        QVERIFY(!page.addMenu()->isVisible());
        QTest::mouseRelease(page.addButton(), Qt::RightButton);
        QTest::mousePress(page.addButton(), Qt::LeftButton);
        QTRY_VERIFY(page.addMenu()->isVisible());
        // An open popup holds the mouse and keyboard, so it is closed before the page goes out of
        // scope.
        page.addMenu()->close();
    }

    void theAddMenuShowsItsCaptionsAndTheButtonItsPlus()
    {
        // The page sits in an application window with a fixed light appearance, because the pixel
        // checks below need one known look.
        MyApp root(nullptr, AppTheme::Appearance::Light);
        root.resize(1000, 600);
        auto* page = new FilePage(&root);
        page->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        // A blue button with a white plus, not a text sign.
        QToolButton* add = page->addButton();
        QVERIFY(add->text().isEmpty());
        const QImage button = add->grab().toImage();
        const QRect inner = QRect(QPoint(0, 0), button.size() / button.devicePixelRatio()).adjusted(3, 3, -3, -3);
        // The rectangle was drawn in by three pixels on each side, which keeps this corner sample
        // off the button's edge.
        const QColor ground = button.pixelColor(inner.topLeft());
        // Asks for a clear lead of blue over red instead of one exact shade: with red at 50, blue
        // passes at 111 and fails at 110.
        QVERIFY2(ground.blue() > ground.red() + 60, qPrintable(ground.name()));
        const QColor centre = button.pixelColor(inner.center());
        // The weakest of the three channels must exceed 230, so a tint such as 255, 255, 200 does
        // not pass for white. The centre is where the strokes of the plus cross.
        QVERIFY2(qMin(centre.red(), qMin(centre.green(), centre.blue())) > 230, qPrintable(centre.name()));

        QTest::mousePress(add, Qt::LeftButton);
        QMenu* menu = page->addMenu();
        QTRY_VERIFY(menu->isVisible());
        const QImage shot = menu->grab().toImage();
        // The reference for "no ink" is read near the menu's left edge, level with the second
        // entry, 上传文件, and left of its text.
        const QColor menuGround = shot.pixelColor(2, menu->actionGeometry(menu->actions().at(1)).center().y());
        for (QAction* action : menu->actions()) {
            const QString text = action->text();
            if (text != QStringLiteral("添加文件") && text != QStringLiteral("添加到相博"))
                continue;
            auto* caption = qobject_cast<QWidgetAction*>(action);
            // The cast gives null for an ordinary action, so the pointer is tested before it is
            // used. A heading is disabled so that it cannot be chosen.
            QVERIFY2(caption && !caption->isEnabled(), qPrintable(text));
            const QRect box = menu->actionGeometry(action);
            QCOMPARE(box.height(), 44);
            // Written, not a bare line: ink on many rows of the caption's box.
            QSet<int> inkRows;
            // QRect's bottom and right are the last row and column inside it, hence <=: a box of
            // height 44 from 0 ends at 43. The set counts a row once, however many of its pixels
            // differ.
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (shot.pixelColor(x, y) != menuGround)
                        inkRows.insert(y);
            QVERIFY2(inkRows.size() >= 8, qPrintable(text + QStringLiteral(": ") + QString::number(inkRows.size())));
        }
        menu->close();
    }

    // The add button stands at the window's right edge: its menu opens under
    // it, right-aligned to it, inside the window. The window is placed so
    // that the screen reaches past its right edge, as on a desktop.
    void theMenusOpenInsideTheWindow()
    {
        MyApp root(nullptr, AppTheme::Appearance::Light);
        // The window covers the columns -300 to 699, so a menu held back by the screen's edge
        // alone could still stick out of the window.
        root.setGeometry(-300, 0, 1000, 600);
        auto* page = new FilePage(&root);
        page->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QRect window(root.mapToGlobal(QPoint(0, 0)), root.size());
        // A condition for the test, not a result: if the screen ended at the window's edge,
        // staying inside one could not be told from staying inside the other.
        QVERIFY(root.screen()->geometry().right() > window.right());

        QToolButton* add = page->addButton();
        const QRect button(add->mapToGlobal(QPoint(0, 0)), add->size());
        QTest::mousePress(add, Qt::LeftButton, {}, QPoint(add->width() / 2, add->height() / 2));
        QMenu* menu = page->addMenu();
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(window.contains(menu->geometry()),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(menu->x()).arg(menu->y()).arg(menu->width()).arg(menu->height())));
        QCOMPARE(menu->geometry().right(), button.right());
        // bottom() is the last row inside the button, so the row below it is the first one free: a
        // button from 10 with height 32 ends at 41, and the menu starts at 42.
        QCOMPARE(menu->y(), button.bottom() + 1);
        menu->close();

        // The sort menu opens at the pointer, moved only as far as the window asks.
        QToolButton* sort = page->sortButton();
        // Near the right end of the button the menu has the least room beside the pointer. It may
        // shift sideways to fit, but its top must stay level with the pointer.
        const QPoint pointer(sort->width() - 2, sort->height() / 2);
        QTest::mousePress(sort, Qt::LeftButton, {}, pointer);
        QTRY_VERIFY(page->sortMenu()->isVisible());
        QVERIFY(window.contains(page->sortMenu()->geometry()));
        QCOMPARE(page->sortMenu()->y(), sort->mapToGlobal(pointer).y());
        page->sortMenu()->close();
    }

    // The page starts at the root, so opening "a" gives a path of one segment. Back at the root
    // the path is empty and has no segments, not a single empty one.
    void aSegmentOfTheBreadcrumbCutsThePathThere()
    {
        FilePage page;
        page.openSegment(QStringLiteral("a"));
        QCOMPARE(page.path(), QStringLiteral("a"));
        QCOMPARE(page.pathSegments(), (QStringList { "a" }));
        page.openRoot();
        QCOMPARE(page.path(), QString());
        QVERIFY(page.pathSegments().isEmpty());
    }

    void anUploadGoesThroughTheQueueAndIsRecorded()
    {
        // The answer to the record has to be scripted before the upload starts. Code 0 accepts;
        // the failure tests use 1 to refuse.
        m_platform.reply("POST", OrderImageRecordServe::Path, PlatformDouble::envelope(0, 321));
        // 2047 bytes of text: no picture, recorded as 1 KiB and 0 × 0.
        const QString path = fixtures::write(m_dir.filePath("notes.txt"), QByteArray(2047, 'k'));
        m_dialog.on("pickFiles", [path](const QVariantList&) { return ChannelReply::success(QStringList { path }); });
        FilePage page;
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        runTask(page.upload());

        QCOMPARE(m_dialog.calls.size(), 1);
        QCOMPARE(m_dialog.calls.first().arguments.value(2).toBool(), false);
        const QList<Toast*> toasts = toastsOn(&page);
        QVERIFY(!toasts.isEmpty());
        QCOMPARE(toasts.first()->text(), FilePage::AddedText);
        QCOMPARE(toasts.first()->actionText(), QStringLiteral("点击查看"));

        QCOMPARE(TransfersProvider::instance().tasks().size(), 1);
        const TransfersProvider::Task task = TransfersProvider::instance().tasks().first();
        // The status is a qint64 and QCOMPARE wants the same type on both sides, hence the cast of
        // the enumerator.
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        // Done before the user looks: the link opens the group that holds it.
        QWidget routed;
        router().attach(&routed);
        // Starts on another route, so that the location checked below can only come from the link.
        router().go(QStringLiteral("photo"));
        toasts.first()->triggerAction();
        QCOMPARE(router().location(), QStringLiteral("/transferList?status=3"));
        // Reset while the widget the router was attached to is still alive.
        router().resetForTest();
        QCOMPARE(task->title, QStringLiteral("notes.txt"));
        QVERIFY(task->isUpload);
        QVERIFY(task->modifyTime);
        // One upload makes two puts, also for a file that is no picture. The resume test relies on
        // this number to see that the file was not sent again.
        QCOMPARE(m_store.acceptedPuts().size(), 2);

        const QList<RecordedRequest> records = m_platform.acceptedTo(OrderImageRecordServe::Path);
        QCOMPARE(records.size(), 1);
        const Json body = Json::parse(records.first().body.toStdString());
        QStringList keys;
        // The ordered JSON type keeps the fields as they stood in the request, so the comparison
        // below fixes their order too; the default type would sort them by name.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys,
            (QStringList { "order_id", "url", "compressed_img_url", "size", "width", "height", "local_path",
                "upload_platform", "count", "name" }));
        QCOMPARE(body["order_id"].get<int>(), 0);
        // 2047 / 1024 is just under 2 and is cut to 1, not rounded up.
        QCOMPARE(body["size"].get<int>(), 1);
        QCOMPARE(body["width"].get<int>(), 0);
        QCOMPARE(body["height"].get<int>(), 0);
        QCOMPARE(body["upload_platform"].get<int>(), 2);
        QCOMPARE(body["count"].get<int>(), 1);
        QCOMPARE(QString::fromStdString(body["local_path"].get<std::string>()), path);
        QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QStringLiteral("notes.txt"));
        QVERIFY(!body["url"].get<std::string>().empty());
    }

    // Width and height differ, so a swap of the two would show. The page is never put on screen:
    // an upload does not need it to be visible.
    void aPictureIsRecordedWithItsSize()
    {
        m_platform.reply("POST", OrderImageRecordServe::Path, PlatformDouble::envelope(0, 322));
        const QString path = fixtures::write(m_dir.filePath("p.png"), fixtures::picture(QSize(120, 80), "png"));
        m_dialog.on("pickFiles", [path](const QVariantList&) { return ChannelReply::success(QStringList { path }); });
        FilePage page;
        runTask(page.upload());
        const QList<RecordedRequest> records = m_platform.acceptedTo(OrderImageRecordServe::Path);
        QCOMPARE(records.size(), 1);
        const Json body = Json::parse(records.first().body.toStdString());
        QCOMPARE(body["width"].get<int>(), 120);
        QCOMPARE(body["height"].get<int>(), 80);
    }

    void aFailedUploadSaysSoAndRecordsNothing()
    {
        // Replaces the good answer from init with a refusal, so the upload fails for want of
        // credentials and there is nothing to record.
        m_platform.reply("GET", ObjectStoreDouble::CredentialsPath, PlatformDouble::envelope(1, nullptr, "稍后再试"));
        const QStringList texts = uploadFromShownPage(QStringLiteral("f.png"));
        QCOMPARE(TransfersProvider::instance().tasks().first()->status, qint64(TransfersModel::Failed));
        QVERIFY(m_platform.acceptedTo(OrderImageRecordServe::Path).isEmpty());
        QVERIFY2(texts.contains(FilePage::FailedText), qPrintable(texts.join(',')));
        // The notice of the addition is not left to outlive the failure.
        QVERIFY2(!texts.contains(FilePage::AddedText), qPrintable(texts.join(',')));
    }

    void aRecordNotMadeWaitsAndItsResumeSendsOnlyTheRecord_data()
    {
        // True: the platform takes the record but its answer never arrives. False: it answers with
        // a refusal. The client must treat both alike.
        QTest::addColumn<bool>("lost");
        // True: the queue is emptied and rebuilt from the stored list before the resume.
        QTest::addColumn<bool>("restart");
        QTest::newRow("reply lost") << true << false;
        QTest::newRow("refused") << false << false;
        QTest::newRow("reply lost, resumed after a restart") << true << true;
        QTest::newRow("refused, resumed after a restart") << false << true;
    }

    // The file reached the store and its record got no answer or was refused:
    // the row does not call it uploaded, and its resume records it without
    // sending the file again, also once the client has started again.
    void aRecordNotMadeWaitsAndItsResumeSendsOnlyTheRecord()
    {
        QFETCH(bool, lost);
        QFETCH(bool, restart);
        if (lost) {
            m_platform.reply("POST", OrderImageRecordServe::Path, PlatformDouble::envelope(0, 323));
            // The scripted answer is a success that gets dropped on the way, so the platform may
            // hold a record the client knows nothing of.
            m_platform.server().loseRepliesTo({ OrderImageRecordServe::Path });
        } else {
            m_platform.reply("POST", OrderImageRecordServe::Path, PlatformDouble::envelope(1, nullptr, "稍后再试"));
        }
        const QStringList texts = uploadFromShownPage(QStringLiteral("r.png"));
        // Lets replies through again; otherwise the record sent by the resume would be lost as
        // well. The page has gone by now, so the resume has to work from the task alone.
        m_platform.server().loseRepliesTo({});

        TransfersProvider& queue = TransfersProvider::instance();
        QCOMPARE(queue.tasks().size(), 1);
        TransfersProvider::Task task = queue.tasks().first();
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QCOMPARE(TransferTaskModel::statusText(*task), TransfersProvider::UploadedUnrecordedText);
        QVERIFY(queue.canResume(*task));
        QVERIFY2(texts.contains(TransfersProvider::UploadedUnrecordedText), qPrintable(texts.join(',')));
        QVERIFY2(!texts.contains(FilePage::FailedText), qPrintable(texts.join(',')));
        QCOMPARE(m_store.acceptedPuts().size(), 2);
        const QList<RecordedRequest> first = m_platform.acceptedTo(OrderImageRecordServe::Path);
        // A refused record counts here too, as the request did reach the platform. Both cases
        // therefore start from one request and must end with two.
        QCOMPARE(first.size(), 1);
        if (restart) {
            // The client quits and starts again: the queue is what the stored list holds.
            runTask(queue.flush());
            // Read after the flush has finished, so the failed task is in it, and before the reset
            // empties the queue.
            const std::optional<QList<TransfersModel>> stored = ConstantTransferList::getData();
            QVERIFY(stored);
            queue.resetForTest();
            queue.setFileList(*stored);
            QCOMPARE(queue.tasks().size(), 1);
            // The rebuilt queue has a task object of its own; the earlier pointer would not show
            // what the resume does.
            task = queue.tasks().first();
            QCOMPARE(task->status, qint64(TransfersModel::Failed));
            QCOMPARE(TransferTaskModel::statusText(*task), TransfersProvider::UploadedUnrecordedText);
            QVERIFY(queue.canResume(*task));
        }

        m_platform.reply("POST", OrderImageRecordServe::Path, PlatformDouble::envelope(0, 324));
        queue.resumeTaskById(task->id);
        // The record is what the resume waits for, not only the file.
        QVERIFY(queue.isTransferring());
        QTRY_VERIFY(!queue.isTransferring());
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        QCOMPARE(TransferTaskModel::statusText(*task), QStringLiteral("已上传"));
        // Only the record went again, with the addresses of the file stored the first time.
        QCOMPARE(m_store.acceptedPuts().size(), 2);
        const QList<RecordedRequest> records = m_platform.acceptedTo(OrderImageRecordServe::Path);
        QCOMPARE(records.size(), 2);
        // The list was taken before the resume, so its one entry is the request that got no good
        // answer.
        const std::string url = Json::parse(first.first().body.toStdString())["url"].get<std::string>();
        QVERIFY(!url.empty());
        QCOMPARE(Json::parse(records.last().body.toStdString())["url"].get<std::string>(), url);
    }

    // A cancelled dialog answers with success and an empty list, not with a failure. No task may
    // come of it, not even a failed one.
    void aCancelledDialogUploadsNothing()
    {
        m_dialog.on("pickFiles", [](const QVariantList&) { return ChannelReply::success(QStringList()); });
        FilePage page;
        runTask(page.upload());
        QVERIFY(TransfersProvider::instance().tasks().isEmpty());
        QVERIFY(m_store.acceptedPuts().isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestFilePage)
#include "test_file_page.moc"
