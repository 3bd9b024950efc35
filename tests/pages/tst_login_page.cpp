/*
 * Drives the login page from start-up to the signed-in page against a local platform double, with
 * preferences held in memory. Before each test, init clears the session state, builds a new
 * plug-in host and runs the application start-up until the router shows the login page. Tests then
 * type and click as a user would, and read back the requests the platform recorded, the stored
 * values, the toasts and the console lines. Answers arrive asynchronously, so results are awaited,
 * and cleanup delivers the calls still queued before it takes the router's pages and the host
 * down.
 */
#include "ManualClock.h"
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "main/AppStartUp.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/login/LoginPage.h"
#include "router/Router.h"
#include "services/core/ConstantPhoneService.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/core/UploadLoginDeviceServe.h"
#include "widgets/captcha/CaptchaDialog.h"
#include "widgets/captcha/CaptchaWidget.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayTimer.h"
#include "widgets/overlay/Toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using nlohmann::ordered_json;

namespace {
// Given both to the platform double and, through KOLVANE_SALT, to the application, so the two
// sides work with the same value.
const QString Salt = QStringLiteral("login-salt");
const QString Phone = QStringLiteral("13800138000");
const QString Code = QStringLiteral("246810");
const QString Password = QStringLiteral("Secret42");
// The same id stands as 10001 in the hand-written replies further down.
constexpr qint64 UserId = 10001;

// A stored value as JSON text; empty when nothing is stored.
QString stored(const QString& key)
{
    // dump() keeps JSON notation: a stored text comes back with its quotes, a stored number
    // without. Expected values in the tests must be written that way.
    const std::optional<ordered_json> value = Storage::getData(key);
    return value ? QString::fromStdString(value->dump()) : QString();
}

// Null while another page, or none, is current, so it can also be used to wait for the login page.
LoginPage* loginPage() { return qobject_cast<LoginPage*>(router().currentPage()); }

// Finds the captcha on show in the window, or null. The puzzle is reached through the barrier that
// holds its dialog, and a hidden barrier does not count as open.
CaptchaWidget* openPuzzle(QWidget* window)
{
    for (ModalBarrier* barrier : window->findChildren<ModalBarrier*>()) {
        if (auto* dialog = qobject_cast<CaptchaDialog*>(barrier->dialog()); dialog && barrier->isVisible())
            return dialog->puzzle();
    }
    return nullptr;
}

// The text of each toast under the window. Tests compare the whole list, so an unexpected extra
// toast fails them as well as a wrong text.
QStringList toastTexts(QWidget* window)
{
    QStringList texts;
    for (Toast* toast : window->findChildren<Toast*>())
        texts.append(toast->text());
    return texts;
}

// Puts the target at 0.5 and lets the slider go either there or at 0.0, which misses it. A failing
// QVERIFY leaves this helper but not the test that called it.
void answerPuzzle(QWidget* window, bool solve)
{
    CaptchaWidget* puzzle = openPuzzle(window);
    QVERIFY(puzzle);
    puzzle->setOffsetRateForTest(0.5);
    puzzle->setSliderValue(solve ? 0.5 : 0.0);
    puzzle->release();
}

// Counts the queued calls the plug-in registry is handed.
class DeliveryCount : public QObject {
public:
    int count = 0;
    // Queued invocations reach their receiver as MetaCall events, so counting those counts the
    // calls.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        // False lets the event travel on to the registry; true would swallow the very call that is
        // to be delivered.
        return false;
    }
};

// A signed-in page's last window call (showing the window) may still wait in
// the registry's queue when a test has seen all it looks for: it goes now,
// while the window and its plug-ins are there, so that the sign-in has its
// answer and ends instead of waiting for good once the registry is gone. An
// answer may bring the next call; until none comes.
void deliverQueuedCalls(TestPluginHost& host)
{
    DeliveryCount delivered;
    host.registry().installEventFilter(&delivered);
    // Ends after a pass that delivered nothing, so one waiting call takes at least two passes: the
    // first counts it, the next finds the queue empty.
    do {
        delivered.count = 0;
        // Limited to this receiver and this event type, so events posted to other objects keep
        // waiting for the normal event loop.
        QCoreApplication::sendPostedEvents(&host.registry(), QEvent::MetaCall);
    } while (delivered.count > 0);
    host.registry().removeEventFilter(&delivered);
}
} // namespace

// The platform double lives as long as the test object and is shared by all tests; the host is
// built anew for each test and each data row.
class TestLoginPage : public QObject {
    Q_OBJECT
    PlatformDouble m_platform { Salt };
    // Declared before m_host, which is given a pointer to it. Members are destroyed in reverse
    // order, so the host goes first.
    MemoryPreferences m_preferences;
    std::unique_ptr<TestPluginHost> m_host;

    // Usable between init and cleanup, while m_host is set.
    QWidget* window() { return &m_host->window(); }

    // Fills in the chosen form and presses the login button. It expects the page to show the code
    // form, as it does after init, and returns without waiting for the answer, so callers wait for
    // the outcome themselves.
    void signIn(LoginPage::Form form)
    {
        LoginPage* page = loginPage();
        QVERIFY(page);
        QTest::keyClicks(page->phoneField(), Phone);
        if (form == LoginPage::Form::Password) {
            // The link toggles the form, so one click leads from the code form to the password
            // form.
            QTest::mouseClick(page->switchLink(), Qt::LeftButton);
            QTest::keyClicks(page->passwordField(), Password);
        } else {
            QTest::keyClicks(page->codeField(), Code);
        }
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // The platform has to run first: its address and certificate file are read from it for the
        // environment variables below, which are set before init first starts the application.
        QVERIFY2(m_platform.start(0, &error), qPrintable(error));
        qputenv("KOLVANE_SALT", Salt.toUtf8());
        qputenv("KOLVANE_SERVER_URL", m_platform.baseUrl().toString().toUtf8());
        qputenv("KOLVANE_CA_FILE", m_platform.caFile().toUtf8());
    }

    void init()
    {
        Settings::resetForTest();
        GlobalData::resetForTest();
        m_platform.clearRecords();
        // The ordinary answers for a sign-in with these credentials. A test that needs another
        // answer replaces it after this point.
        m_platform.serveSignIn(Code, Password, UserId);
        // Emptied before the new host is built on it, so nothing stored by an earlier test is
        // found at start-up.
        m_preferences.values.clear();
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-login-page"));
        runTask(TokenService::clearData());
        router().resetForTest();
        // A start-up result of 0 is required, but the page may appear later than the task ends,
        // hence the wait on the next line.
        QCOMPARE(runTask(AppStartUp::run()), 0);
        QTRY_VERIFY(loginPage());
    }

    void cleanup()
    {
        if (m_host)
            deliverQueuedCalls(*m_host);
        // The router lets go of its pages while the host and its window still exist; the host goes
        // last.
        router().resetForTest();
        m_host.reset();
    }

    // By now cleanup has already dropped the host, so this runs without one.
    void cleanupTestCase() { runTask(TokenService::clearData()); }

    void thePageIsLaidOutAndWorded()
    {
        LoginPage* page = loginPage();
        QCOMPARE(page->form(), LoginPage::Form::Code);
        QCOMPARE(page->phoneField()->placeholderText(), QStringLiteral("手机号"));
        QCOMPARE(page->codeField()->placeholderText(), QStringLiteral("验证码"));
        QCOMPARE(page->passwordField()->placeholderText(), QStringLiteral("密码"));
        QVERIFY(page->codeField()->isVisible());
        QVERIFY(!page->passwordField()->isVisible());
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发送验证码"));
        QCOMPARE(page->loginButton()->text(), QStringLiteral("登录"));
        QCOMPARE(page->switchLink()->text(), QStringLiteral("密码登录"));
        QCOMPARE(page->codeFormLink()->text(), QStringLiteral("验证码登录"));

        // The switch link names the form it leads to, not the one on show, so its text changes
        // with each switch.
        QTest::mouseClick(page->switchLink(), Qt::LeftButton);
        QCOMPARE(page->form(), LoginPage::Form::Password);
        QVERIFY(page->passwordField()->isVisible());
        QVERIFY(!page->codeField()->isVisible());
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(page->switchLink()->text(), QStringLiteral("验证码登录"));
        // The second link goes back to the code form, and the switch link must follow although it
        // was not the one clicked.
        QTest::mouseClick(page->codeFormLink(), Qt::LeftButton);
        QCOMPARE(page->form(), LoginPage::Form::Code);
        QCOMPARE(page->switchLink()->text(), QStringLiteral("密码登录"));
    }

    void theFormStandsInTheMiddleOfItsWindow()
    {
        LoginPage* page = loginPage();
        QWidget* window = page->window();
        // The window may reach its width after the page is there, and the positions below mean
        // nothing before that.
        QTRY_COMPARE(window->width(), 400);
        for (QWidget* field :
            { static_cast<QWidget*>(page->phoneField()), static_cast<QWidget*>(page->loginButton()) }) {
            const QRect area(field->mapTo(window, QPoint(0, 0)), field->size());
            // QRect::right() is left + width - 1, hence the extra 1. In a window 400 wide, a field
            // from 50 with width 300 has right 349, and 400 - 1 - 349 = 50 equals its left.
            QCOMPARE(area.left(), window->width() - 1 - area.right());
        }
    }

    void fieldsTakeOnlyTheirCharacters_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Letters, dash and space drop out, which leaves 138001. The pasted text also holds a
        // full-width 8, which is a digit in Unicode but must not be kept.
        QTest::newRow("phone") << false << "13a8-00 1x"
                               << "13８8-00 1号"
                               << "138001";
        // ASCII letters and digits stay. The underscore and the accented letter drop out too, so a
        // filter on word characters or on Unicode letters would fail here.
        QTest::newRow("password") << true << "ab#C1 _9"
                                  << "ab#C1 é_9中"
                                  << "abC19";
    }
    void fieldsTakeOnlyTheirCharacters()
    {
        QFETCH(bool, password);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        LoginPage* page = loginPage();
        if (password)
            QTest::mouseClick(page->switchLink(), Qt::LeftButton);
        QLineEdit* field = password ? page->passwordField() : page->phoneField();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), kept);
        // The page's own value must equal the filtered text, not what was typed.
        QCOMPARE(password ? page->password() : page->phone(), kept);
        // A paste is filtered the same way.
        field->clear();
        // insert() hands over the text in one piece, as a paste does, while keyClicks sends it
        // character by character.
        field->insert(pasted);
        QCOMPARE(field->text(), kept);
    }

    void aPhoneOfAnotherLengthIsRefusedBeforeThePuzzle_data()
    {
        QTest::addColumn<QString>("phone");
        // One digit short of the required eleven. A longer number cannot be tried, as the field
        // stops at eleven.
        QTest::newRow("10 digits") << "1380013800";
        QTest::newRow("empty") << "";
    }
    void aPhoneOfAnotherLengthIsRefusedBeforeThePuzzle()
    {
        QFETCH(QString, phone);
        LoginPage* page = loginPage();
        QTest::keyClicks(page->phoneField(), phone);
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        QCOMPARE(toastTexts(window()), QStringList { QStringLiteral("请输入正确的手机号") });
        QVERIFY(!openPuzzle(window()));
        // Gives a request sent by mistake time to arrive; an empty list straight after the click
        // would prove little.
        QTest::qWait(50);
        QVERIFY(m_platform.acceptedTo(PlatformDouble::SignInCodePath).isEmpty());
        // The key is checked as well, so that finding nothing really speaks of the phone's own
        // entry.
        QVERIFY(!ConstantPhoneService::Key.isEmpty() && !Storage::getData(ConstantPhoneService::Key));
    }

    void thePhoneFieldTakesElevenDigitsAtMost()
    {
        LoginPage* page = loginPage();
        QLineEdit* field = page->phoneField();
        // Typed after a number already there, or pasted twice over: the twelfth digit is not taken.
        QTest::keyClicks(field, QStringLiteral("138001380001"));
        // Twelve digits were typed; the first eleven stay and the last 1 is refused.
        QCOMPARE(field->text(), QStringLiteral("13800138000"));
        QTest::keyClicks(field, QStringLiteral("13900000002"));
        QCOMPARE(field->text(), QStringLiteral("13800138000"));
        QCOMPARE(page->phone(), QStringLiteral("13800138000"));
        field->clear();
        // Two whole numbers, 22 digits in one piece: the text is cut to the first eleven instead
        // of being refused as a whole.
        field->insert(QStringLiteral("1380013800013900000002"));
        QCOMPARE(field->text(), QStringLiteral("13800138000"));
        // Spaces and dashes of a written-out number do not count.
        for (const QString& written : { QStringLiteral("139 0000 0002"), QStringLiteral("139-0000-0002") }) {
            // A full field takes no more, so it is emptied for each spelling. Filtering has to
            // come before the length limit: cutting "139 0000 0002" to eleven characters first
            // would leave "139 0000 00", which is nine digits.
            field->clear();
            field->insert(written);
            QCOMPARE(field->text(), QStringLiteral("13900000002"));
        }
    }

    void aSolvedPuzzleRequestsACodeAndCountsDown()
    {
        // Stands before the countdown starts, so that the test moves the seconds itself and need
        // not wait a real minute.
        ManualClock clock;
        LoginPage* page = loginPage();
        QTest::keyClicks(page->phoneField(), Phone);
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        answerPuzzle(window(), true);
        // The countdown starts once the platform has accepted the request, so its first label also
        // tells that the reply is in.
        QTRY_COMPARE(page->sendButton()->text(), QStringLiteral("60秒后重发"));
        QVERIFY(!page->sendButton()->isEnabled());

        const QList<RecordedRequest> sent = m_platform.acceptedTo(PlatformDouble::SignInCodePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, QByteArray(R"({"phone":"13800138000"})"));
        // The number is stored as JSON text, quotes included.
        QCOMPARE(stored(ConstantPhoneService::Key), QStringLiteral("\"13800138000\""));

        clock.advance(1000);
        QCOMPARE(page->sendButton()->text(), QStringLiteral("59秒后重发"));
        // 1 + 58 seconds have passed, and 60 - 59 leaves 1 on the button. Sending is still barred
        // in that last second.
        clock.advance(58000);
        QCOMPARE(page->sendButton()->text(), QStringLiteral("1秒后重发"));
        QVERIFY(!page->canSend());
        clock.advance(1000);
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发送验证码"));
        QVERIFY(page->sendButton()->isEnabled());
        // The counter is back at its full 60, ready for the next request.
        QCOMPARE(page->countdown(), 60);
        // A timer left running would change the label again within these five seconds.
        clock.advance(5000);
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发送验证码"));
    }

    void leavingThePageStopsTheCountdown()
    {
        ManualClock clock;
        // QPointer turns null when the page is deleted, which is how the test knows that it is
        // really gone before time moves on.
        QPointer<LoginPage> page = loginPage();
        // Starts the countdown directly, with no puzzle and no request.
        page->_showTimer();
        router().go(QStringLiteral("photo"));
        QTRY_VERIFY(!page);
        clock.advance(61000); // a tick of the page that is gone must not run
        // The 61 seconds cover the whole countdown, so each tick it could still have had would
        // have come due.
        QCOMPARE(router().location(), QStringLiteral("/photo"));
    }

    void aFailedOrClosedPuzzleAsksNothing_data()
    {
        QTest::addColumn<bool>("closeBeside");
        QTest::newRow("failed") << false;
        QTest::newRow("closed") << true;
    }
    void aFailedOrClosedPuzzleAsksNothing()
    {
        QFETCH(bool, closeBeside);
        LoginPage* page = loginPage();
        QTest::keyClicks(page->phoneField(), Phone);
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        if (closeBeside) {
            ModalBarrier* barrier = window()->findChild<ModalBarrier*>();
            QVERIFY(barrier);
            // A point in the barrier's corner, beside the dialog, which closes the puzzle without
            // an answer.
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            answerPuzzle(window(), false);
        }
        // The puzzle closes in both cases, and only after that can the absence of a request be
        // judged.
        QTRY_VERIFY(!openPuzzle(window()));
        QTest::qWait(50);
        QVERIFY(m_platform.acceptedTo(PlatformDouble::SignInCodePath).isEmpty());
        // Neither a missed nor a closed puzzle is reported to the user.
        QVERIFY(toastTexts(window()).isEmpty());
        QVERIFY(page->canSend());
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发送验证码"));
    }

    void aRefusedCodeRequestStartsNoCountdown()
    {
        // This refusal passes 0 and 1 as the first two envelope values, where the refused sign-ins
        // below pass 1 and null. The page must not take the leading 0 alone for success.
        m_platform.reply(
            "POST", PlatformDouble::SignInCodePath, PlatformDouble::envelope(0, 1, QStringLiteral("发送过于频繁")));
        LoginPage* page = loginPage();
        QTest::keyClicks(page->phoneField(), Phone);
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        answerPuzzle(window(), true);
        QTRY_COMPARE(toastTexts(window()), QStringList { QStringLiteral("发送过于频繁") });
        // The button stays usable, so the user can ask again at once.
        QVERIFY(page->canSend());
        QCOMPARE(page->sendButton()->text(), QStringLiteral("发送验证码"));
    }

    void theLastRequestedPhoneIsShownWhenThePageOpens()
    {
        // The login page opened by init came before this number was stored, so the page has to be
        // opened again to pick it up.
        runTask(ConstantPhoneService::setData(Phone));
        MessageCapture console;
        router().go(QStringLiteral("login"));
        // loginPage() is called again on each try, so the page that is current at that moment is
        // the one read.
        QTRY_COMPARE(loginPage()->phoneField()->text(), Phone);
        QCOMPARE(loginPage()->phone(), Phone);
        QVERIFY(console.contains(QStringLiteral("phone是") + Phone));
    }

    void aSignInEndsOnItsPageAtTheWorkingSize_data()
    {
        // The form travels through the data table as an int and is cast back to the enum when the
        // sign-in starts.
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("page");
        // Bodies are compared byte for byte, so the order of the JSON fields counts: phone first,
        // then the code or the password. The two forms also end on different pages.
        QTest::newRow("code") << int(LoginPage::Form::Code) << LoginPage::CodeLoginPath
                              << QByteArray(R"({"phone":"13800138000","code":"246810"})") << "/file";
        QTest::newRow("password") << int(LoginPage::Form::Password) << LoginPage::PasswordLoginPath
                                  << QByteArray(R"({"phone":"13800138000","password":"Secret42"})") << "/manageOrder";
    }
    void aSignInEndsOnItsPageAtTheWorkingSize()
    {
        QFETCH(int, form);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, page);

        // What the session looks like at the moment the device report arrives.
        QString tokenAtReport;
        QString userIdAtReport;
        // -1 differs from the 0 of a signed-out session, so a handler that never ran can be told
        // from one that ran too early.
        qint64 globalUserIdAtReport = -1;
        // Runs when the device report arrives and notes the session as it is then, which shows
        // whether token and user id were stored before the report went out. Its reply also carries
        // a new token.
        m_platform.on("POST", UploadLoginDeviceServe::Path, [&](const RecordedRequest&) {
            tokenAtReport = stored(TokenService::TokenKey);
            userIdAtReport = stored(ConstantUserId::Key);
            globalUserIdAtReport = GlobalData::userId;
            return PlatformDouble::json(PlatformDouble::envelope(0, nullptr, {}, QStringLiteral("renewed-token")));
        });
        // Capturing starts before the sign-in so that none of its lines is missed.
        MessageCapture console;

        signIn(LoginPage::Form(form));
        QTRY_COMPARE(router().location(), page);
        // The window may grow after the route has changed, so the size is awaited on its own.
        QTRY_COMPARE(m_host->window().size(), QSize(1000, 600));
        QCOMPARE(m_host->window().minimumSize(), QSize(1000, 600));
        QVERIFY(m_host->window().isVisible());
        // Centred last; a frame of odd size lies within a few pixels of the middle.
        const QPoint middle = m_host->window().screen()->availableGeometry().center();
        // manhattanLength adds the horizontal and vertical distance: 2 pixels off each way gives 4
        // and still passes.
        QTRY_VERIFY((m_host->window().frameGeometry().center() - middle).manhattanLength() <= 4);

        const QList<RecordedRequest> signIns = m_platform.acceptedTo(path);
        QCOMPARE(signIns.size(), 1);
        QCOMPARE(signIns.first().body, body);
        const QString issued = m_platform.issuedToken();
        // The token is stored as quoted JSON text, the user id below as a bare number.
        QCOMPARE(tokenAtReport, QStringLiteral("\"%1\"").arg(issued));
        QCOMPARE(userIdAtReport, QString::number(UserId));
        QCOMPARE(globalUserIdAtReport, UserId);
        const QList<RecordedRequest> reports = m_platform.acceptedTo(UploadLoginDeviceServe::Path);
        QCOMPARE(reports.size(), 1);
        // The header holds the token issued at sign-in with nothing in front of it, not the
        // renewed one, which comes with the reply to this request.
        QCOMPARE(reports.first().header("Authorization"), issued.toUtf8());
        const ordered_json report = ordered_json::parse(reports.first().body.toStdString());
        QVERIFY(report["user_id"] == UserId);
        QVERIFY(report["location"] == " ");

        QCOMPARE(GlobalData::userId, UserId);
        // The token from the report's reply has replaced the one issued at sign-in. getData gives
        // the plain token, while stored() would show it in quotes.
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("renewed-token"));
        // A password sign-in does not keep the number; a code sign-in did not request one here.
        QVERIFY(!Storage::getData(ConstantPhoneService::Key));

        // The lines a password sign-in prints, in this order. Other output is filtered out first,
        // but a repeated, absent or misplaced step still fails the comparison.
        const QStringList steps { "token存储正常", "userId存储正常", "设备信息上传正常", "初始化正常" };
        QStringList printed;
        for (const QString& line : console.lines()) {
            if (steps.contains(line))
                printed.append(line);
        }
        // A code sign-in is expected to print none of these lines.
        QCOMPARE(printed, form == int(LoginPage::Form::Password) ? steps : QStringList());
    }

    // The console tells a refused device report as what it was.
    void aRefusedDeviceReportIsLoggedAsFailed()
    {
        // The sign-in itself succeeds here; a refused device report must neither stop it nor keep
        // the user from the next page.
        m_platform.on("POST", UploadLoginDeviceServe::Path, [](const RecordedRequest&) {
            return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, QStringLiteral("设备信息有误")));
        });
        MessageCapture console;
        signIn(LoginPage::Form::Password);
        QTRY_COMPARE(router().location(), QStringLiteral("/manageOrder"));
        // The closing line of the sign-in. Once it is there, the outcome of the device report can
        // be checked without waiting.
        QTRY_VERIFY(console.contains(QStringLiteral("初始化正常")));
        QCOMPARE(m_platform.acceptedTo(UploadLoginDeviceServe::Path).size(), 1);
        QVERIFY(console.contains(QStringLiteral("设备信息上传失败")));
        QVERIFY(!console.contains(QStringLiteral("设备信息上传正常")));
        // The sign-in ends with the window at its working size, centred: wait for
        // that, or it lands on the next test's window.
        QTRY_COMPARE(m_host->window().size(), QSize(1000, 600));
        const QPoint middle = m_host->window().screen()->availableGeometry().center();
        QTRY_VERIFY((m_host->window().frameGeometry().center() - middle).manhattanLength() <= 4);
        // The platform is shared with the tests that follow, so the refusing handler is replaced
        // by an accepting one.
        m_platform.on("POST", UploadLoginDeviceServe::Path,
            [](const RecordedRequest&) { return PlatformDouble::json(PlatformDouble::envelope(0)); });
    }

    void aFailedSignInShowsItsMessageAndStoresNothing_data()
    {
        // A sign-in counts as successful when the status is good, code is 0, data is an integer
        // and exdata is a non-empty token. Each row breaks one of these conditions.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << QByteArray(R"({"code":1,"data":null,"exdata":null,"message":"密码错误"})") << 200
                                 << "密码错误";
        QTest::newRow("no token") << QByteArray(R"({"code":0,"data":10001,"exdata":null,"message":"缺少令牌"})") << 200
                                  << "缺少令牌";
        QTest::newRow("empty token") << QByteArray(R"({"code":0,"data":10001,"exdata":"","message":"令牌为空"})") << 200
                                     << "令牌为空";
        // The right digits as text are not converted to a number, and 10001.5 in the next row is
        // not rounded.
        QTest::newRow("id as text") << QByteArray(R"({"code":0,"data":"10001","exdata":"t","message":"编号不对"})")
                                    << 200 << "编号不对";
        QTest::newRow("id as real") << QByteArray(R"({"code":0,"data":10001.5,"exdata":"t","message":"编号不对"})")
                                    << 200 << "编号不对";
        QTest::newRow("no user id") << QByteArray(R"({"code":0,"data":null,"exdata":"t","message":"缺少编号"})") << 200
                                    << "缺少编号";
        // The body alone would pass for a success, so it is the status 500 that makes it fail. The
        // body has no message, and a fixed one is shown.
        QTest::newRow("no reply") << QByteArray(R"({"code":0,"data":10001,"exdata":"t"})") << 500
                                  << ResponseEnvelope::NoReplyMessage;
    }
    void aFailedSignInShowsItsMessageAndStoresNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, shown);
        // The lambda copies its values, as it runs later, when the request comes in.
        m_platform.on("POST", LoginPage::PasswordLoginPath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        signIn(LoginPage::Form::Password);
        QTRY_COMPARE(toastTexts(window()), QStringList { shown });
        // The button is enabled again when the attempt is over; checking earlier that nothing was
        // stored would prove nothing.
        QTRY_VERIFY(loginPage()->loginButton()->isEnabled());
        QCOMPARE(router().location(), QStringLiteral("/login"));
        QVERIFY(!Storage::getData(TokenService::TokenKey));
        QVERIFY(!Storage::getData(ConstantUserId::Key));
        QCOMPARE(GlobalData::userId, qint64(0));
        QVERIFY(m_platform.acceptedTo(UploadLoginDeviceServe::Path).isEmpty());
        // The window keeps the login size and does not grow to the working size.
        QCOMPARE(m_host->window().size(), QSize(400, 500));
    }

    void emptyFieldsStillSendARequest()
    {
        // A refusal keeps the login page in place after the request.
        m_platform.reply(
            "POST", LoginPage::CodeLoginPath, PlatformDouble::envelope(1, nullptr, QStringLiteral("验证码错误")));
        QTest::mouseClick(loginPage()->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(m_platform.acceptedTo(LoginPage::CodeLoginPath).size(), 1);
        // Unlike the request for a code, the sign-in does not check the phone's length first; the
        // empty texts go to the platform as they are.
        QCOMPARE(m_platform.acceptedTo(LoginPage::CodeLoginPath).first().body, QByteArray(R"({"phone":"","code":""})"));
    }

    void aSecondPressDuringASignInStartsNoSecond()
    {
        m_platform.on("POST", LoginPage::PasswordLoginPath, [](const RecordedRequest&) {
            SandboxResponse response
                = PlatformDouble::json(PlatformDouble::envelope(1, nullptr, QStringLiteral("密码错误")));
            response.delayMs = 1500; // the second press comes while the first sign-in still waits
            return response;
        });
        signIn(LoginPage::Form::Password);
        LoginPage* page = loginPage();
        // signIn returns straight after the click, well within the 1500 ms delay, so the first
        // attempt is still under way.
        QVERIFY(!page->loginButton()->isEnabled());
        // The button is disabled; a direct second start is refused as well.
        page->_doPasswordLogin(page);
        // The default wait of QTRY_COMPARE is five seconds, enough for the delayed reply. The
        // pause after it leaves room for a second toast or request to show up.
        QTRY_COMPARE(toastTexts(window()).size(), 1);
        QTest::qWait(100);
        QCOMPARE(m_platform.acceptedTo(LoginPage::PasswordLoginPath).size(), 1);
        // The guard is lifted with the end of the first attempt, so the user can try again.
        QVERIFY(page->loginButton()->isEnabled());
    }
};

KOLVANE_TEST_CLASS(TestLoginPage)
#include "tst_login_page.moc"
