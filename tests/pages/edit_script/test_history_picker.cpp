/*
 * Drives the history picker widget against the simulated server behind world() and checks it by
 * what the server was asked and what the widget then holds. A test seeds the history first and
 * makes the picker second, because creating the picker already asks for page one. Time limits are
 * crossed by moving the world's clock by hand, while replies arrive through the event loop, so
 * results are polled for with the QTRY macros. The world is shared by the tests, reset before and
 * finished after each; shots handed over by the picker collect in the test object.
 */
#include "ScriptPageFixture.h"
#include "SuiteMain.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/views/ProgressRing.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/ReorderableGrid.h"
#include "widgets/historyScriptWaterfall/HistoryShotCard.h"
#include "widgets/historyScriptWaterfall/HistroyScriptWaterfall.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {
// The texts count from h0 while the numbers count from 1. The text comes back as the shot's focal
// length, so a test can tell by it which shot it was given.
void seedHistory(int count)
{
    for (int i = 0; i < count; ++i)
        world().scripts().addHistory(ScriptPageFixture::shot(i + 1, QStringLiteral("h%1").arg(i)));
}

// Keeps the order of arrival, so one comparison checks both how many pages were asked for and in
// which sequence. A request without a page gives an empty string here.
QStringList pagesAsked()
{
    QStringList pages;
    for (const RecordedRequest& r : world().requests(ScriptEndpoints::History))
        pages << r.queryValues(QStringLiteral("page")).value(0);
    return pages;
}
} // namespace

// m_imports gets one entry for each call of the picker's callback, which tells one call with two
// shots apart from two calls with one.
class TestHistoryPicker : public QObject {
    Q_OBJECT
    QList<QList<MovieScriptData>> m_imports;

    // The world's window is the parent and owns the picker. The fixed size matters to the paging
    // tests: twenty cards must overflow it, or there would be no range to scroll through.
    HistroyScriptWaterfall* makePicker()
    {
        auto* picker = new HistroyScriptWaterfall(
            [this](QList<MovieScriptData> shots) { m_imports.append(shots); }, &world().window());
        picker->setGeometry(0, 0, 1100, 640);
        picker->show();
        return picker;
    }

    // A scroll bar set to the value it already has emits no change, so a second call counts only
    // after the list has grown and moved the maximum.
    static void scrollToEnd(HistroyScriptWaterfall* picker)
    {
        QScrollBar* bar = picker->grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(world().start(&error), qPrintable(error));
    }
    void init()
    {
        world().reset();
        m_imports.clear();
    }
    void cleanup() { world().finish(); }

    void aHistoryOf45ComesInThreePages()
    {
        seedHistory(45);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 20);
        const RecordedRequest first = world().requests(ScriptEndpoints::History).first();
        // The whole query is compared as a list, so an extra parameter or another order fails too.
        QCOMPARE(first.query,
            (QList<QPair<QString, QString>> { { "page", "1" }, { "pageSize", "20" }, { "user_id", "10001" } }));
        // Guards the steps below: without a scroll range, scrollToEnd would do nothing and page
        // two would never be asked for.
        QVERIFY(picker->grid()->verticalScrollBar()->maximum() > 10);
        // One past the limit of 500 that aScrollWithinHalfASecondIsDropped checks from the other
        // side.
        world().advanceClock(501);
        scrollToEnd(picker);
        QTRY_COMPARE(picker->shots().size(), 40);
        world().advanceClock(501);
        scrollToEnd(picker);
        QTRY_COMPARE(picker->shots().size(), 45);
        QVERIFY(!picker->hasMore());
        // The number is that of the next page to ask for: after 20 + 20 + 5 shots it stands at 4,
        // though page 4 is never requested.
        QCOMPARE(picker->pageNumber(), 4);
        world().advanceClock(501);
        scrollToEnd(picker);
        // A plain wait, since a polled comparison would pass at once and miss a fourth request
        // that came a little later.
        QTest::qWait(100);
        QCOMPARE(pagesAsked(), (QStringList { "1", "2", "3" }));
    }

    void aScrollWithinHalfASecondIsDropped()
    {
        seedHistory(45);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 20);
        // Exactly 500 still falls within the limit; the scroll is dropped, not put off until
        // later.
        world().advanceClock(500);
        scrollToEnd(picker);
        QTest::qWait(100);
        QCOMPARE(pagesAsked(), QStringList { "1" });
    }

    void exactlyTwentyNeedsAnEmptySecondPage()
    {
        seedHistory(20);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 20);
        // A full page of 20 can't tell whether more follows, so the picker goes on until page two
        // comes back empty. With 45 shots the short third page ends it without such an extra
        // request.
        QVERIFY(picker->hasMore());
        world().advanceClock(501);
        scrollToEnd(picker);
        QTRY_VERIFY(!picker->hasMore());
        QCOMPARE(picker->shots().size(), 20);
        QCOMPARE(pagesAsked(), (QStringList { "1", "2" }));
    }

    void anEmptyHistoryShowsTheRingThenTheText()
    {
        // Holds the empty reply back, so the ring can be checked while the first page is still
        // awaited.
        world().scripts().setDelay(ScriptEndpoints::History, 300);
        HistroyScriptWaterfall* picker = makePicker();
        QVERIFY(picker->emptyView()->isVisible());
        QVERIFY(picker->emptyView()->ringShown());
        QTRY_VERIFY(!picker->hasMore());
        QVERIFY(picker->emptyView()->textShown());
        QCOMPARE(picker->emptyView()->text(), HistroyScriptWaterfall::EmptyText);
    }

    void aSecondRefreshWithinASecondIsIgnored()
    {
        seedHistory(5);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 5);
        // The first load counts for the limit as well, so the clock has to move on before the
        // first refresh is let through.
        world().advanceClock(1001);
        picker->refreshHistroyScriptContent();
        QTRY_COMPARE(pagesAsked().size(), 2);
        world().advanceClock(1000);
        picker->refreshHistroyScriptContent();
        QTest::qWait(100);
        QCOMPARE(pagesAsked().size(), 2);
        // 1000 + 1 makes 1001 since the last accepted refresh. The ignored call in between must
        // not restart the count, or this one would come only 1 after it and be ignored too.
        world().advanceClock(1);
        picker->refreshHistroyScriptContent();
        QTRY_COMPARE(pagesAsked().size(), 3);
        // Still 5 and not 10 or 15: a refresh replaces the list and does not add to it.
        QTRY_COMPARE(picker->shots().size(), 5);
    }

    void aPageAnsweredAfterARefreshIsDropped()
    {
        seedHistory(25);
        world().scripts().setDelay(ScriptEndpoints::History, 400);
        HistroyScriptWaterfall* picker = makePicker();
        // The first request must have reached the server before the refresh, so that two answers
        // for page one are under way.
        QTRY_COMPARE(pagesAsked().size(), 1);
        world().advanceClock(1001);
        picker->refreshHistroyScriptContent();
        QTRY_COMPARE(pagesAsked().size(), 2);
        QTRY_COMPARE(picker->shots().size(), 20);
        // Outlasts the delay of 400, so both answers are in. Had the outdated one been taken as
        // well, there would be 40 shots or a page number of 3.
        QTest::qWait(500);
        QCOMPARE(picker->shots().size(), 20);
        QCOMPARE(picker->pageNumber(), 2);
    }

    void aPullAtTheTopRefreshes()
    {
        seedHistory(3);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 3);
        world().advanceClock(1001);
        QWidget* viewport = picker->grid()->viewport();
        // Two wheel notches upwards, 120 each, on a list already at its top. Together they lead to
        // one refresh: the first load plus one makes two requests.
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        QTRY_COMPARE(pagesAsked().size(), 2);
        QVERIFY(!picker->pull()->indicatorShown());
    }

    void marksAreHandedOverInListOrder()
    {
        seedHistory(4);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 4);
        bool closed = false;
        connect(picker, &HistroyScriptWaterfall::closeRequested, this, [&closed] { closed = true; });
        // Marked as 3, then 1, yet handed over as h1, h3: the order comes from the list and not
        // from the clicks.
        for (int index : { 3, 1 })
            QTest::mouseClick(picker->card(index), Qt::LeftButton, {}, picker->card(index)->rect().center());
        QVERIFY(picker->card(3)->isMarked());
        QTest::mouseClick(picker->importButton(), Qt::LeftButton);
        // Checked without polling, so the picker has to hand over and ask to be closed within the
        // click itself.
        QVERIFY(closed);
        QCOMPARE(m_imports.size(), 1);
        QCOMPARE(m_imports.first().size(), 2);
        QCOMPARE(*m_imports.first().at(0).focalLength, QStringLiteral("h1"));
        QCOMPARE(*m_imports.first().at(1).focalLength, QStringLiteral("h3"));
    }

    void backHandsNothingOver()
    {
        seedHistory(2);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 2);
        // A card is marked first, so that going back has something it could wrongly hand over.
        QTest::mouseClick(picker->card(0), Qt::LeftButton, {}, picker->card(0)->rect().center());
        bool closed = false;
        connect(picker, &HistroyScriptWaterfall::closeRequested, this, [&closed] { closed = true; });
        QTest::mouseClick(picker->backButton(), Qt::LeftButton);
        QVERIFY(closed);
        QVERIFY(m_imports.isEmpty());
    }

    void aLongPressRemovesTheShotFromTheHistory()
    {
        seedHistory(3);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 3);
        // Read before the removal, as the shot at index 1 is another one afterwards.
        const qint64 scriptId = picker->shots().at(1).scriptId;
        Q_EMIT picker->card(1)->longPressed();
        // The question appears only later, so the click is tried again until there is a button to
        // take it.
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        QTRY_COMPARE(picker->shots().size(), 2);
        QCOMPARE(world().requests(ScriptEndpoints::Delete).last().queryValues("script_id"),
            QStringList { QString::number(scriptId) });
        QCOMPARE(world().scripts().history().size(), 2);
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("删除成功")));
    }

    void aRemovalWhoseReplyIsLostIsDoneByItsRetry()
    {
        seedHistory(3);
        HistroyScriptWaterfall* picker = makePicker();
        QTRY_COMPARE(picker->shots().size(), 3);
        const qint64 scriptId = picker->shots().at(1).scriptId;
        world().platform().server().loseRepliesTo({ ScriptEndpoints::Base + ScriptEndpoints::Delete });
        // A failed check returns from the test at once; the guard makes the server answer again on
        // that path too.
        const auto answerAgain = qScopeGuard([] { world().platform().server().loseRepliesTo({}); });
        Q_EMIT picker->card(1)->longPressed();
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        // Removed on the server; unknown here: the shot stays and nothing says it failed to go.
        QTRY_COMPARE(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        QCOMPARE(world().scripts().history().size(), 2);
        QCOMPARE(picker->shots().size(), 3);
        world().platform().server().loseRepliesTo({});
        // The retry finds it gone: that is the removal done.
        Q_EMIT picker->card(1)->longPressed();
        QVERIFY(QTest::qWaitFor([] { return world().click(QStringLiteral("确认")); }));
        QTRY_COMPARE(picker->shots().size(), 2);
        // At least two, because the test leaves open whether the client repeats a request by
        // itself.
        QVERIFY(world().requests(ScriptEndpoints::Delete).size() >= 2);
        QCOMPARE(world().requests(ScriptEndpoints::Delete).last().queryValues("script_id"),
            QStringList { QString::number(scriptId) });
        QTRY_VERIFY(world().toastTexts().contains(QStringLiteral("删除成功")));
        // Still the one alert from the first try: the retry adds none.
        QCOMPARE(world().alertTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
    }
};

// The class is declared in a .cpp file, so the moc output included below is needed for its
// Q_OBJECT parts to link.
KOLVANE_TEST_CLASS(TestHistoryPicker)
#include "test_history_picker.moc"
