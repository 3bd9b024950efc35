/*
 * Drives the sheet that edits one shot of a script, from opening it over picture changes and
 * uploads to the save, and its closing with or without edits. Results are compared in up to four
 * places: the sheet's working strip, the body of the save request, the shots the page holds and
 * those the simulated server has stored. The strip changes at once, while the page's shots follow
 * only after a save is known to have worked, and many tests rest on that difference. Stored shots,
 * picked files and server failures must be set up before the click that uses them. The world is
 * shared and is reset before and finished after each test.
 */
#include "AppLook.h"
#include "LeaveQuestion.h"
#include "ScriptPageFixture.h"
#include "SuiteMain.h"
#include "main/AppTheme.h"
#include "main/MyApp.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/editScriptPage/BottomSheetFrame.h"
#include "pages/editScriptPage/EditScriptPage.h"
#include "pages/editScriptPage/ScriptShotCard.h"
#include "pages/editScriptPage/ShotEditSheet.h"
#include "pages/navigation/NavigationPage.h"
#include "platform/views/ReorderableGrid.h"
#include "router/Router.h"
#include "services/upload/ImageUploader.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/upload/UploadProgressOverlay.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Json = nlohmann::ordered_json;

namespace {
// A saving test ends once the page has the save's answer: a save still on
// its way would run on into the next test, or past the program's end.
const QString SavedText = QStringLiteral("保存成功");

// Looks at the newest save request only. Without one the result is null and has no fields to read,
// so callers first wait until the request count is 1.
Json lastSaved()
{
    const QList<RecordedRequest> sent = world().requests(ScriptEndpoints::Save);
    return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString())["order_script_data"];
}

// Keeps the list's own order and ignores the sort numbers; sortsOf checks those on their own. A
// list can thus be in the right order with wrong numbers, or the reverse, and either shows.
QStringList urlsOf(const Json& list)
{
    QStringList urls;
    for (const Json& picture : list)
        urls << QString::fromStdString(picture["image_url"].get<std::string>());
    return urls;
}

QList<qint64> sortsOf(const Json& list)
{
    QList<qint64> sorts;
    for (const Json& picture : list)
        sorts << picture["sort"].get<qint64>();
    return sorts;
}

// The two lists run in parallel: each url needs a sort at the same index. The sorts may contradict
// the order of the urls, which is how a test stores a list in disorder.
Json pictures(const QStringList& urls, const QList<qint64>& sorts)
{
    Json list = Json::array();
    for (qsizetype i = 0; i < urls.size(); ++i) {
        Json p = Json::object();
        p["image_url"] = urls.at(i).toStdString();
        p["sort"] = sorts.at(i);
        list.push_back(p);
    }
    return list;
}

// The mean lightness of an area of the window as it is drawn now.
double lightnessOf(QWidget* window, const QRect& area)
{
    // The loops run over the image's size and not the area's, as on a scaled display the grab has
    // more pixels than the area has units. The area must not be empty, or the mean would divide by
    // zero.
    const QImage shot = window->grab(area).toImage();
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += QColor(shot.pixel(x, y)).lightnessF();
    return sum / double(shot.width() * shot.height());
}

// The second part of an entry is the path of the downloaded file and stays empty until the
// download is there. The count is compared first, so a strip that isn't filled yet doesn't pass.
bool allDownloaded(EditScriptPage* page, int expected)
{
    const auto strip = page->referenceStrip();
    if (strip.size() != expected)
        return false;
    for (const auto& entry : strip) {
        if (entry.second.isEmpty())
            return false;
    }
    return true;
}
} // namespace

class TestShotEditDialog : public QObject {
    Q_OBJECT

    // The page with one shot (or more), its dialog open on the first.
    EditScriptPage* openOn(const QList<Json>& shots, int position = 0)
    {
        // Stored before the page opens, since the page fills its grid from what the server has at
        // that time.
        for (const Json& shot : shots)
            world().scripts().addShot(ScriptPageFixture::Order, shot);
        EditScriptPage* page = world().openPage();
        // Failure is reported as a null page, because QVERIFY returns without a value and can't be
        // used in a function that has a result. Callers therefore check the page first.
        if (!page || !QTest::qWaitFor([&] { return page->grid()->count() == shots.size(); }, 5000))
            return nullptr;
        QTest::mouseClick(page->card(position)->editButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([page] { return page->editSheet() != nullptr; }, 2000))
            return nullptr;
        return page;
    }

    // All shots made here get the same number and focal length. A test that must tell two of them
    // apart in a saved body changes a field itself, as with the sort of shotB.
    static Json shotWith(const QStringList& references)
    {
        return ScriptPageFixture::shot(1, QStringLiteral("35mm"), references);
    }

    // Only clicks: the request goes out later, so callers wait for it. The sheet must be open.
    void save(EditScriptPage* page) { QTest::mouseClick(page->editSheet()->saveButton(), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(world().start(&error), qPrintable(error));
    }
    void init() { world().reset(); }
    void cleanup() { world().finish(); }

    void thePageStaysInSightAboveTheSheet()
    {
        // The app's look as the running client has it, put back after.
        const AppLook look(AppTheme::Appearance::Light);
        world().window().resize(1000, 600);
        // Three shots, so that the page has cards to show in the strip above the sheet.
        EditScriptPage* page = openOn({ shotWith({}), shotWith({}), shotWith({}) });
        QVERIFY(page);
        auto* frame = world().window().findChild<BottomSheetFrame*>();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        // Both areas are given in window coordinates, as the picture they are read from is a grab
        // of the whole window.
        const QRect sheet(frame->sheet()->mapTo(&world().window(), QPoint(0, 0)), frame->sheet()->size());
        const QRect above(frame->mapTo(&world().window(), QPoint(0, 0)), QSize(frame->width(), sheet.top()));
        QVERIFY2(above.height() > 100, qPrintable(QString::number(above.height())));
        // The cards of the page show there, dimmed: not one flat ground.
        const QImage shot = world().window().grab().toImage();
        QSet<QRgb> colours;
        // Every second pixel in each direction is enough: a flat ground would give one colour,
        // while cards seen through the veil give many.
        for (int y = above.top(); y < above.bottom(); y += 2)
            for (int x = above.left(); x < above.right(); x += 2)
                colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
    }

    void reorderedPicturesAreSavedInTheirNewOrder()
    {
        const QString a = world().storedPicture("a.jpg");
        const QString b = world().storedPicture("b.jpg");
        EditScriptPage* page = openOn({ shotWith({ a, b }) });
        QVERIFY(page);
        // Both pictures are waited for, so no download arrives in the middle of the drag.
        QTRY_VERIFY(allDownloaded(page, 2));
        kolvane::views::ReorderableGrid* strip = page->editSheet()->strip();
        QWidget* tile = strip->tiles().at(1);
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(50, 50));
        // Moves in four steps from the tile's place to the centre of slot 0. The point is worked
        // out in the strip's coordinates, then the tile's position is taken off, since mouse
        // events use the tile's own. With the centre at (60, 60) and the tile at (130, 0), step 2
        // gives (95, 30), sent as (-35, 30). The position is read anew at each step, as the tile
        // may have moved with the drag.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(tile, strip->slotRect(0).center() * step / 4 + tile->pos() * (4 - step) / 4 - tile->pos());
        QTest::mouseRelease(tile, Qt::LeftButton, {}, strip->slotRect(0).center() - tile->pos());
        // The strip must have taken the new order before the save, or the old one could be sent.
        QTRY_COMPARE(page->referenceStrip().first().first, b);
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        QCOMPARE(urlsOf(lastSaved()["reference_image_list"]), (QStringList { b, a }));
        // The numbers are given out anew by position, so b is now 1 and a is 2.
        QCOMPARE(sortsOf(lastSaved()["reference_image_list"]), (QList<qint64> { 1, 2 }));
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
        QTRY_VERIFY(!page->editSheet());
        // Read after the sheet has closed: by then the page has taken over the saved order.
        QCOMPARE(page->shots().first().referenceImageList.first().imageUrl, b);
    }

    void anAddedPictureIsUploadedOnceAndSavedLast()
    {
        const QStringList stored
            = { world().storedPicture("a.jpg"), world().storedPicture("b.jpg"), world().storedPicture("c.jpg") };
        EditScriptPage* page = openOn({ shotWith(stored) });
        QVERIFY(page);
        world().pickNext({ world().localPicture("new.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 4);
        const QVariantList pickArguments = world().fileDialog().calls.last().arguments;
        QCOMPARE(pickArguments.value(2).toBool(), false);
        // The extensions are looked for in the first filter, so each must be offered without
        // switching to another.
        for (const char* extension : { "*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.png" })
            QVERIFY(pickArguments.value(1).toStringList().first().contains(QLatin1String(extension)));
        // Counted from here, so that puts made before the save don't matter.
        const qsizetype putsBefore = world().store().acceptedPuts().size();
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        const Json references = lastSaved()["reference_image_list"];
        QCOMPARE(urlsOf(references).mid(0, 3), stored);
        QCOMPARE(sortsOf(references), (QList<qint64> { 1, 2, 3, 4 }));
        const QString added = urlsOf(references).last();
        QVERIFY(world().store().contains(added.section(QLatin1Char('/'), 3)));
        const qsizetype puts = world().store().acceptedPuts().size() - putsBefore;
        // Sending the three stored pictures again as well would make at least four puts.
        QVERIFY(puts >= 1 && puts <= 2);
        QCOMPARE(page->overallProgress(), 1.0);
        QVERIFY(!page->isOverallUploading());
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }

    void removingTheFirstOfThreeRenumbersTheRest()
    {
        const QStringList stored
            = { world().storedPicture("a.jpg"), world().storedPicture("b.jpg"), world().storedPicture("c.jpg") };
        EditScriptPage* page = openOn({ shotWith(stored) });
        QVERIFY(page);
        QTest::mouseClick(page->editSheet()->removeMark(0), Qt::LeftButton);
        // Removing a picture is asked about first, and the strip shrinks only after the answer.
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        QTRY_COMPARE(page->referenceStrip().size(), 2);
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        QCOMPARE(urlsOf(lastSaved()["reference_image_list"]), stored.mid(1));
        // b and c were 2 and 3 and close the gap the first one left.
        QCOMPARE(sortsOf(lastSaved()["reference_image_list"]), (QList<qint64> { 1, 2 }));
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }

    void untouchedListsAndTextsAreCarriedAsStored()
    {
        Json shot = shotWith({});
        // Stored in disorder on purpose: the picture with sort 5 goes out before the one with sort
        // 9, and they are renumbered 1 and 2. The sort decides the order, not the place in the
        // stored list.
        shot["scene_image_list"] = pictures({ "https://a.example/s9.jpg", "https://a.example/s5.jpg" }, { 9, 5 });
        shot["light_image_list"] = pictures({ "https://a.example/l.jpg" }, { 3 });
        // Null, a text and an empty text are three different values, and a save must not turn one
        // into another.
        shot["notes"] = nullptr;
        shot["dialog"] = "你好";
        shot["music"] = "";
        EditScriptPage* page = openOn({ shot });
        QVERIFY(page);
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        const Json saved = lastSaved();
        QCOMPARE(urlsOf(saved["scene_image_list"]),
            (QStringList { "https://a.example/s5.jpg", "https://a.example/s9.jpg" }));
        QCOMPARE(sortsOf(saved["scene_image_list"]), (QList<qint64> { 1, 2 }));
        // A single picture is renumbered too, from 3 to 1.
        QCOMPARE(sortsOf(saved["light_image_list"]), (QList<qint64> { 1 }));
        // A kind without pictures is sent as an empty array, neither null nor left out.
        QVERIFY(saved["posture_image_list"] == Json::array());
        QVERIFY(saved["notes"].is_null());
        QVERIFY(saved["dialog"] == "你好");
        QVERIFY(saved["music"] == "");
        // Set by the fixture and never touched here: a field outside this test's edits has to be
        // carried along as well.
        QVERIFY(saved["external_link"] == "https://example.com/1");
        QVERIFY(saved["script_id"].get<qint64>() != 0);
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }

    void aPictureThatFailedToDownloadKeepsItsPlace()
    {
        const QString missing = world().servedPicture("gone.png", 0, true);
        const QString b = world().storedPicture("b.jpg");
        EditScriptPage* page = openOn({ shotWith({ missing, b }) });
        QVERIFY(page);
        // Waits for the second picture, so that b is known to be there when the first entry is
        // found empty.
        QTRY_VERIFY(!page->referenceStrip().at(1).second.isEmpty());
        QCOMPARE(page->referenceStrip().size(), 2);
        QVERIFY(page->referenceStrip().at(0).second.isEmpty());
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        // The save names stored pictures by their url and needs no local copy, so a failed
        // download must not drop one from the shot.
        QCOMPARE(urlsOf(lastSaved()["reference_image_list"]), (QStringList { missing, b }));
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }

    void aFailedUploadSendsNothing()
    {
        const QString a = world().storedPicture("a.jpg");
        EditScriptPage* page = openOn({ shotWith({ a }) });
        QVERIFY(page);
        // A picture when picked, gone by the time it is uploaded.
        const QString doomed = world().localPicture("doomed.jpg");
        world().pickNext({ doomed });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 2);
        // Removed only once the strip holds it: picking reads the file, and the upload at the save
        // needs it again.
        QVERIFY(QFile::remove(doomed));
        // A second picture that can be uploaded, so the test shows that one failure among several
        // stops the whole save.
        world().pickNext({ world().localPicture("fine.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 3);
        save(page);
        QTRY_VERIFY(world().toastTexts().contains(EditScriptPage::UploadFailedText));
        // The uploads come before the request, so by the time of the toast a wrongly sent save
        // would show here.
        QCOMPARE(world().requests(ScriptEndpoints::Save).size(), 0);
        QVERIFY(page->editSheet());
        QCOMPARE(page->referenceStrip().size(), 3);
        // The picked pictures live in the strip only; the page still holds the one stored picture.
        QCOMPARE(page->shots().first().referenceImageList.size(), 1);
        // The button is locked while a save runs and must come back, or the user could not try
        // again with the sheet still open.
        QTRY_VERIFY(page->editSheet()->saveButton()->isEnabled());
    }

    void aSecondShotOpenedSavesOnlyItsOwnPictures()
    {
        // Slow enough to be still on its way after the first sheet has closed and the second has
        // opened.
        const QString slow = world().servedPicture("slow.png", 1200);
        const QString b1 = world().storedPicture("b1.jpg");
        const QString b2 = world().storedPicture("b2.jpg");
        Json shotB = shotWith({ b1, b2 });
        // Gives B a value of its own, by which the saved body is recognised below.
        shotB["sort"] = 2;
        EditScriptPage* page = openOn({ shotWith({ slow }), shotB });
        QVERIFY(page);
        // Closed beside the sheet while A's picture still downloads.
        auto* frame = world().window().findChild<BottomSheetFrame*>();
        QVERIFY(frame);
        // Near the top of the frame and above the sheet. Nothing was edited, so the sheet closes
        // without a question.
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 5));
        QTRY_VERIFY(!page->editSheet());
        QTest::mouseClick(page->card(1)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QTRY_VERIFY(allDownloaded(page, 2));
        // A's download lands after B opened and is dropped.
        QTest::qWait(1500);
        QCOMPARE(page->referenceStrip().size(), 2);
        QCOMPARE(page->referenceStrip().first().first, b1);
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        QCOMPARE(urlsOf(lastSaved()["reference_image_list"]), (QStringList { b1, b2 }));
        QVERIFY(lastSaved()["sort"] == 2);
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }

    void aSixthPictureIsRefused()
    {
        QStringList stored;
        // Five is the most a strip takes, so the picture picked next would be the sixth.
        for (int i = 0; i < 5; ++i)
            stored << world().storedPicture(QStringLiteral("p%1.jpg").arg(i));
        EditScriptPage* page = openOn({ shotWith(stored) });
        QVERIFY(page);
        world().pickNext({ world().localPicture("sixth.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        // The refusal comes after the pick: the tile still opens the dialog with a full strip.
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("最多只能上传5张")));
        QCOMPARE(page->referenceStrip().size(), 5);
    }

    void aFileThatIsNoPictureIsRefused()
    {
        const QString stored = world().storedPicture(QStringLiteral("q0.jpg"));
        EditScriptPage* page = openOn({ shotWith({ stored }) });
        QVERIFY(page);
        QTRY_VERIFY(!page->referenceStrip().first().second.isEmpty());
        // The folder goes with this object, so it has to live until the picked file has been
        // looked at.
        QTemporaryDir dir;
        // The name ends like a picture's and the content is one byte repeated, so only a check of
        // the content can refuse it.
        const QString noise = dir.filePath(QStringLiteral("noise.jpg"));
        QFile file(noise);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, '\x5a'));
        // Closed before the pick, since buffered bytes might not be in the file yet.
        file.close();
        world().pickNext({ noise });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_VERIFY(world().toastTexts().contains(ImageUploader::NotAPictureText));
        QCOMPARE(page->referenceStrip().size(), 1);
        // A real picture is still taken.
        world().pickNext({ world().localPicture("real.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 2);
    }

    void aClosedDialogsDownloadsGoWithTheNextOpening()
    {
        const QString stored = world().storedPicture(QStringLiteral("d0.jpg"));
        world().scripts().addShot(ScriptPageFixture::Order, shotWith({ stored }));
        // The second shot has no pictures, so opening it brings no download that could be mistaken
        // for the first one's.
        world().scripts().addShot(ScriptPageFixture::Order, ScriptPageFixture::shot(2, QStringLiteral("50mm")));
        EditScriptPage* page = world().openPage();
        QVERIFY(page);
        QTRY_COMPARE(page->grid()->count(), 2);
        QTest::mouseClick(page->card(0)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QTRY_VERIFY(!page->referenceStrip().first().second.isEmpty());
        // Kept as a copy, because the strip belongs to the other shot once the next sheet opens.
        const QString downloaded = page->referenceStrip().first().second;
        QVERIFY(QFileInfo::exists(downloaded));
        auto* frame = world().window().findChild<BottomSheetFrame*>();
        QVERIFY(frame);
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 5));
        QTRY_VERIFY(!page->editSheet());
        // Still there while the closed dialog's working state lasts.
        QVERIFY(QFileInfo::exists(downloaded));
        QTest::mouseClick(page->card(1)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        // Checked without polling: the old files go as part of the opening, not at some time after
        // it.
        QVERIFY(!QFileInfo::exists(downloaded));
    }

    void aRefusedSaveKeepsTheDialogAndThePage()
    {
        const QString a = world().storedPicture("a.jpg");
        const QString b = world().storedPicture("b.jpg");
        EditScriptPage* page = openOn({ shotWith({ a, b }) });
        QVERIFY(page);
        QTest::mouseClick(page->editSheet()->removeMark(1), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        QTRY_COMPARE(page->referenceStrip().size(), 1);
        // Only the next save is refused, with this text, which the alert then has to show as it
        // is.
        world().scripts().failNext(ScriptEndpoints::Save, QStringLiteral("保存失败"));
        save(page);
        QTRY_COMPARE(world().alertTexts(), QStringList { "保存失败" });
        QVERIFY(page->editSheet());
        // The strip is down to one picture, but the page and the server both keep two: a removal
        // counts only once it is saved.
        QCOMPARE(page->shots().first().referenceImageList.size(), 2);
        QCOMPARE(
            world().scripts().shots(ScriptPageFixture::Order).first()["reference_image_list"].size(), std::size_t(2));
    }

    void aSaveWhoseReplyIsLostLeavesThePageVeiledBelowTheSheet()
    {
        // In the client's own root view, with its style sheet, pages below its overlays.
        QWidget* window = &world().window();
        window->resize(1000, 600);
        auto* root = new MyApp(window);
        root->setGeometry(window->rect());
        root->show();
        // Pages now open inside the root's page area. The test goes through the router instead of
        // openOn for that reason.
        router().attach(root->pageArea());
        const QString a = world().storedPicture("a.jpg");
        world().scripts().addShot(ScriptPageFixture::Order, shotWith({ a }));
        router().goPath(QStringLiteral("/editScript?order_id=%1").arg(ScriptPageFixture::Order));
        auto* page = qobject_cast<EditScriptPage*>(router().currentPage());
        QVERIFY(page);
        QTRY_COMPARE(page->grid()->count(), 1);
        QTest::mouseClick(page->card(0)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        auto* frame = window->findChild<BottomSheetFrame*>();
        QTRY_VERIFY(frame->isVisible());
        QTRY_VERIFY(allDownloaded(page, 1));
        const QRect sheet(frame->sheet()->mapTo(window, QPoint(0, 0)), frame->sheet()->size());
        const QRect above(0, 0, window->width(), sheet.top());
        QVERIFY(above.height() > 100);
        // Measured before the save, with the sheet open, as the value to compare with after the
        // alert has gone.
        const double veiled = lightnessOf(window, above);

        // A picture added, uploaded, and the save's reply lost on the way,
        // and the script's too: whether it was saved cannot be told.
        world().pickNext({ world().localPicture("new.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 2);
        // With the read lost too, the page can't look up whether the save was stored. When only
        // the save's reply is lost, it can, and the test below shows that case.
        world().platform().server().loseRepliesTo(
            { ScriptEndpoints::Base + ScriptEndpoints::Save, ScriptEndpoints::Base + ScriptEndpoints::Read });
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        save(page);
        // The default wait of five seconds may be too short for a lost save followed by a lost
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(!world().alertTexts().isEmpty(), 30000);
        // The alert goes with a click beside it; the sheet stays, over the page still under its veil.
        ModalBarrier* alertBarrier = nullptr;
        // The sheet may have a barrier of its own, so the alert's is picked by the dialog it holds
        // and by being visible.
        for (ModalBarrier* barrier : window->findChildren<ModalBarrier*>())
            if (barrier->isVisible() && qobject_cast<SimpleAlert*>(barrier->dialog()))
                alertBarrier = barrier;
        QVERIFY(alertBarrier);
        QTest::mouseClick(alertBarrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(world().alertTexts().isEmpty());
        QVERIFY(page->editSheet());
        QVERIFY(frame->isVisible());
        // Nothing confirmed the save, so the page must not show the added picture as stored.
        QCOMPARE(page->shots().first().referenceImageList.size(), 1);
        const double after = lightnessOf(window, above);
        // Lightness runs from 0 to 1, so 0.30 against 0.31 passes and 0.30 against 0.45 does not.
        // A veil lifted along with the alert would show as a jump.
        QVERIFY2(qAbs(after - veiled) < 0.02, qPrintable(QStringLiteral("%1 → %2").arg(veiled).arg(after)));
        // A click there still closes the sheet, as before the save, once the
        // user lets the picture that may not be saved go.
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 20));
        ConfirmDialog* question = nullptr;
        // The inner brackets mark a wanted assignment: the lookup is repeated until it finds the
        // question, which is then kept for the answer.
        QTRY_VERIFY((question = shownLeaveQuestion()));
        answerLeaveQuestion(question, true);
        QTRY_VERIFY(!page->editSheet());
    }

    void aSaveWhoseReplyIsLostIsReadNotSentAgain()
    {
        const QString a = world().storedPicture("a.jpg");
        EditScriptPage* page = openOn({ shotWith({ a }) });
        QVERIFY(page);
        world().pickNext({ world().localPicture("new.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 2);
        // Opening the page reads the script as well, so only the reads after this point are
        // counted.
        const qsizetype readsBefore = world().requests(ScriptEndpoints::Read).size();
        world().platform().server().loseRepliesTo({ ScriptEndpoints::Base + ScriptEndpoints::Save });
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        save(page);
        // Stored, its answer lost: the script shows it saved, and so does the page.
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
        QTRY_VERIFY(!page->editSheet());
        // One save and one read: the page asks what is stored and does not send the save again,
        // which might store it twice.
        QCOMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        QCOMPARE(world().requests(ScriptEndpoints::Read).size(), readsBefore + 1);
        // The added picture reaches the page although its save was never answered.
        QCOMPARE(page->shots().first().referenceImageList.size(), 2);
        QVERIFY(world().alertTexts().isEmpty());
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 1);
    }

    void aSaveLostAndNotStoredSaysSo()
    {
        const QString a = world().storedPicture("a.jpg");
        const QString b = world().storedPicture("b.jpg");
        EditScriptPage* page = openOn({ shotWith({ a, b }) });
        QVERIFY(page);
        // Turns a, b into b, a, the unsaved edit that has to survive the failure.
        page->movePicture(0, 1);
        const qsizetype readsBefore = world().requests(ScriptEndpoints::Read).size();
        // No reply at all, and nothing stored: the script tells so.
        world().scripts().failNext(ScriptEndpoints::Save);
        save(page);
        QTRY_COMPARE(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        // The same single read as after a save that was stored; here it shows the old order, so
        // the alert comes in place of the toast.
        QCOMPARE(world().requests(ScriptEndpoints::Read).size(), readsBefore + 1);
        QTRY_VERIFY(page->editSheet()->saveButton()->isEnabled());
        QVERIFY(page->editSheet());
        // The strip keeps the edit with b first, while the page's shot still starts with a. That
        // difference is what counts as unsaved work.
        QCOMPARE(page->referenceStrip().first().first, b);
        QCOMPARE(page->shots().first().referenceImageList.first().imageUrl, a);
        QVERIFY(page->hasUnsavedWork());
    }

    void aChangedStripIsAskedForBeforeThePageGoes()
    {
        const QString a = world().storedPicture("a.jpg");
        const QString b = world().storedPicture("b.jpg");
        // Leaving destroys the page, and the guarded pointer turns null then, which the end of the
        // test waits for.
        QPointer<EditScriptPage> page = openOn({ shotWith({ a, b }) });
        QVERIFY(page);
        const QString at = router().location();
        QVERIFY(!page->hasUnsavedWork());
        page->movePicture(0, 1);
        QVERIFY(page->hasUnsavedWork());
        // "取消" keeps the page and its open sheet as they were.
        QSignalSpy refused(&router(), &Router::leaveRefused);
        router().go("calendar");
        // Looked up without waiting: the router puts the question before go() returns.
        ConfirmDialog* question = shownLeaveQuestion();
        QVERIFY(question);
        answerLeaveQuestion(question, false);
        // The refusal is polled for, as it may come only after the answer has passed through the
        // event loop.
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(router().location(), at);
        QVERIFY(page->editSheet());
        QCOMPARE(page->referenceStrip().first().first, b);
        // Put back as stored, nothing is left to lose: the page goes unasked, its sheet with it.
        page->movePicture(0, 1);
        QVERIFY(!page->hasUnsavedWork());
        router().go("calendar");
        QVERIFY(!shownLeaveQuestion());
        QCOMPARE(router().location(), QStringLiteral("/calendar"));
        QTRY_VERIFY(page.isNull());
        QTRY_VERIFY(!world().window().findChild<BottomSheetFrame*>());
    }

    // Qt Test runs the test once for each row, with init() and cleanup() around every run, so each
    // way of leaving starts from a fresh world.
    void aChangedSheetAsksBeforeItCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("beside the sheet") << "beside";
        QTest::newRow("side bar") << "sideBar";
    }
    void aChangedSheetAsksBeforeItCloses()
    {
        QFETCH(QString, how);
        const QString a = world().storedPicture("a.jpg");
        const QString b = world().storedPicture("b.jpg");
        EditScriptPage* page = openOn({ shotWith({ a, b }) });
        QVERIFY(page);
        QWidget* window = &world().window();
        // Looked up on each use, since the sheet is opened twice and a closed frame may still be
        // around for a while, hidden.
        const auto shownFrame = [window]() -> BottomSheetFrame* {
            for (BottomSheetFrame* frame : window->findChildren<BottomSheetFrame*>())
                if (frame->isVisible())
                    return frame;
            return nullptr;
        };
        QTRY_VERIFY(shownFrame());
        QAbstractButton* entry = router().shell()->entryButton(NavigationPage::Schedule);
        QVERIFY(entry && entry->isVisible());
        // As a person leaves it: the key goes where the keyboard is, the click to what lies on top there.
        const auto leave = [&] {
            BottomSheetFrame* frame = shownFrame();
            QVERIFY(frame);
            if (how == QLatin1String("escape")) {
                QWidget* focus = QApplication::focusWidget();
                // The key goes to the focused widget only if that lies within the frame's parent;
                // otherwise the parent itself gets it.
                QTest::keyClick(focus && frame->parentWidget()->isAncestorOf(focus) ? focus : frame->parentWidget(),
                    Qt::Key_Escape);
                return;
            }
            // Both points are in window coordinates: one in the frame above the sheet, the other
            // at the centre of the side bar's entry.
            const QPoint at = how == QLatin1String("beside") ? frame->mapTo(window, QPoint(frame->width() / 2, 20))
                                                             : entry->mapTo(window, entry->rect().center());
            QWidget* target = window->childAt(at);
            // Something must lie over the entry while the sheet is open. If the click reached the
            // entry itself, it would be plain navigation and not a closing of the sheet.
            QVERIFY(target && !entry->isAncestorOf(target) && target != entry);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
        };

        page->movePicture(0, 1);
        QVERIFY(page->hasUnsavedWork());
        leave();
        ConfirmDialog* question = nullptr;
        QTRY_VERIFY((question = shownLeaveQuestion()));
        // "取消" keeps the sheet with its edits, still seen as unsaved work.
        answerLeaveQuestion(question, false);
        QTRY_VERIFY(!shownLeaveQuestion());
        // The answer reaches the sheet from the event loop.
        QTRY_VERIFY(!shownFrame()->isAsking());
        QVERIFY(page->editSheet());
        QCOMPARE(page->referenceStrip().first().first, b);
        QVERIFY(page->hasUnsavedWork());
        // The same for all three ways: the click over the side bar doesn't navigate either.
        QCOMPARE(router().location(), QStringLiteral("/editScript?order_id=20251201"));

        // "确认" lets them go with the sheet; nothing is stored.
        leave();
        // Assigned anew, because the question answered before is no longer the one shown.
        QTRY_VERIFY((question = shownLeaveQuestion()));
        answerLeaveQuestion(question, true);
        QTRY_VERIFY(!page->editSheet());
        QVERIFY(!page->hasUnsavedWork());
        QCOMPARE(world().requests(ScriptEndpoints::Save).size(), 0);
        // The server still has a first, so letting the edits go stored nothing.
        QVERIFY(world().scripts().shots(ScriptPageFixture::Order).first()["reference_image_list"][0]["image_url"]
            == a.toStdString());

        // A sheet without edits closes unasked.
        QTest::mouseClick(page->card(0)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QTRY_VERIFY(shownFrame());
        // The same way of leaving once more, now with nothing to lose, so the missing question is
        // due to the unchanged strip and not to the way taken.
        leave();
        QTRY_VERIFY(!page->editSheet());
        QVERIFY(!shownLeaveQuestion());
    }

    void theOverlayFollowsTheUpload()
    {
        // A shot without pictures, so the picked one is the only upload.
        EditScriptPage* page = openOn({ shotWith({}) });
        QVERIFY(page);
        QVERIFY(page->uploadOverlay());
        QVERIFY(!page->uploadOverlay()->isOverlayVisible());
        // As a child of the sheet, the overlay goes when the sheet does.
        QCOMPARE(page->uploadOverlay()->parentWidget(), page->editSheet());
        world().pickNext({ world().localPicture("big.jpg") });
        QTest::mouseClick(page->editSheet()->addTile(), Qt::LeftButton);
        QTRY_COMPARE(page->referenceStrip().size(), 1);
        save(page);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Save).size(), 1);
        // The mean of the four kinds: all done.
        QCOMPARE(page->overallProgress(), 1.0);
        QVERIFY(!page->isOverallUploading());
        QTRY_VERIFY(world().toastTexts().contains(SavedText));
    }
};

KOLVANE_TEST_CLASS(TestShotEditDialog)
#include "test_shot_edit_dialog.moc"
