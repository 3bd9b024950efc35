/*
 * Takes the notice display away for one test and checks that every ServiceNotifier request still
 * ends: a notice becomes a logged warning, while a question and a progress task finish without an
 * answer.
 */
#include "SuiteMain.h"
#include "TestTasks.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/ServiceProgress.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/Toast.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTest>

// What a service says when no view side is there to show it (a program
// without the root view's display): nothing shows, nothing waits, nothing leaks.
class TestServiceNotices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutADisplayNothingShowsAndNothingWaits()
    {
        QWidget window;
        window.resize(1000, 600);
        window.show();
        // setDisplay hands back the previous display; the guard below puts it back even when a
        // failed check returns early, so later tests still have one.
        ServiceNotifier::Display* const display = ServiceNotifier::setDisplay(nullptr);
        QVERIFY(display);
        const auto restore = qScopeGuard([display] { ServiceNotifier::setDisplay(display); });

        QTest::ignoreMessage(QtWarningMsg, "没有显示通知的界面： 网络错误");
        ServiceNotifier::notify(&window, ServiceNotifier::Kind::Error, QStringLiteral("网络错误"));
        QVERIFY(!window.findChild<Toast*>());
        QVERIFY(!ServiceNotifier::canShow(&window));
        QCOMPARE(runTask(ServiceNotifier::ask(&window, ServiceNotifier::Question::Puzzle)), std::nullopt);
        // The QPointer turns null once the object is deleted, which shows that showProgress
        // disposes of a progress it cannot show.
        QPointer<ServiceProgress> progress = new ServiceProgress(ServiceProgress::Kind::Download);
        QCOMPARE(runTask(ServiceNotifier::showProgress(&window, progress)), std::nullopt);
        QVERIFY(progress.isNull());
        QVERIFY(!window.findChild<ModalBarrier*>());
    }
};

KOLVANE_TEST_CLASS(TestServiceNotices)
#include "test_service_notices.moc"
