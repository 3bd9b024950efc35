/*
 * Tests a `CustomTabView` through its geometry getters, its `changed` signal and the events sent
 * to its header strip and pages. `Harness` plays the owner: it connects `changed` to
 * `setCurrentIndex`, so a click or shortcut goes out as a signal and comes back as the new index.
 * The headers share the strip equally between a least and a greatest width, and scroll once they
 * no longer fit. Scrolling by the buttons or by a selection is polled, while the wheel acts at
 * once.
 */
#include "SuiteMain.h"

#include "platform/views/CustomTabView.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using kolvane::views::CustomTabView;

namespace {

// The labels are made without a parent, so whoever receives the list has to take them over; here
// it goes to `setTabs`.
QList<CustomTabView::Tab> threeTabs()
{
    QList<CustomTabView::Tab> tabs;
    for (const char* text : { "原图", "已选", "精修" }) {
        tabs.append(CustomTabView::Tab { QString::fromUtf8(text), new QLabel(QString::fromUtf8(text)) });
    }
    return tabs;
}

// A tab view as the pictures page uses it, answering its own `changed`.
struct Harness {
    CustomTabView view;
    explicit Harness(int width, int tabs = 3)
    {
        auto all = threeTabs();
        // Starts after the three named tabs, so a count of 5 adds "tab 4" and "tab 5".
        for (int i = 3; i < tabs; ++i) {
            all.append(CustomTabView::Tab { QString("tab %1").arg(i + 1), new QLabel });
        }
        view.setTabs(all.mid(0, tabs));
        view.resize(width, 300);
        QObject::connect(&view, &CustomTabView::changed, &view, &CustomTabView::setCurrentIndex);
        view.show();
    }
};

} // namespace

class TestTabView : public QObject {
    Q_OBJECT
private slots:
    void widthsAndScrollButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("tabWidth");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("600 px") << 600 << 200.0 << false;
        // 1200 / 3 would be 400, but a header grows no wider than 240, and the rest of the strip
        // stays empty.
        QTest::newRow("1200 px") << 1200 << 240.0 << false;
        // 200 / 3 is about 67, less than the 80 a header keeps. Three of them need 240, which does
        // not fit, so the buttons appear.
        QTest::newRow("200 px") << 200 << 80.0 << true;
    }
    void widthsAndScrollButtons()
    {
        QFETCH(int, width);
        QFETCH(qreal, tabWidth);
        QFETCH(bool, buttons);
        Harness h(width);
        QCOMPARE(h.view.tabWidth(), tabWidth);
        QCOMPARE(h.view.scrollButtonsShown(), buttons);
        if (buttons) {
            // At offset 0 there is nothing to go back to; at the far end, below, the two buttons
            // change roles.
            QVERIFY(!h.view.backwardEnabled());
            QVERIFY(h.view.forwardEnabled());
            // One press moves one tab (the whole scrollable length shared by the tabs), animated.
            const qreal step = (h.view.maxScrollOffset()
                                   + (h.view.forwardButton()->x() - h.view.backwardButton()->geometry().right() - 1))
                / 3;
            // The strip between the buttons plus the length hidden beyond it is the full header
            // length, 3 × 80 = 240, so one step is 80.
            h.view.forwardButton()->click();
            QTRY_COMPARE(h.view.scrollOffset(), step);
            // Clicked only after the first step has settled. With 136 px between the buttons the
            // offset can reach 240 - 136 = 104, so the second step stops there and not at 160.
            h.view.forwardButton()->click();
            QTRY_COMPARE(h.view.scrollOffset(), h.view.maxScrollOffset());
            QVERIFY(h.view.backwardEnabled());
            QVERIFY(!h.view.forwardEnabled());
        }
    }

    void footerTakesItsPlaceWithAGap()
    {
        CustomTabView view;
        view.setTabs(threeTabs());
        auto* footer = new QWidget;
        footer->setFixedSize(112, 24);
        view.setFooter(footer);
        view.resize(724, 300); // 724 − 112 − 12 = 600 for the headers
        view.show();
        QCOMPARE(view.tabWidth(), 200.0);
        // `QRect::right()` is left + width - 1, so a footer flush with the edge of a 724 px view
        // ends at 723.
        QCOMPARE(footer->geometry().right(), 723);
        QVERIFY(!view.scrollButtonsShown());
    }

    void shortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected"); // −1: nothing emitted
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << 0;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << 1;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << 2;
        // There is no fifth tab: the key is ignored and does not fall back to the last one.
        QTest::newRow("Ctrl+5 with three tabs") << int(Qt::Key_5) << -1;
        // 9 stands for the last tab whatever the count: index 2 here, not 8.
        QTest::newRow("Ctrl+9 is the last") << int(Qt::Key_9) << 2;
        QTest::newRow("Ctrl+W closes nothing") << int(Qt::Key_W) << -1;
        QTest::newRow("Ctrl+F4 closes nothing") << int(Qt::Key_F4) << -1;
        QTest::newRow("Ctrl+T adds nothing") << int(Qt::Key_T) << -1;
    }
    void shortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        Harness h(600);
        // Done before the spy exists, so it is not counted. Tab 1 is now current, which makes
        // Ctrl+2 ask for the tab already shown; one signal is expected even then.
        h.view.setCurrentIndex(1);
        QSignalSpy spy(&h.view, &CustomTabView::changed);
        // From inside the page, as a user types while a list has focus.
        QWidget* inner = h.view.body(1);
        inner->setFocusPolicy(Qt::StrongFocus);
        QTest::keyClick(inner, Qt::Key(key), Qt::ControlModifier);
        if (expected < 0) {
            QCOMPARE(spy.count(), 0);
            QCOMPARE(h.view.currentIndex(), 1);
            // Counted as well, since a missing signal alone would not show that no tab was closed
            // or added.
            QCOMPARE(h.view.count(), 3);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), expected);
        }
    }

    void clickSelectsAndMiddleClickDoesNothing()
    {
        Harness h(600);
        QSignalSpy spy(&h.view, &CustomTabView::changed);
        QTest::mouseClick(&h.view, Qt::MiddleButton, {}, h.view.headerRect(2).center());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(h.view.count(), 3);
        // The headers belong to a child widget, so the click goes to the child found at that
        // point, with the position mapped into its coordinates.
        QWidget* strip = h.view.childAt(h.view.headerRect(2).center());
        QVERIFY(strip);
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->mapFrom(&h.view, h.view.headerRect(2).center()));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(h.view.currentIndex(), 2);
    }

    void dividersAvoidTheSelectedHeader()
    {
        Harness h(600);
        h.view.setCurrentIndex(1);
        // Header 1 is selected, so the dividers on both its sides, 0 and 1, are hidden, and 2,
        // which does not touch it, stays.
        QVERIFY(!h.view.dividerShown(0));
        QVERIFY(!h.view.dividerShown(1));
        QVERIFY(h.view.dividerShown(2));
    }

    void wheelDownMovesOneTabTowardsTheEnd()
    {
        Harness h(200, 5); // 5 × 80 px in 136 px between the buttons
        QVERIFY(h.view.scrollButtonsShown());
        QWidget* strip = h.view.childAt(h.view.headerRect(0).center());
        // Visible width plus hidden length is the full header length: 136 + 264 = 400, and 400 / 5
        // = 80 for one tab.
        const qreal step = (strip->width() + h.view.maxScrollOffset()) / 5;
        const QPointF at(10, 10);
        // One notch of a common mouse wheel is 120 in Qt's angle units; a negative y means turning
        // down.
        QWheelEvent down(at, strip->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &down);
        QCOMPARE(h.view.scrollOffset(), step); // at once, no animation
        // An accepted wheel event is not passed on to a parent, which might scroll as well.
        QVERIFY(down.isAccepted());
        QWheelEvent up(at, strip->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip, &up);
        QCOMPARE(h.view.scrollOffset(), 0.0);
    }

    void selectingScrollsTheHeaderIntoView()
    {
        Harness h(200, 5);
        h.view.setCurrentIndex(4);
        // The last header spans 320 to 400, so bringing its end into 136 px takes 400 - 136 = 264,
        // the greatest offset.
        QTRY_COMPARE(h.view.scrollOffset(), h.view.maxScrollOffset());
        h.view.setCurrentIndex(0);
        QTRY_COMPARE(h.view.scrollOffset(), 0.0);
    }

    void noTabsShowsStripAndFooterOnly()
    {
        // `setTabs` is never called: the footer must show without any tab, and there is no page to
        // show.
        CustomTabView view;
        auto* footer = new QWidget;
        footer->setFixedSize(100, 24);
        view.setFooter(footer);
        view.resize(600, 300);
        view.show();
        QVERIFY(!view.bodyShown());
        QVERIFY(footer->isVisible());
        QCOMPARE(view.count(), 0);
    }
};

KOLVANE_TEST_CLASS(TestTabView)
#include "test_tab_view.moc"
