/*
 * Drives the overlay widgets through the same free functions and DialogManager calls that
 * application code would use, then inspects the widgets they leave under a test window. Toasts and
 * the friend request notice are checked against a ManualClock, so each test steps to the exact
 * millisecond where something should change. Dialogs run as coroutines whose results are caught
 * through QCoro::connect into local variables, while simulated clicks and keys land on the barrier
 * or its buttons. The window is rebuilt around each test, and the router, which is shared by the
 * whole process, is reset after it.
 */
#include "ManualClock.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "router/Router.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/customSnackbar/ConfirmDialog.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/FriendRequestNotice.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayTimer.h"
#include "widgets/overlay/Toast.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Filters on isDismissed() and not on mere existence, because a dismissed toast may still be a
// child of the host. The search is recursive, so passing the window also finds toasts shown on the
// page inside it. Tests index the result as first shown, second shown, and so rely on the order
// findChildren gives.
QList<Toast*> visibleToasts(QWidget* host)
{
    QList<Toast*> shown;
    for (Toast* toast : host->findChildren<Toast*>()) {
        if (!toast->isDismissed())
            shown.append(toast);
    }
    return shown;
}

// Returns the first barrier on screen, or null when there is none, so tests use it both to reach
// an open dialog and to prove that it closed. isVisible() is true only if the host window is shown
// too, which init() takes care of.
ModalBarrier* barrierOf(QWidget* host)
{
    for (ModalBarrier* barrier : host->findChildren<ModalBarrier*>()) {
        if (barrier->isVisible())
            return barrier;
    }
    return nullptr;
}

// Receives the result of an awaited dialog. The done flag is kept apart from the value because T
// can itself be an optional: a dialog closed without an answer gives done = true and an engaged
// value holding an empty optional<bool>. Read the value only once done is true.
template <typename T> struct Pending {
    std::optional<T> value;
    bool done = false;
};
} // namespace

// Qt Test calls init() and cleanup() around every test function, and again for each data row, so
// no row sees overlays left by another.
class TestOverlays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        // The page fills the window and is what most tests pass as the parent for overlays, while
        // lookups start from the window.
        m_page = new QWidget(m_window.get());
        m_page->setGeometry(0, 0, 1000, 600);
        m_window->show();
    }
    void cleanup()
    {
        // Destroys the page and the overlays under it as well. After a test that has already reset
        // the window this does nothing.
        m_window.reset();
        // The router outlives the test object's window, so a location reached in one test would
        // otherwise carry over into the next.
        router().resetForTest();
    }

    void toastDurations_data()
    {
        QTest::addColumn<int>("kind");
        // Time on screen after the entrance, in milliseconds. With the 500 ms entrance, the 1500
        // row must still be showing at 1999 and be gone at 2000.
        QTest::addColumn<int>("displayMs");
        QTest::newRow("error") << 0 << 1500;
        QTest::newRow("success default") << 1 << 1500;
        QTest::newRow("success 5 s") << 2 << 5000;
        QTest::newRow("upload") << 3 << 10000;
        QTest::newRow("download") << 4 << 10000;
    }
    void toastDurations()
    {
        QFETCH(int, kind);
        QFETCH(int, displayMs);
        // The clock is not handed to the toasts, so it is created before the first one is shown.
        ManualClock clock;
        switch (kind) {
        case 0:
            showErrorToast(m_page, QStringLiteral("保存失败"));
            break;
        case 1:
            showSuccessToast(m_page, QStringLiteral("已保存"));
            break;
        case 2:
            // The optional third argument replaces the default display time; the case above leaves
            // it out to check that default.
            showSuccessToast(m_page, QStringLiteral("已保存"), 5000);
            break;
        case 3:
            uploadToast(m_page);
            break;
        default:
            downloadToast(m_page);
            break;
        }
        QCOMPARE(visibleToasts(m_window.get()).size(), 1);
        // It slides in for half a second, then stays its display time.
        clock.advance(Toast::EntranceMs + displayMs - 1);
        QCOMPARE(visibleToasts(m_window.get()).size(), 1);
        clock.advance(1);
        QCOMPARE(visibleToasts(m_window.get()).size(), 0);
    }

    void toastTexts()
    {
        ManualClock clock;
        showErrorToast(m_page, QStringLiteral("保存失败"));
        uploadToast(m_page);
        downloadToast(m_page);
        const QList<Toast*> toasts = visibleToasts(m_window.get());
        // The clock is never advanced here, so all three toasts are still up together.
        QCOMPARE(toasts.size(), 3);
        QCOMPARE(toasts[0]->kind(), Toast::Kind::Error);
        QCOMPARE(toasts[0]->text(), QStringLiteral("保存失败"));
        QCOMPARE(toasts[1]->kind(), Toast::Kind::Success);
        QCOMPARE(toasts[1]->text(), QStringLiteral("已添加至上传列表"));
        QCOMPARE(toasts[1]->actionText(), QStringLiteral("点击查看"));
        QCOMPARE(toasts[2]->text(), QStringLiteral("已添加至下载列表"));
    }

    // The second toast starts 1000 ms after the first. Each lives 500 + 1500 ms, so the first ends
    // at 2000 and the second at 3000; showing the second must neither prolong nor replace the
    // first.
    void twoErrorToastsEachKeepTheirTime()
    {
        ManualClock clock;
        showErrorToast(m_page, QStringLiteral("第一"));
        clock.advance(1000);
        showErrorToast(m_page, QStringLiteral("第二"));
        QList<Toast*> toasts = visibleToasts(m_window.get());
        QCOMPARE(toasts.size(), 2);
        // Stacked, not on top of each other.
        QCoreApplication::processEvents();
        // Placement may need the event loop, so this polls in real time. The manual clock stays at
        // 1000 meanwhile, and the sums below still hold.
        QTRY_VERIFY(toasts[1]->y() >= toasts[0]->y() + toasts[0]->height());
        clock.advance(1000);
        toasts = visibleToasts(m_window.get());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->text(), QStringLiteral("第二"));
        clock.advance(1000);
        QCOMPARE(visibleToasts(m_window.get()).size(), 0);
    }

    void aMessageLongerThanALineStaysUntilClosed_data()
    {
        // True for text that would not fit on one line, either by its length or because it holds a
        // line break.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stays");
        QTest::newRow("one line") << QStringLiteral("保存失败") << false;
        QTest::newRow("a path") << QStringLiteral("更新包已下载到 /home/user/.local/share/kolvanedisk/Downloads/"
                                                  "kolvanedisk-9.0.0.deb，但无法打开，请手动安装")
                                << true;
        QTest::newRow("two lines") << QStringLiteral("上传失败\n请稍后重试") << true;
    }
    void aMessageLongerThanALineStaysUntilClosed()
    {
        QFETCH(QString, text);
        QFETCH(bool, stays);
        ManualClock clock;
        showErrorToast(m_page, text);
        QList<Toast*> toasts = visibleToasts(m_window.get());
        QCOMPARE(toasts.size(), 1);
        Toast* toast = toasts.first();
        QCOMPARE(toast->staysUntilDismissed(), stays);
        auto* label = toast->findChild<QLabel*>("toastText");
        // A message that stays can be selected with the mouse; a passing one cannot.
        QCOMPARE(bool(label->textInteractionFlags() & Qt::TextSelectableByMouse), stays);
        auto* close = toast->findChild<QPushButton*>("toastClose");
        // The close button exists only on toasts that stay, which is why the short row returns
        // before the click further down.
        QCOMPARE(close != nullptr, stays);
        // A full minute past the normal end, so a toast still there has no timer running on the
        // usual scale.
        clock.advance(Toast::EntranceMs + Toast::ErrorDisplayMs + 60000);
        QCOMPARE(visibleToasts(m_window.get()).size(), stays ? 1 : 0);
        if (!stays)
            return;
        // The whole text is on the card, not cut at a line.
        QVERIFY(label->height() >= 2 * label->fontMetrics().lineSpacing());
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(visibleToasts(m_window.get()).size(), 0);
    }

    // Several loads failing at once for one reason say it once; once that
    // toast has gone, the next failure is told again.
    void theSameFailureWhileItShowsIsToldOnce()
    {
        ManualClock clock;
        showErrorToastOnce(m_page, QStringLiteral("网络异常，请稍后重试"));
        showErrorToastOnce(m_page, QStringLiteral("网络异常，请稍后重试"));
        showErrorToastOnce(m_page, QStringLiteral("保存失败"));
        QList<Toast*> toasts = visibleToasts(m_window.get());
        // Three calls give two toasts: the repeated text is dropped, the different one is not.
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0]->kind(), Toast::Kind::Error);
        QCOMPARE(toasts[0]->text(), QStringLiteral("网络异常，请稍后重试"));
        QCOMPARE(toasts[0]->displayMs(), Toast::ErrorDisplayMs);
        QCOMPARE(toasts[1]->text(), QStringLiteral("保存失败"));
        // A success never stands in for a failure of the same words.
        showSuccessToast(m_page, QStringLiteral("网络异常，请稍后重试"));
        showErrorToastOnce(m_page, QStringLiteral("网络异常，请稍后重试"));
        // The two failures plus the success make three. The repeated failure adds nothing, since
        // its first toast is still showing.
        QCOMPARE(visibleToasts(m_window.get()).size(), 3);
        // Everything was shown at clock zero with the same default time, so one step clears all
        // three and the text may be shown again.
        clock.advance(Toast::EntranceMs + Toast::ErrorDisplayMs);
        QCOMPARE(visibleToasts(m_window.get()).size(), 0);
        showErrorToastOnce(m_page, QStringLiteral("网络异常，请稍后重试"));
        QCOMPARE(visibleToasts(m_window.get()).size(), 1);
    }

    void clickViewOpensTheTransferList_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }

    void clickViewOpensTheTransferList()
    {
        QFETCH(bool, upload);
        ManualClock clock;
        QWidget root;
        router().attach(&root);
        // Starts from another location, so the check below can only pass if the link moved the
        // router.
        router().go("photo");
        if (upload)
            uploadToast(m_page);
        else
            downloadToast(m_page);
        // value(0) gives null on an empty list, so a missing toast fails the next check and does
        // not crash the test.
        Toast* toast = visibleToasts(m_window.get()).value(0);
        QVERIFY(toast);
        auto* link = toast->findChild<QLabel*>("toastAction");
        QVERIFY(link);
        // Emitting the signal directly tests the reaction to the link without depending on where
        // its text is drawn.
        Q_EMIT link->linkActivated(QStringLiteral("action"));
        // The tasks waiting or running: where a task just added is, also once it has started.
        QCOMPARE(router().location(), QStringLiteral("/transferList?status=1%2C2"));
        QVERIFY(toast->isDismissed());
    }

    // A card sliding in to its place below the others passes beneath them:
    // a click on a link already shown is never caught by it.
    void aNewToastSlidesInBeneathTheShownOnes()
    {
        ManualClock clock;
        uploadToast(m_page);
        Toast* first = visibleToasts(m_window.get()).value(0);
        QVERIFY(first);
        clock.advance(Toast::EntranceMs);
        QTRY_COMPARE(first->y(), 16);
        auto* link = first->findChild<QLabel*>(QStringLiteral("toastAction"));
        // Kept in window coordinates, because childAt() below is asked of the window. The point
        // stays right as long as the first card does not move.
        const QPoint onLink = link->mapTo(m_window.get(), link->rect().center());
        // In place, the card takes clicks.
        QTRY_COMPARE(m_window->childAt(onLink), link);
        showSuccessToast(m_page, QStringLiteral("图片已全部上传 图片已全部上传 图片已全部上传"));
        Toast* second = visibleToasts(m_window.get()).value(1);
        QVERIFY(second);
        // Half way down its slide the second card crosses the first one.
        second->move(second->x(), first->y());
        QCOMPARE(m_window->childAt(onLink), link);
    }

    void friendRequestNotice()
    {
        ManualClock clock;
        QWidget* active = m_window.get();
        // showCustomSnackbar() takes no parent, and the notice is then looked for in the active
        // window, so the test window has to be made active first.
        QApplication::setActiveWindow(active);
        showCustomSnackbar();
        auto* notice = active->findChild<FriendRequestNotice*>();
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel*>("noticeTitle")->text(), QStringLiteral("通知"));
        QCOMPARE(notice->findChild<QLabel*>("noticeMessage")->text(), QStringLiteral("您有新的好友申请"));
        // The notice has three phases: slide in, stay, slide out. It begins leaving exactly at
        // AnimationMs + DisplayMs and is deleted only after a further AnimationMs.
        clock.advance(FriendRequestNotice::AnimationMs + FriendRequestNotice::DisplayMs - 1);
        QVERIFY(!notice->isLeaving());
        clock.advance(1);
        QVERIFY(notice->isLeaving());
        // The QPointer turns null when the notice is destroyed; the raw pointer must not be used
        // after the next step.
        QPointer<FriendRequestNotice> gone(notice);
        clock.advance(FriendRequestNotice::AnimationMs);
        QTRY_VERIFY(gone.isNull());
    }

    void confirmDialogAnswers_data()
    {
        // The object name of the button to click, used with findChild().
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("取消") << "cancelButton" << false;
        QTest::newRow("确认") << "confirmButton" << true;
    }
    void confirmDialogAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        Pending<std::optional<bool>> result;
        QCoro::connect(DialogManager::showConfirmDialog(m_page, QStringLiteral("确定删除？")), this,
            [&result](std::optional<bool> value) {
                result.value = value;
                result.done = true;
            });
        // Looked up with no event loop turn in between, so the dialog must be on screen by the
        // time the call returns.
        ModalBarrier* barrier = barrierOf(m_window.get());
        QVERIFY(barrier);
        auto* dialog = qobject_cast<ConfirmDialog*>(barrier->dialog());
        QCOMPARE(dialog->message(), QStringLiteral("确定删除？"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_VERIFY(result.done);
        QCOMPARE(*result.value, std::optional<bool>(answer));
        QVERIFY(!barrierOf(m_window.get()));
    }

    // The same click beside the dialog has two outcomes. An ordinary dialog closes with an empty
    // optional, which is distinct from false for cancel. A forced one has no cancel button and
    // ignores both the outside click and Escape, so confirming is the way out that is tested.
    void clickOutsideGivesNothingUnlessForced()
    {
        Pending<std::optional<bool>> free;
        QCoro::connect(DialogManager::showConfirmDialog(m_page, QStringLiteral("继续？")), this,
            [&free](std::optional<bool> value) {
                free.value = value;
                free.done = true;
            });
        // Barrier coordinates: the point (5, 5) is in the top left corner, away from the dialog.
        QTest::mouseClick(barrierOf(m_window.get()), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(free.done);
        QCOMPARE(*free.value, std::optional<bool>());

        Pending<std::optional<bool>> forced;
        QCoro::connect(DialogManager::showConfirmDialog(m_page, QStringLiteral("必须更新"), true), this,
            [&forced](std::optional<bool> value) {
                forced.value = value;
                forced.done = true;
            });
        ModalBarrier* barrier = barrierOf(m_window.get());
        QVERIFY(barrier);
        QVERIFY(!barrier->dialog()->findChild<QPushButton*>("cancelButton"));
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(barrier, Qt::Key_Escape);
        // The answer arrives through the event loop, so it gets 50 ms to turn up wrongly before
        // the test concludes that none came.
        QTest::qWait(50);
        QVERIFY(!forced.done);
        QCOMPARE(barrierOf(m_window.get()), barrier);
        QTest::mouseClick(barrier->dialog()->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(forced.done);
        QCOMPARE(*forced.value, std::optional<bool>(true));
    }

    // This is the free function showConfirmDialog, not the DialogManager one. It opens
    // customSnackbar::ConfirmDialog, a different class of the same name, and yields a plain bool:
    // with no empty state, going back counts as false.
    void contentConfirmDialogClosesByItsButtonsOnly()
    {
        Pending<bool> result;
        QCoro::connect(showConfirmDialog(m_page, QStringLiteral("确定提交？")), this, [&result](bool value) {
            result.value = value;
            result.done = true;
        });
        ModalBarrier* barrier = barrierOf(m_window.get());
        auto* dialog = qobject_cast<customSnackbar::ConfirmDialog*>(barrier->dialog());
        QVERIFY(dialog);
        QVERIFY(dialog->width() <= customSnackbar::ConfirmDialog::MaxWidth);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(!result.done);
        QTest::mouseClick(dialog->findChild<QPushButton*>("backButton"), Qt::LeftButton);
        QTRY_VERIFY(result.done);
        QCOMPARE(*result.value, false);
    }

    void alertClosesByAClickBeside()
    {
        // An alert has no answer to carry, so a flag is enough here in place of Pending.
        bool closed = false;
        QCoro::connect(
            DialogManager::showSimpleAlert(m_page, QStringLiteral("已复制")), this, [&closed] { closed = true; });
        ModalBarrier* barrier = barrierOf(m_window.get());
        QCOMPARE(qobject_cast<SimpleAlert*>(barrier->dialog())->message(), QStringLiteral("已复制"));
        // A click on the alert itself must not reach the barrier as a click beside it, so the
        // alert has to stay open.
        QTest::mouseClick(barrier->dialog(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!closed);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(closed);
    }

    // Code awaiting the dialog must resume even if the parent window is destroyed while it is
    // open. Without an answer the coroutine would never finish; here it ends with false, as if the
    // user had gone back.
    void aDialogWhoseWindowGoesAwayStillAnswers()
    {
        Pending<bool> result;
        QCoro::connect(showConfirmDialog(m_page, QStringLiteral("确定？")), this, [&result](bool value) {
            result.value = value;
            result.done = true;
        });
        QVERIFY(barrierOf(m_window.get()));
        // Also deletes m_page, so neither the page nor the barrier may be touched from here on.
        m_window.reset();
        QTRY_VERIFY(result.done);
        QCOMPARE(*result.value, false);
    }

private:
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; valid only while the window lives and set again by init().
    QWidget* m_page = nullptr;
};

// Q_OBJECT is used in a source file here, so the moc include has to come after the class
// definition.
KOLVANE_TEST_CLASS(TestOverlays)
#include "tst_overlays.moc"
