/*
 * Checks that an open dialog keeps the keyboard to itself: Tab stays inside it, keys and shortcuts
 * do not act on the page, and the page can be typed in again after closing. Each test gets a
 * fresh, active window with the focus on the page's button, opens a dialog through DialogManager,
 * finds the ModalBarrier laid over the window and ends it with finish().
 */
#include "SuiteMain.h"
#include "widgets/DialogManager.h"
#include "widgets/captcha/CaptchaDialog.h"
#include "widgets/captcha/CaptchaWidget.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

// The page below a dialog: a field and "发送验证码", as on the sign-in page.
class TestDialogKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        OverlayHost::resetForTest();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 500);
        m_field = new QLineEdit(m_window.get());
        m_field->setGeometry(20, 20, 200, 30);
        m_send = new QPushButton(QStringLiteral("发送验证码"), m_window.get());
        m_send->setGeometry(20, 60, 120, 30);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // Only an active window has a focus widget; without this wait QApplication::focusWidget()
        // could be null when the tests send keys to it.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The focus starts on the page, so a dialog that fails to take it over is noticed.
        m_send->setFocus();
    }
    void cleanup()
    {
        m_window.reset();
        OverlayHost::resetForTest();
    }

    void tabCyclesInsideTheDialog()
    {
        auto* content = new QWidget;
        auto* first = new QPushButton(QStringLiteral("取消"), content);
        auto* second = new QPushButton(QStringLiteral("确认"), content);
        first->move(0, 0);
        second->move(100, 0);
        content->resize(220, 60);
        // The returned task is dropped, which does not end the dialog: a QCoro task runs on
        // without its handle.
        DialogManager::open(m_window.get(), content);
        auto* barrier = m_window->findChild<ModalBarrier*>();
        QTRY_VERIFY(barrier->hasFocus());

        QList<QWidget*> visited;
        // Six steps over two buttons go round more than once, so the focus would show up outside
        // if it escaped at the wrap.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        for (QWidget* widget : visited)
            QVERIFY2(widget == first || widget == second, widget ? widget->metaObject()->className() : "none");
        QVERIFY(visited.contains(first));
        QVERIFY(visited.contains(second));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() == first || QApplication::focusWidget() == second);
        barrier->finish(-1);
    }

    // Tab leaves the puzzle no more, and Space presses nothing behind it.
    void noKeyReachesThePageBelowTheCaptcha()
    {
        QSignalSpy pressed(m_send, &QPushButton::clicked);
        DialogManager::showCaptchaDialog(m_window.get());
        auto* barrier = m_window->findChild<ModalBarrier*>();
        QVERIFY(barrier);
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(barrier->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == barrier);
            // Space would click a focused button, so the spy on the page's button would count any
            // focus that slipped through.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        }
        // Even a key sent straight to the page's button is kept from it.
        QTest::keyClick(m_send, Qt::Key_Space);
        QTest::keyClick(m_field, Qt::Key_A);
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(m_field->text(), QString());
        barrier->finish(-1);
        // The barrier may outlive finish() for a moment, so the page is typed in only after it has
        // gone.
        QTRY_VERIFY(!m_window->findChild<ModalBarrier*>());
        // Closed: the page has its keyboard back.
        QTest::keyClick(m_field, Qt::Key_A);
        QCOMPARE(m_field->text(), QStringLiteral("a"));
    }

    void aShortcutOfThePageWaitsWhileTheDialogIsOpen()
    {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), m_window.get());
        QSignalSpy fired(shortcut, &QShortcut::activated);
        // Firing once without a dialog proves that the shortcut works; the count staying at 1
        // below then means the dialog held it back.
        QTest::keyClick(m_window.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(fired.size(), 1);
        DialogManager::showSimpleAlert(m_window.get(), QStringLiteral("已复制"));
        auto* barrier = m_window->findChild<ModalBarrier*>();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(fired.size(), 1);
        barrier->finish(-1);
    }

    void theSliderIsReachedByTab()
    {
        DialogManager::showCaptchaDialog(m_window.get());
        auto* barrier = m_window->findChild<ModalBarrier*>();
        auto* dialog = qobject_cast<CaptchaDialog*>(barrier->dialog());
        // A single Tab has to be enough: the slider comes first in the captcha's focus order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->puzzle()->slider());
        barrier->finish(-1);
    }

private:
    // Owns the page. The two pointers below are its children and dangle once cleanup() has reset
    // it, until init() sets them again.
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_field = nullptr;
    QPushButton* m_send = nullptr;
};

KOLVANE_TEST_CLASS(TestDialogKeyboard)
#include "test_dialog_keyboard.moc"
