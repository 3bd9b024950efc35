/*
 * Exercises the client's self-update against a sandbox server, from the version check through
 * offer, download and signature check to opening the package and exiting. A test first scripts
 * what the server announces and what the plugins reply, then starts VersionServe's coroutine,
 * which advances while the wait macros process events. Dialog buttons are pressed by object name,
 * and the outcome is read from requests, console lines, toasts, files on disk and recorded exit
 * codes. The plugin host and the public key last for the whole run, whereas window, support
 * folder, plugin replies and exit handler are renewed before each data row. A test may therefore
 * override a plugin reply and leave it, but has to put the key back itself.
 */
#include "LeaveQuestion.h"
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PlatformDouble.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "InstalledQuitGuard.h"
#include "TestTasks.h"
#include "UpdatePublisher.h"
#include "main/QuitGuard.h"
#include "pages/navigation/NavigationPage.h"
#include "router/Router.h"
#include "router/UnsavedWork.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/InitDeviceInfo.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/VersionServe.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/dialogManager/DownloadProgressDialog.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/ModalBarrier.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kolvane::channels;
using nlohmann::ordered_json;

namespace {
const QString UpdateSalt = QStringLiteral("salt-for-updates");
// 20 bytes repeated 4096 times make 81920. The size is even, so a server that stalls at size / 2
// has sent exactly 40960 bytes and the dialog can show 50.0%.
const QByteArray Package = QByteArray("kolvanedisk package ").repeated(4096);

// Walks the modal barriers below the window and returns the first dialog of type T whose barrier
// is visible, or null. Visibility is what counts, because a closed dialog may still sit in the
// widget tree. The pointer holds only until the dialog closes, so tests look it up again after
// waiting.
template <typename T> T* visibleDialog(QWidget* window)
{
    for (ModalBarrier* barrier : window->findChildren<ModalBarrier*>()) {
        if (barrier->isVisible())
            if (auto* dialog = qobject_cast<T*>(barrier->dialog()))
                return dialog;
    }
    return nullptr;
}

// Presses a button by its object name, so that translated labels do not matter. The dialog must
// not be null; callers wait for it with QTRY_VERIFY first.
void click(QWidget* dialog, const QString& name)
{
    auto* button = dialog->findChild<QPushButton*>(name);
    // A failed QVERIFY2 returns from this helper alone: the failure is recorded, but the calling
    // test runs on.
    QVERIFY2(button, qPrintable(name));
    button->click();
}
} // namespace

// Work someone typed and has not saved, as an editor reports it.
class UnsavedDraft : public QWidget, public UnsavedWork {
public:
    using QWidget::QWidget;
    // Fixed at true, so the draft still counts as unsaved after a first question was answered with
    // cancel.
    bool hasUnsavedWork() const override { return true; }
};

class TestVersionServe : public QObject {
    Q_OBJECT
    PlatformDouble m_platform { UpdateSalt };
    // Its public key is the one handed to the client in initTestCase(), which is why a package
    // published as Signed passes the check.
    UpdatePublisher m_publisher;
    MemoryPreferences m_preferences;
    std::unique_ptr<TestPluginHost> m_host;
    // Parent handed to update(), under which dialogs and toasts are looked for. A new one for each
    // row keeps a toast of one row out of the next.
    std::unique_ptr<QWidget> m_window;
    // Reported to the client as its application support folder; deleted from disk when the pointer
    // is reset.
    std::unique_ptr<QTemporaryDir> m_support;
    ScriptedPlugin m_packageInfo;
    ScriptedPlugin m_folders;
    ScriptedPlugin m_opener;
    // Read when the client asks for its package info, so a test can change it after init() has
    // installed the reply.
    QString m_ownVersion;
    // Exit codes the client asked for while the recording handler is set. An empty list means the
    // client was left running.
    QList<int> m_exits;

    // Where packages are expected to land, below the path that m_folders replies with. It merely
    // builds the path and creates nothing.
    QString updateFolder() const { return m_support->filePath("Downloads"); }

    // Announces `version` with a package served (and signed as told) under `name`.
    QUrl announce(const QString& version, const QString& name = QStringLiteral("kolvanedisk-9.0.0.deb"),
        UpdatePublisher::Signing signing = UpdatePublisher::Signing::Signed, bool forced = false,
        const QString& notes = QStringLiteral("修复若干问题"))
    {
        // Published first, because the announcement carries the address that comes back. The saved
        // file takes its name from that address and not from the version: announcing 2.0.0 under
        // the default name still yields kolvanedisk-9.0.0.deb. Tests use the returned address to
        // replace the package's handler or to count its requests.
        const QUrl url = m_publisher.publish(m_platform.server(), "/downloads/" + name, Package, signing);
        m_platform.announceLatestVersion(UpdatePublisher::announcement(version, url.toString(), notes, forced));
        return url;
    }

    // Hidden files are listed too, so an unfinished download under a hidden name counts as a
    // leftover. A folder that was never created also gives an empty list.
    QStringList filesInUpdateFolder() const
    {
        return QDir(updateFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Runs the flow up to the offer and answers it; returns once it has ended.
    void updateAndAnswer(bool confirm, VersionServe& serve)
    {
        // QCoro starts the task at once, up to its first suspension; the waits below process the
        // events that carry it further. If a wait fails, this helper returns early and the calling
        // test goes on with its own checks.
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), confirm ? "confirmButton" : "cancelButton");
        // Twice the default wait of 5 seconds, since this one spans the whole rest of the flow,
        // download included.
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY(m_publisher.isValid());
        // Stays set for the whole run. A test that changes it has to restore it and call
        // Settings::resetForTest() after both changes.
        qputenv("KOLVANE_UPDATE_PUBLIC_KEY", m_publisher.publicKey().toUtf8());
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = std::make_unique<TestPluginHost>();
        // Goes in ahead of Storage::init(), so that whatever the start reads or writes through
        // this plugin stays in m_preferences.
        m_host->replace(plugin::Preferences, &m_preferences);
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-version-serve"));
        runTask(Storage::init());
        // The host gets pointers to members of this class and keeps them until cleanupTestCase().
        // Installing happens once; the replies are scripted anew in init().
        m_host->replace(plugin::PackageInfo, &m_packageInfo);
        m_host->replace(plugin::StandardFolders, &m_folders);
        m_host->replace(plugin::UrlOpener, &m_opener);
    }

    void init()
    {
        m_support = std::make_unique<QTemporaryDir>();
        // The plugins outlive a single test, so their call lists must start empty for the checks
        // on exact call counts.
        m_packageInfo.calls.clear();
        m_folders.calls.clear();
        m_opener.calls.clear();
        m_ownVersion = QStringLiteral("1.2.0");
        // Captures this instead of a version, so the reply follows m_ownVersion as it stands when
        // the client asks.
        m_packageInfo.on("info", [this](const QVariantList&) {
            return ChannelReply::success(QVariantMap { { "version", m_ownVersion } });
        });
        // Scripting the reply again for each row also undoes the one from
        // cancellingBeforeTheDownloadStartsStopsIt(), which presses a button as a side effect.
        m_folders.on(
            "applicationSupport", [this](const QVariantList&) { return ChannelReply::success(m_support->path()); });
        // True means the package was opened. aFailedOpenerLeavesTheClientRunning() replaces this
        // with false, and the next init() brings it back.
        m_opener.on("openPath", [](const QVariantList&) { return ChannelReply::success(true); });
        m_exits.clear();
        // Records the status instead of ending the process, which would take the remaining tests
        // with it. Tests of the real way out set the handler back to nullptr.
        VersionServe::setExitHandlerForTest([this](int status) { m_exits.append(status); });
        // comparesVersions() expects this number as the user_id of the version request.
        GlobalData::userId = 4711;
        ConstConfig::platform = InitDeviceInfo::Platform;
        // Several tests compare exact request counts, so records must start empty. Clearing the
        // server's handlers drops the stalling, delayed or failing package replies that earlier
        // tests put in.
        m_platform.clearRecords();
        m_platform.server().clearHandlers();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        // In Qt a child widget is visible only while its window is shown, so without this
        // visibleDialog() would find nothing.
        m_window->show();
    }

    void cleanup()
    {
        // The window goes first and takes its dialogs, toasts and, in the menu test, the widget
        // attached to the router along, before the router and the global data are reset.
        m_window.reset();
        router().resetForTest();
        // The recording handler captures this, so it must not stay behind after the last test.
        VersionServe::setExitHandlerForTest(nullptr);
        m_support.reset();
        GlobalData::resetForTest();
    }

    // The host holds pointers to the scripted plugins, which are declared after it and would
    // therefore be destroyed before it. Dropping it here ends it while they are still alive.
    void cleanupTestCase() { m_host.reset(); }

    // The line column is a piece of the console output to look for. Left empty, it means that
    // neither the comparison nor a check error may be logged.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("line");
        // Builds an otherwise valid reply, with code 0 and is_forced false, so that the version
        // text alone decides these rows.
        const auto latest = [](const char* version) {
            return QByteArray("{\"code\":0,\"data\":{\"version\":\"") + version
                + "\",\"download_url\":null,\"update_content\":null,\"is_forced\":false}}";
        };
        QTest::newRow("same") << "1.2.0" << latest("1.2.0") << false
                              << "桌面端_版本:1.2.0,请求_版本:1.2.0,是否有最新的版本:false";
        // Compared as text, "1.10.0" would sort before "1.2.0"; by number, 10 is above 2 and the
        // update is offered.
        QTest::newRow("numeric, not text")
            << "1.2.0" << latest("1.10.0") << true << "桌面端_版本:1.2.0,请求_版本:1.10.0,是否有最新的版本:true";
        // A pre-release ranks below the release with the same numbers, so 1.2.0-beta is no update
        // for 1.2.0. The next row checks the opposite direction.
        QTest::newRow("pre-release is lower") << "1.2.0" << latest("1.2.0-beta") << false << "是否有最新的版本:false";
        QTest::newRow("release above own pre-release")
            << "1.2.0-beta" << latest("1.2.0") << true << "是否有最新的版本:true";
        // Numeric identifiers within a pre-release count as numbers as well: alpha.10 is above
        // alpha.2, though text order would say otherwise.
        QTest::newRow("pre-release identifiers")
            << "1.2.0-alpha.2" << latest("1.2.0-alpha.10") << true << "是否有最新的版本:true";
        QTest::newRow("build part ignored") << "1.2.0" << latest("1.2.0+build.7") << false << "是否有最新的版本:false";
        QTest::newRow("missing patch counts as 0") << "1.2" << latest("1.2.0") << false << "是否有最新的版本:false";
        // The version comes as the JSON number 2 and still ranks above 1.2.0. The comma in the
        // expected piece pins the logged text to 2, ruling out a form such as 2.0.
        QTest::newRow("version as a number")
            << "1.2.0" << QByteArray("{\"code\":0,\"data\":{\"version\":2,\"is_forced\":false}}") << true
            << "请求_版本:2,";
        // A version that cannot be parsed is logged and answered with false; the error does not
        // reach the caller.
        QTest::newRow("malformed latest")
            << "1.2.0" << latest("1.x") << false << "检查版本更新出错：Not a properly formatted version string";
        QTest::newRow("empty latest") << "1.2.0" << latest("") << false
                                      << "检查版本更新出错：Cannot parse empty string into version";
        QTest::newRow("malformed own") << "one" << latest("1.2.0") << false << "检查版本更新出错：";
        // 2.0.0 is above 1.2.0, so the false here comes from the missing is_forced, which is
        // reported as a check error.
        QTest::newRow("is_forced missing")
            << "1.2.0" << QByteArray("{\"code\":0,\"data\":{\"version\":\"2.0.0\"}}") << false << "检查版本更新出错：";
        // Version and is_forced are both fine and newer than the own ones, so it is the code of
        // 500 alone that stops the comparison.
        QTest::newRow("code not 0") << "1.2.0"
                                    << QByteArray("{\"code\":500,\"data\":{\"version\":\"2.0.0\",\"is_forced\":false}}")
                                    << false << "";
        QTest::newRow("no data") << "1.2.0" << QByteArray("{\"code\":0,\"data\":null}") << false << "";
    }
    void comparesVersions()
    {
        QFETCH(QString, own);
        QFETCH(QByteArray, reply);
        QFETCH(bool, newer);
        QFETCH(QString, line);
        m_ownVersion = own;
        m_platform.on("GET", PlatformDouble::LatestVersionPath,
            [reply](const RecordedRequest&) { return SandboxResponse::json(reply); });
        // Created before the check runs, so that what the check logs is captured.
        MessageCapture console;
        VersionServe serve;
        QCOMPARE(runTask(serve.isNewVersions()), newer);
        if (line.isEmpty())
            QVERIFY(console.linesStartingWith("桌面端_版本:").isEmpty()
                && console.linesStartingWith("检查版本更新出错").isEmpty());
        else
            QVERIFY2(console.contains(line), qPrintable(console.lines().join('\n')));

        // The row whose own version is "one" makes no statement about the request. In the other
        // rows exactly one GET must go out, whatever the reply then turns out to be.
        if (own != "one") {
            const QList<RecordedRequest> sent = m_platform.acceptedTo(PlatformDouble::LatestVersionPath);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().method, QByteArray("GET"));
            QCOMPARE(sent.first().queryValues("user_id"), QStringList { "4711" });
            QCOMPARE(sent.first().queryValues("platform"), QStringList { "mac" });
        }
    }

    void noNewerVersionOffersNothing()
    {
        // Equals the own version from init(), so no offer may come up. The flow has to end by
        // itself, as nobody is there to press a button while runTask() waits.
        announce("1.2.0");
        MessageCapture console;
        VersionServe serve;
        runTask(serve.update(m_window.get()));
        QVERIFY(console.contains("暂不用更新"));
        QVERIFY(!visibleDialog<ConfirmDialog>(m_window.get()));
    }

    // Checked on the user's demand: a check that could not tell says so.
    void aFailedCheckSaysSo_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        // A refusal that brings its own message shows that message. The other two rows have none
        // to show and fall back to the general NoReplyMessage.
        QTest::newRow("refused") << QByteArray(R"({"code":1,"message":"版本服务维护中"})") << 200
                                 << QStringLiteral("版本服务维护中");
        QTest::newRow("server error") << QByteArray("{}") << 500 << ResponseEnvelope::NoReplyMessage;
        // Status 200 and code 0 look like success, but "latest" is no version, so the check still
        // counts as failed.
        QTest::newRow("unreadable version")
            << QByteArray(R"({"code":0,"data":{"version":"latest"}})") << 200 << ResponseEnvelope::NoReplyMessage;
    }
    void aFailedCheckSaysSo()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, toast);
        m_platform.on("GET", PlatformDouble::LatestVersionPath, [reply, status](const RecordedRequest&) {
            return SandboxResponse::bytes(reply, "application/json", status);
        });
        MessageCapture console;
        VersionServe serve;
        runTask(serve.update(m_window.get()));
        // Compares the whole list, so a second toast would fail the test just as a missing one
        // would.
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { toast });
        // This line is what noNewerVersionOffersNothing() expects. Its absence shows that a failed
        // check is not passed off as being up to date.
        QVERIFY(!console.contains("暂不用更新"));
        QVERIFY(!visibleDialog<ConfirmDialog>(m_window.get()));
    }

    void offersTheUpdate_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasCancel");
        // Both messages hold the same notes, with real line breaks; the closing sentence differs,
        // and the forced offer has no cancel button.
        QTest::newRow("normal") << false << "检测到新版本，更新内容为：\n\n修复上传\n新增日程\n是否立即更新？" << true;
        QTest::newRow("forced")
            << true << "检测到新版本，更新内容为：\n\n修复上传\n新增日程\n此版本为强制性更新，请您及时获取新版本。"
            << false;
    }
    void offersTheUpdate()
    {
        QFETCH(bool, forced);
        QFETCH(QString, message);
        QFETCH(bool, hasCancel);
        // The server writes line breaks as the two characters backslash and n.
        announce("2.0.0", "kolvanedisk-2.0.0.deb", UpdatePublisher::Signing::Signed, forced,
            QStringLiteral("修复上传\\n新增日程"));
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        // The pointer may be kept here because no events are processed between this line and the
        // click, so the dialog cannot close in the meantime.
        ConfirmDialog* offer = visibleDialog<ConfirmDialog>(m_window.get());
        QCOMPARE(offer->message(), message);
        QCOMPARE(offer->isForced(), forced);
        QCOMPARE(offer->findChild<QPushButton*>("cancelButton") != nullptr, hasCancel);
        // The barrier is the dialog's parent widget. For a forced update it must not be
        // dismissible, or the offer could be avoided without any button.
        QCOMPARE(qobject_cast<ModalBarrier*>(offer->parentWidget())->isDismissible(), !forced);

        // Declining ends the flow; confirming starts the download at once.
        click(offer, hasCancel ? "cancelButton" : "confirmButton");
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 10000);
        // The forced row confirms, so it runs through to one package request and one exit with
        // status 0. The normal row declines and must cause neither.
        QCOMPARE(m_platform.server().requestsTo("/downloads/kolvanedisk-2.0.0.deb").size(), forced ? 1 : 0);
        QCOMPARE(m_exits, forced ? QList<int> { 0 } : QList<int> {});
    }

    void aVerifiedPackageIsOpenedAndTheClientEnds_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with a content length") << true;
        // The total is unknown in this row, yet the same saved file, opener call and exit are
        // expected.
        QTest::newRow("without a content length") << false;
    }
    void aVerifiedPackageIsOpenedAndTheClientEnds()
    {
        QFETCH(bool, withLength);
        const QUrl url = announce("1.10.0");
        if (!withLength) {
            // Replaces the reply for the package address alone. The signature published by
            // announce() stays in place and still fits, as the bytes are the same.
            m_platform.server().on("GET", url.path(), [](const RecordedRequest&) {
                SandboxResponse r = SandboxResponse::bytes(Package, "application/octet-stream");
                r.withoutLength = true;
                return r;
            });
        }
        // An earlier package of the same name is replaced.
        QDir().mkpath(updateFolder());
        const QString path = updateFolder() + "/kolvanedisk-9.0.0.deb";
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        // Closed before the flow starts, so the three bytes are on disk and no open handle stands
        // in the way of the replacement.
        old.close();

        // Looked at when the package is asked for: a fast download has closed
        // the dialog again before a test could see it.
        bool progressWhileFetching = false;
        const QMetaObject::Connection watch
            = connect(&m_platform.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
                  // The version check and the .sig request pass through this signal too; the
                  // comparison lets the package request alone set the flag.
                  if (request.path == url.path())
                      progressWhileFetching = visibleDialog<DownloadProgressDialog>(m_window.get()) != nullptr;
              });
        MessageCapture console;
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), "confirmButton");
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 10000);
        // The lambda refers to locals of this test, so it is disconnected before they go out of
        // scope.
        disconnect(watch);

        QVERIFY(progressWhileFetching);
        QVERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        QCOMPARE(m_opener.methodsCalled(), QStringList { "openPath" });
        QCOMPARE(m_opener.calls.first().arguments, QVariantList { path });
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), Package);
        // An exact list: neither the downloaded signature nor a temporary file may remain beside
        // the package.
        QCOMPARE(filesInUpdateFolder(), QStringList { "kolvanedisk-9.0.0.deb" });
        QCOMPARE(m_exits, QList<int> { 0 });
        QVERIFY(console.contains("文件下载完成：" + path));
        QVERIFY(console.contains("安装完成：" + path));
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());

        // The package host gets a plain request, without the server's headers.
        const QList<RecordedRequest> download = m_platform.server().requestsTo(url.path());
        QCOMPARE(download.size(), 1);
        QVERIFY(!download.first().hasHeader("verify-encrypt"));
        QVERIFY(!download.first().hasHeader("Authorization"));
        // The signature is fetched from the package address with .sig appended, once.
        QCOMPARE(m_platform.server().requestsTo(url.path() + ".sig").size(), 1);
    }

    void progressShowsOneDecimalOrRunsWithoutATotal()
    {
        DownloadProgressDialog dialog;
        QCOMPARE(dialog.progressText(), QStringLiteral("下载进度：0.0%"));
        // 1 of 3 is 33.33 percent: the text keeps one decimal, 33.3%, and the bar takes the whole
        // number 33.
        dialog.setProgress(1, 3);
        QCOMPARE(dialog.progressText(), QStringLiteral("下载进度：33.3%"));
        QCOMPARE(dialog.progressValue(), 33);
        QVERIFY(!dialog.isIndeterminate());
        // A total of -1 means the length is unknown. No percentage can be worked out, so the
        // dialog switches to indeterminate and its text must not show the result of a senseless
        // division.
        dialog.setProgress(2048, -1);
        QVERIFY(dialog.isIndeterminate());
        QVERIFY(!dialog.progressText().contains("nan") && !dialog.progressText().contains("inf"));
    }

    void failedDownloadsShowAToastAndOpenNothing_data()
    {
        QTest::addColumn<QString>("name");
        // The signing mode travels as an int, a type test columns handle without further
        // registration, and is cast back to the enum in the test.
        QTest::addColumn<int>("signing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("line");
        const int signedPackage = int(UpdatePublisher::Signing::Signed);
        // Properly signed, so the status is the one thing wrong. This toast asks the user to try
        // again, unlike the one for a package that fails its check.
        QTest::newRow("404") << "kolvanedisk-9.0.0.deb" << signedPackage << 404 << "下载失败，请重试！"
                             << "下载失败，状态码：404";
        // No signature can be had here, whereas the next row has one that does not match. The user
        // sees the same toast for both; the console line tells them apart.
        QTest::newRow("unsigned") << "kolvanedisk-9.0.0.deb" << int(UpdatePublisher::Signing::Unsigned) << 200
                                  << "下载出错！"
                                  << "更新包校验失败：no signature";
        QTest::newRow("wrongly signed") << "kolvanedisk-9.0.0.deb" << int(UpdatePublisher::Signing::WrongSignature)
                                        << 200 << "下载出错！"
                                        << "更新包校验失败：the signature does not match";
    }
    void failedDownloadsShowAToastAndOpenNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, signing);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QFETCH(QString, line);
        // Sets up the package with the wanted signing first; a status other than 200 then replaces
        // the package reply.
        const QUrl url = announce("2.0.0", name, UpdatePublisher::Signing(signing));
        if (status != 200)
            m_platform.server().on("GET", url.path(),
                [status](const RecordedRequest&) { return SandboxResponse::bytes("missing", "text/plain", status); });

        MessageCapture console;
        VersionServe serve;
        updateAndAnswer(true, serve);

        QVERIFY2(console.contains(line), qPrintable(console.lines().join('\n')));
        QVERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { toast });
        QVERIFY(m_opener.calls.isEmpty());
        QVERIFY(m_exits.isEmpty());
        // A package that fails verification must leave no file under any name, hidden ones
        // included.
        QCOMPARE(filesInUpdateFolder(), QStringList());
    }

    void unsafeFileNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot-dot") << "..";
        // Decodes to "..", so the name has to be judged after percent-decoding.
        QTest::newRow("encoded dot-dot") << "%2E%2E";
        // Decodes to x/../evil.deb. In the address it looks like one path segment, but it holds
        // separators and is therefore no single file name.
        QTest::newRow("encoded separator") << "x%2F..%2Fevil.deb";
        // %5C is a backslash, which separates folders on Windows.
        QTest::newRow("encoded backslash") << "x%5Cevil.deb";
        // The address then ends in "downloads/" and leaves nothing to name the file after.
        QTest::newRow("no name") << "";
    }
    void unsafeFileNamesAreRefused()
    {
        QFETCH(QString, name);
        // Put together by hand instead of through announce(), since the raw name must reach the
        // client unchanged and nothing has to be served under it.
        const QString address = m_platform.baseUrl().toString() + "downloads/" + name;
        m_platform.announceLatestVersion(UpdatePublisher::announcement("2.0.0", address, "修复", false));
        MessageCapture console;
        VersionServe serve;
        updateAndAnswer(true, serve);
        QVERIFY2(
            console.contains("下载出错：the package address names no file"), qPrintable(console.lines().join('\n')));
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { "下载出错！" });
        QVERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        QCOMPARE(m_platform.server().requests().size(), 1); // the version check only
        // Looks one level above the update folder as well, because that is where a name leading
        // out of it would end up.
        QCOMPARE(QDir(m_support->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(filesInUpdateFolder(), QStringList());
        QVERIFY(m_opener.calls.isEmpty());
    }

    void withoutAKeyNothingIsOpened()
    {
        // Published with a valid signature, so the missing key is the one reason left for the
        // refusal.
        announce("2.0.0");
        qputenv("KOLVANE_UPDATE_PUBLIC_KEY", "");
        // Has to follow the change of the environment, so that the client reads its settings
        // afresh.
        Settings::resetForTest();
        MessageCapture console;
        VersionServe serve;
        updateAndAnswer(true, serve);
        // Restored before the checks: a failing QVERIFY returns at once and would leave the
        // following tests without the key.
        qputenv("KOLVANE_UPDATE_PUBLIC_KEY", m_publisher.publicKey().toUtf8());
        Settings::resetForTest();
        QVERIFY(console.contains("更新包校验失败：no update_public_key is set"));
        QVERIFY(m_opener.calls.isEmpty());
        QVERIFY(m_exits.isEmpty());
        QCOMPARE(filesInUpdateFolder(), QStringList());
    }

    void aFailedOpenerLeavesTheClientRunning()
    {
        announce("2.0.0");
        // The plugin call itself succeeds and its result is false, so the client has to look at
        // the value and not just at whether the call went through.
        m_opener.on("openPath", [](const QVariantList&) { return ChannelReply::success(false); });
        MessageCapture console;
        VersionServe serve;
        updateAndAnswer(true, serve);
        QCOMPARE(m_opener.calls.size(), 1);
        QVERIFY(m_exits.isEmpty());
        QVERIFY(!console.linesStartingWith("安装失败：").isEmpty());
        // The download went well: the user learns where the package is and that it did not open,
        // in an alert that stays until closed and whose path can be selected and copied.
        const QString path = QDir::toNativeSeparators(updateFolder() + "/kolvanedisk-9.0.0.deb");
        QTRY_VERIFY(m_window->findChild<SimpleAlert*>());
        auto* alert = m_window->findChild<SimpleAlert*>();
        // The alert shows the path with the platform's own separators, so the expected text is
        // converted in the same way.
        QCOMPARE(alert->message(), "更新包已下载到 " + path + "，但无法打开，请手动安装");
        auto* text = alert->findChild<QLabel*>("dialogText");
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(toastsShownIn(m_window.get()), QStringList());
        // Unlike after a failed check, the package is kept, because the alert tells the user to
        // install it by hand.
        QCOMPARE(filesInUpdateFolder(), QStringList { "kolvanedisk-9.0.0.deb" });
    }

    // An opened update ends the client through its own quit, which asks
    // first while work is unsaved and keeps running on "取消".
    void anOpenedUpdateAsksBeforeUnsavedWorkGoes()
    {
        // Without the recording handler the client takes its real way out, which is what raises
        // the question.
        VersionServe::setExitHandlerForTest(nullptr);
        MainWindow& window = m_host->window();
        const InstalledQuitGuard guard(window);
        QVERIFY(guard.installed);
        // Belongs to m_window and not to the guarded main window, yet it must still hold up the
        // quit. It is deleted together with m_window in cleanup().
        auto* draft = new UnsavedDraft(m_window.get());
        draft->show();
        announce("2.0.0");
        VersionServe serve;
        updateAndAnswer(true, serve);
        QCOMPARE(m_opener.calls.size(), 1);
        QTRY_VERIFY(shownLeaveQuestion());
        // false presses cancel: the update is already open by now, but the client has to stay.
        answerLeaveQuestion(shownLeaveQuestion(), false);
        QTRY_VERIFY(!shownLeaveQuestion());
        // Nothing signals that a window did not close, so this gives a late close 50 ms to happen
        // before the checks below.
        QTest::qWait(50);
        QVERIFY(window.isVisible());
        QVERIFY(draft->isVisible());
        // The next way out asks again; "确认" closes the window.
        window.close();
        QTRY_VERIFY(shownLeaveQuestion());
        answerLeaveQuestion(shownLeaveQuestion(), true);
        QTRY_VERIFY(!window.isVisible());
    }

    void cancellingANormalUpdateStopsAndDeletesThePartialFile()
    {
        const QUrl url = announce("2.0.0");
        m_platform.server().on("GET", url.path(), [](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::bytes(Package, "application/octet-stream");
            // Sends 40960 of 81920 bytes and then holds, so progress rests at 50.0% and the cancel
            // is sure to hit a running download.
            r.stallAfter = Package.size() / 2;
            return r;
        });
        MessageCapture console;
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), "confirmButton");
        QTRY_VERIFY(visibleDialog<DownloadProgressDialog>(m_window.get()));
        QTRY_COMPARE(
            visibleDialog<DownloadProgressDialog>(m_window.get())->progressText(), QStringLiteral("下载进度：50.0%"));
        // The part received so far never carries the package's name.
        QVERIFY(!QFileInfo::exists(updateFolder() + "/kolvanedisk-9.0.0.deb"));

        click(visibleDialog<DownloadProgressDialog>(m_window.get()), "cancelButton");
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 10000);
        QVERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        QCOMPARE(filesInUpdateFolder(), QStringList());
        QVERIFY(m_opener.calls.isEmpty());
        QVERIFY(m_exits.isEmpty());
        // The user stopped the download on purpose, so no error toast may appear.
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    // "取消" pressed while the update folder is still being looked up: the
    // download never starts.
    void cancellingBeforeTheDownloadStartsStopsIt()
    {
        const QUrl url = announce("2.0.0");
        // The press happens inside the folder lookup, before its reply is given. Were no dialog
        // open at that moment, nothing would be clicked, the package would be requested and the
        // check below would fail.
        m_folders.on("applicationSupport", [this](const QVariantList&) {
            if (DownloadProgressDialog* dialog = visibleDialog<DownloadProgressDialog>(m_window.get()))
                click(dialog, "cancelButton");
            // Still a successful reply, so that the cancel and not a failed lookup is what ends
            // the flow.
            return ChannelReply::success(m_support->path());
        });
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), "confirmButton");
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 10000);
        QVERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        for (const RecordedRequest& request : m_platform.server().requests())
            QVERIFY(request.path != url.path());
        QCOMPARE(filesInUpdateFolder(), QStringList());
        QVERIFY(m_opener.calls.isEmpty());
        QVERIFY(m_exits.isEmpty());
    }

    // Closing the window (the client quits) during a download.
    void quittingDuringADownloadLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("normal") << false;
        // Cancelling a forced update just closes its dialog, but quitting has to stop the download
        // all the same.
        QTest::newRow("forced") << true;
    }
    void quittingDuringADownloadLeavesNoPartialFile()
    {
        QFETCH(bool, forced);
        const QUrl url = announce("2.0.0", "kolvanedisk-9.0.0.deb", UpdatePublisher::Signing::Signed, forced);
        m_platform.server().on("GET", url.path(), [](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::bytes(Package, "application/octet-stream");
            r.stallAfter = Package.size() / 2;
            return r;
        });
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), "confirmButton");
        QTRY_VERIFY(visibleDialog<DownloadProgressDialog>(m_window.get()));
        QTRY_COMPARE(
            visibleDialog<DownloadProgressDialog>(m_window.get())->progressText(), QStringLiteral("下载进度：50.0%"));
        // Called on the class, without the serve object at hand. The check that follows is a plain
        // QVERIFY and not a QTRY one, since waiting would process events that no longer run after
        // a quit.
        VersionServe::abandonDownloads();
        // Nothing more runs after the quit: the download has ended and its
        // unfinished file is gone at once (where the file system cannot keep
        // it unnamed, it is a hidden file beside the package).
        QVERIFY(flow.isReady());
        QCOMPARE(filesInUpdateFolder(), QStringList());
        QVERIFY(m_opener.calls.isEmpty());
        QVERIFY(m_exits.isEmpty());
    }

    void cancellingAForcedUpdateOnlyClosesTheDialog()
    {
        const QUrl url = announce("2.0.0", "kolvanedisk-9.0.0.deb", UpdatePublisher::Signing::Signed, true);
        m_platform.server().on("GET", url.path(), [](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::bytes(Package, "application/octet-stream");
            r.delayMs = 8000; // the dialog is cancelled well before the package arrives, also under load
            return r;
        });
        VersionServe serve;
        QCoro::Task<> flow = serve.update(m_window.get());
        QTRY_VERIFY(visibleDialog<ConfirmDialog>(m_window.get()));
        click(visibleDialog<ConfirmDialog>(m_window.get()), "confirmButton");
        QTRY_VERIFY(visibleDialog<DownloadProgressDialog>(m_window.get()));
        click(visibleDialog<DownloadProgressDialog>(m_window.get()), "cancelButton");
        QTRY_VERIFY(!visibleDialog<DownloadProgressDialog>(m_window.get()));
        // The dialog is gone but the flow is not: for a forced update the download goes on out of
        // sight.
        QVERIFY(!flow.isReady());
        // The package is held back for 8 seconds, so the 10 seconds used elsewhere would leave
        // little room.
        QTRY_VERIFY_WITH_TIMEOUT(flow.isReady(), 20000);
        QCOMPARE(m_opener.calls.size(), 1);
        // Despite the cancel, the package is opened and the client ends with status 0.
        QCOMPARE(m_exits, QList<int> { 0 });
    }

    // The footer menu's "检测更新" against the sandbox, through to the real exit.
    void theShellsMenuRunsTheWholeUpdate()
    {
        // This test wants the real QCoreApplication::exit(), which ends the local event loop
        // below.
        VersionServe::setExitHandlerForTest(nullptr);
        announce("3.0.0");
        auto* root = new QWidget(m_window.get());
        root->resize(1000, 600);
        // The router is shared by the whole process, so earlier state is cleared before the new
        // root is attached.
        router().resetForTest();
        router().attach(root);
        router().go("photo");
        NavigationPage* shell = router().shell();
        QVERIFY(shell);

        QEventLoop loop;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // 99 differs from the update's exit status of 0, so running out of time fails the
        // comparison below instead of hanging the test.
        QObject::connect(&giveUp, &QTimer::timeout, &loop, [&loop] { loop.exit(99); });
        QTimer answer;
        // The test itself is blocked in loop.exec(), so a timer looks for the offer every 20 ms
        // and confirms it once it is visible.
        QObject::connect(&answer, &QTimer::timeout, this, [this] {
            if (ConfirmDialog* offer = visibleDialog<ConfirmDialog>(m_window.get()))
                offer->findChild<QPushButton*>("confirmButton")->click();
        });
        answer.start(20);
        giveUp.start(10000);
        // Picks the entry by position: the update check has to stay first in the menu. The exit
        // cannot come before exec() is entered, because the timer that confirms the offer fires
        // only while events are processed.
        shell->menu()->actions().at(0)->trigger();
        QCOMPARE(loop.exec(), 0); // the update's QCoreApplication::exit(0)
        QCOMPARE(m_opener.calls.size(), 1);
        QCOMPARE(m_opener.calls.first().arguments, QVariantList { updateFolder() + "/kolvanedisk-9.0.0.deb" });
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
KOLVANE_TEST_CLASS(TestVersionServe)
#include "tst_version_serve.moc"
