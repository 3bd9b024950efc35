/*
 * Exercises the script editor through the router, with real mouse events, and compares three views
 * of the same script: the page's shots, the requests it sent and what the double stored. Most
 * tests begin with openWithThree(), which stores shots 1 to 3 and waits until their cards show.
 * Many of the tests are about replies that fail: a refusal is a clear answer, while a lost reply
 * leaves the result open until the page has read the script again. The fixture is shared by the
 * process, so init() and cleanup() wrap each test, and lost replies are switched back on by a
 * scope guard.
 */
#include "AppLook.h"
#include "ScriptPageFixture.h"
#include "SuiteMain.h"
#include "main/AppTheme.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/editScriptPage/EditScriptPage.h"
#include "pages/editScriptPage/ScriptDetailView.h"
#include "pages/editScriptPage/ScriptLinkOpener.h"
#include "pages/editScriptPage/ScriptShotCard.h"
#include "pages/editScriptPage/ShotEditSheet.h"
#include "platform/views/ReorderableGrid.h"
#include "widgets/historyScriptWaterfall/HistoryShotCard.h"
#include "widgets/historyScriptWaterfall/HistroyScriptWaterfall.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using Json = nlohmann::ordered_json;
using kolvane::channels::ChannelReply;

namespace {
// The body of the latest request to this call, or a null value when none was sent. Tests wait for
// the request count first, so that they do not read an earlier body.
Json lastBody(const QString& call)
{
    const QList<RecordedRequest> sent = world().requests(call);
    return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString());
}

// Collects the labels in grid order, so a test sees the numbers as the user reads them and not the
// stored sort values.
QStringList numbers(EditScriptPage* page)
{
    QStringList texts;
    for (int i = 0; i < page->grid()->count(); ++i)
        texts << page->card(i)->numberText();
    return texts;
}

// Drags the tile at `from` onto the place of `to`, with the mouse.
void dragTile(kolvane::views::ReorderableGrid* grid, int from, int to)
{
    QWidget* tile = grid->tiles().at(from);
    // The same offset inside the tile is used for the press and for the target, so the tile's
    // corner ends up on the corner of the slot.
    const QPoint grab(20, 20);
    QTest::mousePress(tile, Qt::LeftButton, {}, grab);
    const QPoint target = grid->slotRect(to).topLeft() + grab;
    const QPoint start = tile->pos() + grab;
    // Moves in quarters, since a single jump may not be taken as a drag. From x = 420 to x = 20
    // the pointer passes 320, 220 and 120, and the fourth step lands exactly on the target.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = start + (target - start) * step / 4;
        // Mouse positions are relative to the tile, and the tile may follow the pointer. Its
        // position is therefore read again at each step; a value kept from the start would send
        // the pointer astray.
        QTest::mouseMove(tile, at - tile->pos());
    }
    QTest::mouseRelease(tile, Qt::LeftButton, {}, target - tile->pos());
}
} // namespace

class TestEditScriptPage : public QObject {
    Q_OBJECT

    EditScriptPage* openWithThree()
    {
        // The shots are stored before the page opens, so that its first read brings all three and
        // the count of reads stays at one.
        world().scripts().addShot(ScriptPageFixture::Order, ScriptPageFixture::shot(1, QStringLiteral("24mm")));
        world().scripts().addShot(ScriptPageFixture::Order, ScriptPageFixture::shot(2, QStringLiteral("35mm")));
        world().scripts().addShot(ScriptPageFixture::Order, ScriptPageFixture::shot(3, QStringLiteral("50mm")));
        EditScriptPage* page = world().openPage();
        // qWaitFor is used because the QTRY_ macros cannot return a pointer. The result is null
        // when the page did not open or the three cards did not appear in 5 seconds, so each
        // caller verifies it.
        if (page && !QTest::qWaitFor([page] { return page->grid()->count() == 3; }, 5000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(world().start(&error), qPrintable(error));
    }
    void init() { world().reset(); }
    void cleanup() { world().finish(); }

    void shotsAndPicturesShowInScriptOrder()
    {
        // Stored out of order; the double answers last first as well.
        world().scripts().addShot(ScriptPageFixture::Order,
            ScriptPageFixture::shot(2, QStringLiteral("85mm"),
                { QStringLiteral("https://a.example/x.jpg"), QStringLiteral("https://a.example/y.jpg") }));
        Json first = ScriptPageFixture::shot(1, QStringLiteral("35mm"));
        // A null from the server must appear as an empty value after the label, not as a word or a
        // missing chip.
        first["focal_length"] = nullptr;
        world().scripts().addShot(ScriptPageFixture::Order, first);
        EditScriptPage* page = world().openPage();
        QVERIFY(page);
        QTRY_COMPARE(page->grid()->count(), 2);
        QCOMPARE(world().requests(ScriptEndpoints::Read).last().queryValues("order_id"), QStringList { "20251201" });
        QCOMPARE(numbers(page), (QStringList { "镜头1", "镜头2" }));
        QCOMPARE(page->card(0)->chipTexts().first(), QStringLiteral("焦段："));
        QCOMPARE(page->card(1)->chipTexts().first(), QStringLiteral("焦段：85mm"));
        QCOMPARE(page->shots().at(1).referenceImageList.first().imageUrl, QStringLiteral("https://a.example/x.jpg"));
        // The pictures arrive as plain addresses, and the page numbers them from 1 in the order
        // given.
        QCOMPARE(page->shots().at(1).referenceImageList.first().sort, 1);
    }

    // Without an order id in the route the page falls back to 0 and still sends its read, with "0"
    // as the id.
    void aRouteWithoutOrderReadsOrderZero()
    {
        EditScriptPage* page = world().openPage(QStringLiteral("/editScript?is_buyer=true"));
        QVERIFY(page);
        QCOMPARE(page->orderId(), 0);
        QTRY_COMPARE(world().requests(ScriptEndpoints::Read).size(), 1);
        QCOMPARE(world().requests(ScriptEndpoints::Read).last().queryValues("order_id"), QStringList { "0" });
        QCOMPARE(page->grid()->count(), 0);
        QVERIFY(page->blankButton()->isEnabled());
    }

    void aCardDraggedToTheFrontRenumbersTheScript()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        // Moves the third tile to the front: 24, 35, 50 becomes 50, 24, 35. The whole list is then
        // saved with sorts 1 to 3, because every shot has changed its place.
        dragTile(page->grid(), 2, 0);
        QTRY_COMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1);
        const Json list = lastBody(ScriptEndpoints::SaveList)["order_script_list"];
        QCOMPARE(list.size(), std::size_t(3));
        QVERIFY(list[0]["focal_length"] == "50mm");
        QVERIFY(list[1]["focal_length"] == "24mm");
        for (int i = 0; i < 3; ++i)
            QVERIFY(list[std::size_t(i)]["sort"] == i + 1);
        QTRY_COMPARE(page->card(0)->chipTexts().first(), QStringLiteral("焦段：50mm"));
        // The labels follow the position, so they read 1 to 3 again although the shots beneath
        // them have moved.
        QCOMPARE(numbers(page), (QStringList { "镜头1", "镜头2", "镜头3" }));
        QVERIFY(world().scripts().shots(ScriptPageFixture::Order).first()["focal_length"] == "50mm");
    }

    void aBlankShotIsAddedAfterTheLast()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        // The button is disabled before the reply comes, so a second click cannot add another shot
        // while the first is being saved.
        QVERIFY(!page->blankButton()->isEnabled());
        QTRY_COMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1);
        const Json list = lastBody(ScriptEndpoints::SaveList)["order_script_list"];
        // An addition sends the new shot alone, not the whole script. Its sort is one more than
        // the last, 3 + 1 = 4, and ids of 0 mark it as not yet stored.
        QCOMPARE(list.size(), std::size_t(1));
        const Json& shot = list[0];
        QVERIFY(shot["sort"] == 4 && shot["script_id"] == 0 && shot["relation_id"] == 0);
        for (const char* key :
            { "camera_position", "duration", "focal_length", "notes", "shooting_scale", "movement", "music", "dialog" })
            QVERIFY2(shot[key] == "无", key);
        // The link stays empty instead of getting the filler word. An empty link is ignored when
        // opened, while a word without a scheme would bring up the failure toast.
        QVERIFY(shot["external_link"] == "");
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("添加成功")));
        // The reload brings the ids the server gave.
        QTRY_COMPARE(world().requests(ScriptEndpoints::Read).size(), 2);
        QTRY_VERIFY(page->shots().size() == 4 && page->shots().last().scriptId != 0);
        QVERIFY(page->blankButton()->isEnabled());
    }

    void aFailedAdditionKeepsTheShotWithoutIds()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        // With a message this is a refusal: the server did answer, so it is clear that nothing was
        // stored. The page shows the message, keeps the shot with id 0 and has no reason to read
        // the script again.
        world().scripts().failNext(ScriptEndpoints::SaveList, QStringLiteral("添加失败了"));
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        QTRY_COMPARE(world().alertTexts(), QStringList { "添加失败了" });
        QCOMPARE(page->shots().size(), 4);
        QCOMPARE(page->shots().last().scriptId, 0);
        QCOMPARE(world().requests(ScriptEndpoints::Read).size(), 1);
    }

    void dragsAfterAFailedAdditionStoreNoCopies()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        world().scripts().failNext(ScriptEndpoints::SaveList, QStringLiteral("添加失败了"));
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        QTRY_COMPARE(world().alertTexts(), QStringList { "添加失败了" });
        QTRY_VERIFY(page->blankButton()->isEnabled());
        // The fourth card is the refused shot, still on the page without an id.
        QCOMPARE(page->grid()->count(), 4);

        for (int drag = 1; drag <= 2; ++drag) {
            dragTile(page->grid(), 2, 0);
            // The refused addition was the first request, so after the first drag there are two
            // and after the second three.
            QTRY_COMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1 + drag);
            const Json list = lastBody(ScriptEndpoints::SaveList)["order_script_list"];
            QCOMPARE(list.size(), std::size_t(3));
            // A shot without ids would be stored as a new one by each save of the list. Leaving it
            // out keeps the server at three shots however often the user drags.
            for (const Json& shot : list)
                QVERIFY(shot["script_id"] != 0 || shot["relation_id"] != 0);
        }
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 3);
        // The unsaved blank shot still shows where the user put it.
        QCOMPARE(page->grid()->count(), 4);
        QCOMPARE(page->shots().last().scriptId, 0);
    }

    void aLostAdditionIsReadNotStoredAgain_data()
    {
        QTest::addColumn<bool>("fromHistory");
        QTest::newRow("手动创建") << false;
        QTest::newRow("从历史分镜中导入") << true;
    }
    // A lost reply does not say whether the shot was stored. The page must find out by reading,
    // because sending the addition again would store it twice. Both ways of adding a shot have to
    // follow this rule.
    void aLostAdditionIsReadNotStoredAgain()
    {
        QFETCH(bool, fromHistory);
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        world().scripts().addHistory(ScriptPageFixture::shot(1, QStringLiteral("h0")));
        // The double handles the request and stores the shot; just the answer is withheld.
        world().platform().server().loseRepliesTo({ ScriptEndpoints::Base + ScriptEndpoints::SaveList });
        // A failing check returns from the test at once. The guard makes sure that the shared
        // server answers again for the tests that follow.
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        if (fromHistory) {
            QTest::mouseClick(page->importButton(), Qt::LeftButton);
            QTRY_VERIFY(page->historyPicker());
            QTRY_COMPARE(page->historyPicker()->shots().size(), 1);
            QTest::mouseClick(page->historyPicker()->card(0), Qt::LeftButton, {}, QPoint(150, 200));
            QTest::mouseClick(page->historyPicker()->importButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        }
        // Stored, its answer lost: the page reads the script and shows the shot once, with its ids.
        QTRY_COMPARE(world().requests(ScriptEndpoints::Read).size(), 2);
        QTRY_VERIFY(page->blankButton()->isEnabled());
        QCOMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1);
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 4);
        QCOMPARE(page->shots().size(), 4);
        QVERIFY(page->shots().last().scriptId != 0);
        QCOMPARE(numbers(page), (QStringList { "镜头1", "镜头2", "镜头3", "镜头4" }));
        QVERIFY(world().toastTexts().contains(QStringLiteral("添加成功")));
        QVERIFY(world().alertTexts().isEmpty());
        // Replies must come back before the edit below, which needs an answer to close the sheet.
        world().platform().server().loseRepliesTo({});

        // A save of that shot edits it: still four on the server.
        QTest::mouseClick(page->card(3)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QTest::mouseClick(page->editSheet()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->editSheet());
        // The id is the one learned from the second read. Had the shot kept id 0, this save could
        // not name the stored shot.
        QVERIFY(lastBody(ScriptEndpoints::Save)["order_script_data"]["script_id"] == page->shots().last().scriptId);
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 4);
        QCOMPARE(page->shots().size(), 4);
    }

    void aLostAdditionNotStoredIsNotShown()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        // Answered with no reply at all: nothing was stored.
        world().scripts().failNext(ScriptEndpoints::SaveList);
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        QTRY_COMPARE(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        QTRY_VERIFY(page->blankButton()->isEnabled());
        QCOMPARE(world().requests(ScriptEndpoints::Read).size(), 2);
        // The read showed that the shot is not on the server, so the page drops it. After a
        // refusal, by contrast, it stays as a fourth card.
        QCOMPARE(page->shots().size(), 3);
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 3);
    }

    void anAdditionLeftUnknownIsSettledBeforeItsRetry()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        // The read that would settle the addition is lost too, so the page cannot tell whether the
        // shot exists and must remember that it is open.
        world().platform().server().loseRepliesTo(
            { ScriptEndpoints::Base + ScriptEndpoints::SaveList, ScriptEndpoints::Base + ScriptEndpoints::Read });
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        // Neither the addition nor the read answered: it cannot be told.
        QTRY_COMPARE_WITH_TIMEOUT(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage }, 30000);
        QTRY_VERIFY(page->blankButton()->isEnabled());
        // The server already holds the fourth shot although the user was told of a failure. A
        // blind retry would make it five.
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 4);
        world().platform().server().loseRepliesTo({});
        // The user tries again: the script is read first, and shows the first one stored.
        QTest::mouseClick(page->blankButton(), Qt::LeftButton);
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("添加成功")));
        QTRY_VERIFY(page->blankButton()->isEnabled());
        // Still the one save from the first click: the second click was answered by reading the
        // script.
        QCOMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1);
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 4);
        QCOMPARE(page->shots().size(), 4);
        QVERIFY(page->shots().last().scriptId != 0);
    }

    void aDeleteWhoseReplyIsLostIsSettled_data()
    {
        QTest::addColumn<bool>("readLostToo");
        QTest::newRow("read") << false;
        QTest::newRow("retried") << true;
    }
    // A delete is settled like an addition: when the reply is lost, the page reads the script and
    // sees whether the shot is still there. The second row loses that read as well and leaves the
    // decision to the user's retry.
    void aDeleteWhoseReplyIsLostIsSettled()
    {
        QFETCH(bool, readLostToo);
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        QTest::mouseClick(page->card(1)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QStringList lost { ScriptEndpoints::Base + ScriptEndpoints::Delete };
        if (readLostToo)
            lost << ScriptEndpoints::Base + ScriptEndpoints::Read;
        world().platform().server().loseRepliesTo(lost);
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        QTest::mouseClick(page->editSheet()->deleteButton(), Qt::LeftButton);
        // click() returns false until the dialog's button is there, so the polling stops at the
        // first real click and does not press twice.
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        if (readLostToo) {
            // Unknown: the shot stays; the retry finds it gone, which is the delete done.
            QTRY_COMPARE_WITH_TIMEOUT(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage }, 30000);
            // The sheet is still open with its button enabled again, so the user can retry from
            // the same place.
            QTRY_VERIFY(page->editSheet()->deleteButton()->isEnabled());
            QCOMPARE(page->grid()->count(), 3);
            world().platform().server().loseRepliesTo({});
            QTest::mouseClick(page->editSheet()->deleteButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        }
        QTRY_COMPARE(page->grid()->count(), 2);
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("删除成功")));
        QTRY_VERIFY(!page->editSheet());
        QCOMPARE(numbers(page), (QStringList { "镜头1", "镜头2" }));
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 2);
        // alertTexts() lists the alerts present in the window. The retried row still finds the
        // first one, and a retry reported as a failure would add a second.
        QCOMPARE(world().alertTexts(), readLostToo ? QStringList { ResponseEnvelope::NoReplyMessage } : QStringList());
    }

    void historyShotsAreImportedInListOrder()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        for (int i = 0; i < 3; ++i)
            world().scripts().addHistory(ScriptPageFixture::shot(i + 1, QStringLiteral("h%1").arg(i)));
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        QTRY_VERIFY(page->historyPicker());
        HistroyScriptWaterfall* picker = page->historyPicker();
        QTRY_COMPARE(picker->shots().size(), 3);
        // The picker takes 80 percent of the window's height, here 640 of 800.
        QCOMPARE(picker->height(), qRound(world().window().height() * 0.8));
        // Marked out of order, handed over in list order.
        QTest::mouseClick(picker->card(2), Qt::LeftButton, {}, QPoint(150, 200));
        QTest::mouseClick(picker->card(0), Qt::LeftButton, {}, QPoint(150, 200));
        QVERIFY(picker->card(0)->isMarked());
        QTest::mouseClick(picker->importButton(), Qt::LeftButton);
        QTRY_COMPARE(world().requests(ScriptEndpoints::SaveList).size(), 1);
        const Json list = lastBody(ScriptEndpoints::SaveList)["order_script_list"];
        QCOMPARE(list.size(), std::size_t(2));
        // Imported shots are copies: their ids are set to 0, so the history entries stay
        // untouched, and their sorts go on after the existing three as 4 and 5.
        QVERIFY(list[0]["focal_length"] == "h0" && list[0]["sort"] == 4 && list[0]["script_id"] == 0);
        QVERIFY(list[1]["focal_length"] == "h2" && list[1]["sort"] == 5 && list[1]["relation_id"] == 0);
        QTRY_VERIFY(!page->historyPicker());
        QTRY_COMPARE(page->grid()->count(), 5);
    }

    void theHistorysLastRowIsWholeAboveItsButtons()
    {
        // The app's look as the running client has it, put back after.
        const AppLook look(AppTheme::Appearance::Light);
        // A lower window and long notes make the rows tall, so the last one would easily slip
        // under the buttons.
        world().window().resize(1000, 600);
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        const QString longWords
            = QStringLiteral("逆光下让新人慢慢走向镜头，裙摆随风扬起，注意保留远处的山影和夕阳的余晖").repeated(3);
        // Three pages, the last a short one: the end is reached by scrolling.
        constexpr int Count = 45;
        for (int i = 0; i < Count; ++i)
            world().scripts().addHistory(
                ScriptEndpoints::shot(i + 1, QStringLiteral("85mm 定焦 大光圈"), QStringLiteral("中近景"),
                    QStringLiteral("侧面低机位仰拍"), QStringLiteral("十五秒"), longWords, QString(), {}));
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        QTRY_VERIFY(page->historyPicker());
        HistroyScriptWaterfall* picker = page->historyPicker();
        QScrollBar* scroll = picker->grid()->verticalScrollBar();
        // The history comes 20 at a time, so 45 shots are loaded in three steps: 20, 40 and 45.
        for (const int loaded : { 20, 40, Count }) {
            QTRY_COMPARE(picker->shots().size(), loaded);
            QTRY_VERIFY(scroll->maximum() > 0);
            // The picker measures the gap between its fetches on the test clock, which stands
            // still by itself. Each scroll needs the clock moved past the gap for the next page to
            // be fetched.
            world().advanceClock(HistroyScriptWaterfall::FetchGapMs + 1);
            scroll->setValue(scroll->maximum());
        }
        QTRY_VERIFY(!picker->hasMore());
        // The last page made the content longer, so the former end is no longer the end and the
        // bar has to be moved once more.
        scroll->setValue(scroll->maximum());
        QApplication::processEvents();
        const QRect buttons = picker->backButton()->geometry().united(picker->importButton()->geometry());
        // The buttons' geometry is relative to their own parent. It is mapped to the picker, as
        // the cards are below, so that the heights can be compared.
        const int barTop = picker->backButton()->parentWidget()->mapTo(picker, buttons.topLeft()).y();
        QWidget* viewport = picker->grid()->viewport();
        const QRect shown(viewport->mapTo(picker, QPoint(0, 0)), viewport->size());
        // Every card of the last row lies whole in sight, clear of the buttons.
        const QWidget* last = picker->card(Count - 1);
        QVERIFY(last);
        const int lastTop = last->mapTo(picker, QPoint(0, 0)).y();
        for (int i = 0; i < Count; ++i) {
            const QWidget* card = picker->card(i);
            const QRect r(card->mapTo(picker, QPoint(0, 0)), card->size());
            // The last row may hold fewer cards than the others. Its members are found by sharing
            // the top edge of the final card, whatever the number of columns.
            if (r.top() != lastTop)
                continue;
            QVERIFY2(shown.contains(r), qPrintable(QStringLiteral("card %1").arg(i)));
            // bottom() is the last pixel row inside the card, so a strict comparison lets a card
            // end directly above the buttons without overlapping them.
            QVERIFY2(r.bottom() < barTop,
                qPrintable(QStringLiteral("card %1 ends at %2, buttons at %3").arg(i).arg(r.bottom()).arg(barTop)));
        }
    }

    void deletingTheSecondOfThreeKeepsTheOthersSorts()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        QTest::mouseClick(page->card(1)->editButton(), Qt::LeftButton);
        QTRY_VERIFY(page->editSheet());
        QTest::mouseClick(page->editSheet()->deleteButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        QTRY_COMPARE(page->grid()->count(), 2);
        QCOMPARE(world().requests(ScriptEndpoints::Delete).last().method, QByteArray("GET"));
        QCOMPARE(numbers(page), (QStringList { "镜头1", "镜头2" }));
        // The remaining shots keep their sorts 1 and 3, with a gap where 2 was. The labels still
        // read 1 and 2 because they count positions.
        QCOMPARE(page->shots().at(0).sort, 1);
        QCOMPARE(page->shots().at(1).sort, 3);
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("删除成功")));
        QTRY_VERIFY(!page->editSheet());
        QCOMPARE(world().scripts().shots(ScriptPageFixture::Order).size(), 2);
    }

    void theDetailViewShowsTheShotAndItsLink()
    {
        EditScriptPage* page = openWithThree();
        QVERIFY(page);
        // The opener needs a scripted answer before the link is clicked further down.
        world().opener().on(QStringLiteral("openUrl"), [](const QVariantList&) { return ChannelReply::success(true); });
        QTest::mouseClick(page->card(1), Qt::LeftButton, {}, page->card(1)->rect().center());
        ScriptDetailView* detail = nullptr;
        // The search is repeated until the view exists, and its result is kept. The extra
        // parentheses mark the assignment inside the condition as intended.
        QTRY_VERIFY((detail = world().window().findChild<ScriptDetailView*>()));
        QCOMPARE(page->currentShotIndex(), 1);
        QCOMPARE(detail->title(), QStringLiteral("镜头2详情"));
        QCOMPARE(detail->rowTexts().first(), QStringLiteral("焦段：35mm"));
        // The card and the detail name the camera position with one word.
        QVERIFY(detail->rowTexts().contains(QStringLiteral("机位：平视")));
        QVERIFY2(page->card(1)->chipTexts().contains(QStringLiteral("机位：平视")),
            qPrintable(page->card(1)->chipTexts().join(QLatin1Char('|'))));
        QCOMPARE(detail->linkRow()->text(), QStringLiteral("https://example.com/2"));
        QTest::mouseClick(detail->linkRow(), Qt::LeftButton);
        QTRY_COMPARE(world().opener().methodsCalled(), QStringList { "openUrl" });
        QCOMPARE(world().opener().calls.first().arguments.first().toString(), QStringLiteral("https://example.com/2"));
        QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
        // Polled, since the view may be deleted some time after the click that closes it.
        QTRY_VERIFY(!world().window().findChild<ScriptDetailView*>());
    }

    void linksOpenOnlyOverTheWeb_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("toast");
        QTest::newRow("https") << "https://www.example.com/a?b=1" << true << false;
        QTest::newRow("http") << "http://www.example.com/" << true << false;
        QTest::newRow("script") << "javascript:alert(1)" << false << true;
        QTest::newRow("file") << "file:///etc/passwd" << false << true;
        QTest::newRow("no scheme") << "www.example.com" << false << true;
        // An empty link is neither opened nor reported: there is nothing to open, so no toast
        // appears either.
        QTest::newRow("empty") << "" << false << false;
    }
    void linksOpenOnlyOverTheWeb()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QFETCH(bool, toast);
        world().opener().on(QStringLiteral("openUrl"), [](const QVariantList&) { return ChannelReply::success(true); });
        // waitFor runs the event loop until the asynchronous call has finished, so the toast and
        // the opener's calls can be checked right after it.
        QCOMPARE(QCoro::waitFor(ScriptLinkOpener::open(&world().window(), link)), opened);
        // A refused link must not reach the opener at all. Checking the returned false alone would
        // not show that.
        QCOMPARE(world().opener().calls.size(), opened ? 1 : 0);
        QCOMPARE(world().toastTexts().contains(ScriptLinkOpener::FailedText), toast);
    }

    void aLinkTheBrowserRefusesSaysSo()
    {
        // The call itself succeeds and its answer is false, meaning the link was not opened. That
        // must end in the same toast as a link that was refused beforehand.
        world().opener().on(
            QStringLiteral("openUrl"), [](const QVariantList&) { return ChannelReply::success(false); });
        QVERIFY(!QCoro::waitFor(ScriptLinkOpener::open(&world().window(), QStringLiteral("https://example.com/"))));
        QCOMPARE(world().toastTexts(), QStringList { ScriptLinkOpener::FailedText });
    }
};

KOLVANE_TEST_CLASS(TestEditScriptPage)
#include "test_edit_script_page.moc"
