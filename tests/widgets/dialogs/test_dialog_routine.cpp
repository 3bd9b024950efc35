/*
 * Checks the path a dialog takes: DialogManager::open lays a ModalBarrier over the window, and its
 * task ends with the answer given to finish, or with nothing. The later tests navigate, resize and
 * send messages early, to see that overlays stay on top, keep centred and wait for a window. The
 * router and OverlayHost are shared between tests, so both are reset before and after each one.
 */
#include "ManualClock.h"
#include "SuiteMain.h"
#include "chat/startup/ToastUtils.h"
#include "main/MyApp.h"
#include "router/Router.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/overlay/FriendRequestNotice.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Follows a dialog's outcome without blocking the test.
struct Outcome {
    // Empty both while the dialog is open and when it closed without an answer; `done` tells the
    // two apart.
    std::optional<int> value;
    bool done = false;
};

// Returns at once, so the test can click while the dialog is open. The callback writes through a
// reference, so the Outcome has to live until the task ends; the callers wait for `done`.
void follow(QCoro::Task<std::optional<int>>&& task, QObject* context, Outcome& outcome)
{
    QCoro::connect(std::move(task), context, [&outcome](std::optional<int> value) {
        outcome.value = value;
        outcome.done = true;
    });
}

// Made without a parent: the tests hand it to DialogManager::open and expect it to be deleted
// along with the dialog.
QWidget* card()
{
    auto* content = new QWidget;
    content->setProperty("kind", "card");
    content->setAttribute(Qt::WA_StyledBackground);
    content->resize(200, 120);
    return content;
}

// What the user sees at a point of the window: the deepest widget there.
QWidget* topAt(QWidget* window, QPoint point) { return window->childAt(point); }

// Walks up the parents from `inner`. A widget counts as within itself, and a null `inner` is
// within nothing.
bool within(const QWidget* inner, const QWidget* outer)
{
    for (const QWidget* w = inner; w; w = w->parentWidget()) {
        if (w == outer)
            return true;
    }
    return false;
}
} // namespace

class TestDialogRoutine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        router().resetForTest();
        OverlayHost::resetForTest();
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        router().resetForTest();
        OverlayHost::resetForTest();
    }

    void contentAnswersThroughTheRoutine_data()
    {
        QTest::addColumn<int>("answer");
        // Zero is an answer like any other: an optional holding 0 is not equal to an empty one.
        QTest::newRow("0") << 0;
        QTest::newRow("7") << 7;
    }
    void contentAnswersThroughTheRoutine()
    {
        QFETCH(int, answer);
        QWidget* content = card();
        auto* button = new QPushButton(QStringLiteral("确认"), content);
        connect(button, &QPushButton::clicked, content, [content, answer] { DialogManager::finish(content, answer); });
        // Turns null when the content is deleted, which a plain pointer could not show.
        QPointer<QWidget> watched(content);
        Outcome outcome;
        follow(DialogManager::open(m_window.get(), content), this, outcome);
        QVERIFY(content->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.value, std::optional<int>(answer));
        // The content goes with its dialog.
        QTRY_VERIFY(watched.isNull());
        QVERIFY(!m_window->findChild<ModalBarrier*>());
    }

    void closingBesideItDependsOnTheChoice_data()
    {
        QTest::addColumn<bool>("outsideCloses");
        QTest::newRow("by an outside click") << true;
        QTest::newRow("by its content only") << false;
    }
    void closingBesideItDependsOnTheChoice()
    {
        QFETCH(bool, outsideCloses);
        QWidget* content = card();
        Outcome outcome;
        follow(DialogManager::open(m_window.get(), content,
                   outsideCloses ? DialogManager::Closing::ByOutsideClick : DialogManager::Closing::ByContentOnly),
            this, outcome);
        auto* barrier = m_window->findChild<ModalBarrier*>();
        // A 200 by 120 card centred in the 600 by 400 window would start at (200, 140), so (3, 3)
        // lies well outside it.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        // The barrier is used again after the click, so closing must not delete it within the
        // click itself.
        QTest::keyClick(barrier, Qt::Key_Escape);
        if (outsideCloses) {
            QTRY_VERIFY(outcome.done);
        } else {
            // That nothing happens cannot be polled for, so a wrong closing gets 50 ms to show
            // itself.
            QTest::qWait(50);
            QVERIFY(!outcome.done);
            DialogManager::dismiss(content);
            QTRY_VERIFY(outcome.done);
        }
        // An outside click and dismiss() both end without a value, so callers can tell them from
        // any button's answer.
        QCOMPARE(outcome.value, std::optional<int>());
    }

    void withoutAWindowTheOutcomeIsNothing()
    {
        m_window.reset();
        // Leaves no active window that could stand in for the null one passed below.
        QApplication::setActiveWindow(nullptr);
        QPointer<QWidget> content(card());
        Outcome outcome;
        follow(DialogManager::open(nullptr, content), this, outcome);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.value, std::optional<int>());
        // The content is deleted even though no dialog was shown, so the caller has nothing to
        // clean up.
        QTRY_VERIFY(content.isNull());
    }

    // The routine's fixes hold for each of the client's dialogs.
    void everyDialogGoesThroughTheBarrier_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("DialogManager confirm") << 0;
        QTest::newRow("captcha") << 1;
        QTest::newRow("alert") << 2;
        QTest::newRow("content confirm") << 3;
    }
    void everyDialogGoesThroughTheBarrier()
    {
        QFETCH(int, which);
        switch (which) {
        case 0:
            DialogManager::showConfirmDialog(m_window.get(), QStringLiteral("确定？"));
            break;
        case 1:
            DialogManager::showCaptchaDialog(m_window.get());
            break;
        case 2:
            DialogManager::showSimpleAlert(m_window.get(), QStringLiteral("已复制"));
            break;
        default:
            // The free function of this name, not the DialogManager member that case 0 calls.
            showConfirmDialog(m_window.get(), QStringLiteral("确定提交？"));
            break;
        }
        auto* barrier = m_window->findChild<ModalBarrier*>();
        QVERIFY(barrier);
        QVERIFY(barrier->isVisible());
        QVERIFY(barrier->dialog()->isVisible());
        barrier->finish(-1);
    }

    // A top-level navigation puts the new page below what is laid over the root view.
    void overlaysStayAbovePagesAfterNavigation_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("dialog") << 0;
        QTest::newRow("toast") << 1;
        QTest::newRow("friend-request notice") << 2;
    }
    void overlaysStayAbovePagesAfterNavigation()
    {
        QFETCH(int, which);
        // Declared before the root window, so it is destroyed after it.
        ManualClock clock;
        MyApp root;
        root.resize(1000, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        router().attach(root.pageArea());
        router().go(QStringLiteral("photo"));

        QWidget* overlay = nullptr;
        switch (which) {
        case 0: {
            QWidget* content = card();
            DialogManager::open(&root, content);
            overlay = root.findChild<ModalBarrier*>();
            break;
        }
        case 1:
            showErrorToast(&root, QStringLiteral("您的账号已在其他设备登录"));
            QCoreApplication::processEvents();
            // Picked by its text, since the shell may have put up a toast of its own.
            for (Toast* toast : root.findChildren<Toast*>()) {
                if (toast->text() == QStringLiteral("您的账号已在其他设备登录"))
                    overlay = toast;
            }
            break;
        default:
            showCustomSnackbar();
            QCoreApplication::processEvents();
            overlay = root.findChild<FriendRequestNotice*>();
            break;
        }
        QVERIFY(overlay);
        // The notice lets clicks through to the page; only for this look is
        // it found where it is drawn.
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // Let a toast finish sliding in.
        QTRY_VERIFY(overlay->y() >= 0);

        // Sign-in (outside the shell), then the shell, as sign-out and sign-in do.
        for (const char* route : { "login", "photo" }) {
            router().go(QString::fromLatin1(route));
            QCoreApplication::processEvents();
            // The shell's own start-up has no server here and says its profile
            // did not load, whenever that failure comes: a toast of its own
            // over the same place, no part of this look.
            for (Toast* toast : root.findChildren<Toast*>()) {
                // findChildren returned a separate list, so deleting a toast does not disturb the
                // loop.
                if (toast != overlay)
                    delete toast;
            }
            // geometry() is in the parent's coordinates while childAt() takes the root's, so the
            // point is right only for an overlay whose parent starts at the root's origin.
            const QPoint middle = overlay->geometry().center();
            // The deepest widget may be a label inside the overlay, so its ancestors are searched
            // instead of comparing it directly.
            QWidget* seen = topAt(&root, middle);
            QVERIFY2(seen && within(seen, overlay),
                qPrintable(QStringLiteral("%1 under %2").arg(route, seen ? seen->metaObject()->className() : "-")));
        }
        // Only the dialog has to be finished; for a toast or a notice the cast gives null.
        if (auto* barrier = qobject_cast<ModalBarrier*>(overlay))
            barrier->finish(-1);
        // Resets the router while the page area it was attached to still exists; `root` is
        // destroyed on leaving this method.
        router().resetForTest();
    }

    void messagesBeforeTheWindowAreShownWhenItShows()
    {
        ManualClock clock;
        m_window.reset();
        QApplication::setActiveWindow(nullptr);
        // Start-up's chat failure comes before the root view exists.
        ToastUtils::toast(QStringLiteral("即时通讯初始化失败"));
        // Sent with no window at all, so the message has to be kept until a root view is there to
        // show it.
        showErrorToast(nullptr, QStringLiteral("网络错误"));

        MyApp root;
        root.resize(400, 500);
        // The root view exists but is hidden: events are handled here to prove that existing is
        // not enough to bring the message out.
        QCoreApplication::processEvents();
        QVERIFY(!root.findChild<QLabel*>("chatToast"));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Waited for, because the kept messages need not appear in the same moment as the window.
        QTRY_VERIFY(root.findChild<QLabel*>("chatToast"));
        QCOMPARE(root.findChild<QLabel*>("chatToast")->text(), QStringLiteral("即时通讯初始化失败"));
        QTRY_VERIFY(root.findChild<Toast*>());
        QCOMPARE(root.findChild<Toast*>()->text(), QStringLiteral("网络错误"));
    }

    void aToastFollowsTheWindowsSize()
    {
        ManualClock clock;
        MyApp root;
        root.resize(400, 500);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        showErrorToast(&root, QStringLiteral("手机号或密码错误"));
        auto* toast = root.findChild<Toast*>();
        QVERIFY(toast);
        // Sign-in resizes the window while the toast is still there.
        root.resize(1000, 600);
        // Centred in the large window (an odd width rounds down by one).
        QTRY_VERIFY(qAbs(toast->geometry().center().x() - 500) <= 1);
        QTRY_VERIFY(toast->y() > 0);
        // Checked again once the toast has moved down, so the slide may not shift it sideways. The
        // tolerance covers QRect's rounding: 200 pixels wide at x 400 ends at 599, and the centre
        // comes out as 499.
        QVERIFY(qAbs(toast->geometry().center().x() - 500) <= 1);

        // A short message reads on one line.
        auto* text = toast->findChild<QLabel*>("toastText");
        QVERIFY(!text->wordWrap());
        // Less than two line spacings leaves room for a margin but not for a second line.
        QVERIFY(text->height() < 2 * text->fontMetrics().lineSpacing());
    }

    void aLongToastWrapsAtItsWidth()
    {
        ManualClock clock;
        // Sixty characters would fit on one line of 320 pixels only at about 5 pixels each, so
        // this text must wrap. It has no spaces, but lines may break between ideographs.
        showErrorToast(m_window.get(), QString(60, QChar(0x5B57)));
        auto* text = m_window->findChild<Toast*>()->findChild<QLabel*>("toastText");
        QVERIFY(text->wordWrap());
        QVERIFY(text->width() <= 320);
    }

private:
    // Tests that need there to be no window reset it early; the reset in cleanup() then does
    // nothing.
    std::unique_ptr<QWidget> m_window;
};

KOLVANE_TEST_CLASS(TestDialogRoutine)
#include "test_dialog_routine.moc"
