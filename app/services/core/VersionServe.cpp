/*
 * Asks the server for the latest version, offers it, downloads the package, checks its signature,
 * has the desktop open it and then ends the client. `update` runs this chain: `isNewVersions`
 * fills the address, notes and forced flag that `downloadUpdate` and `installUpdate` read later,
 * so it has to come first. The window may vanish during any wait and is therefore held through a
 * QPointer. Running downloads are listed for the whole process, so that quitting can abort them
 * and let their routines finish.
 */
#include "services/core/VersionServe.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/channels/PluginChannel.h"
#include "platform/files/SafeFileName.h"
#include "platform/json/JsonText.h"
#include "platform/network/ReplyPtr.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/PackageSignature.h"
#include "services/core/SemanticVersion.h"
#include "services/core/ServiceNotifier.h"
#include "services/core/ServiceProgress.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

#include <memory>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
namespace plugin = kolvane::channels::plugin;

namespace {
const QString DownloadFailed = QStringLiteral("下载失败，请重试！");
const QString DownloadError = QStringLiteral("下载出错！");
// The package is fine and stays where it is: the user can open it by hand.
QString notOpenedText(const QString& path)
{
    return QStringLiteral("更新包已下载到 %1，但无法打开，请手动安装").arg(QDir::toNativeSeparators(path));
}
// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr qint64 SignatureLimit = 1024;

void versionConsole(const QString& line) { qInfo().noquote() << line; }

// Empty unless `setExitHandlerForTest` has set it; `endClient` prefers it to the other ways out.
std::function<void(int)>& exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

std::function<void()>& quitRoute()
{
    static std::function<void()> route;
    return route;
}

// Tries the test handler, then the quit route, then the plain exit. The quit route takes no
// argument, so the status is lost on that way.
void endClient(int status)
{
    if (exitHandler())
        exitHandler()(status);
    else if (quitRoute())
        quitRoute()();
    else
        QCoreApplication::exit(status);
}

// While `present` is false the server announced nothing and the other fields hold their defaults.
struct Announcement {
    bool present = false;
    QString version;
    QString downloadUrl;
    QString updateContent;
    bool isForced = false;
};

QString versionTextOf(const nlohmann::ordered_json& data, const char* key)
{
    // An absent or null field gives empty text. Any other type that is not a string makes `get`
    // throw, which `isNewVersions` catches.
    const auto found = data.find(key);
    if (found == data.end() || found->is_null())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// Throws on a reply that does not have the announcement's shape.
Announcement readAnnouncement(const nlohmann::ordered_json& reply)
{
    Announcement a;
    const auto data = reply.find("data");
    if (data == reply.end() || data->is_null())
        return a;
    // `at` throws when the field is missing. A version sent as a number is taken through its JSON
    // form, so 2 becomes "2" before it is parsed.
    const nlohmann::ordered_json& version = data->at("version");
    a.version = QString::fromStdString(version.is_string() ? version.get<std::string>() : version.dump());
    a.downloadUrl = versionTextOf(*data, "download_url");
    a.updateContent = versionTextOf(*data, "update_content");
    // Required, and it has to be a JSON boolean: without it nobody could tell which question to
    // ask.
    a.isForced = data->at("is_forced").get<bool>();
    a.present = true;
    return a;
}

bool isSuccessReply(const std::optional<nlohmann::ordered_json>& reply)
{
    if (!reply || !reply->is_object())
        return false;
    const auto code = reply->find("code");
    return code != reply->end() && JsonText::integer<qint64>(*code) == 0;
}

nlohmann::ordered_json latestVersionQuery()
{
    nlohmann::ordered_json query = nlohmann::ordered_json::object();
    query["user_id"] = GlobalData::userId;
    query["platform"] = ConstConfig::platform.toStdString();
    return query;
}

QString offerText(QString notes, bool isForced)
{
    // Turns the two characters backslash and n, as they may stand in the notes, into a real line
    // break.
    notes.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return QStringLiteral("检测到新版本，更新内容为：\n\n") + notes
        + (isForced ? QStringLiteral("\n此版本为强制性更新，请您及时获取新版本。")
                    : QStringLiteral("\n是否立即更新？"));
}

QUrl signatureUrl(const QUrl& package)
{
    QUrl url = package;
    // Added to the path rather than to the end of the address, so a query survives: "/app.deb?x=1"
    // becomes "/app.deb.sig?x=1".
    url.setPath(package.path() + QStringLiteral(".sig"));
    return url;
}

void closeDialog(const QPointer<ServiceProgress>& progress)
{
    if (progress)
        progress->close();
}

void showUpdateError(QWidget* context, const QString& text)
{
    ServiceNotifier::notify(context, ServiceNotifier::Kind::Error, text);
}

// An empty `error` means success; with an error set, `body` is empty.
struct Fetched {
    QByteArray body;
    QString error;
};

// A small file, whole; bodies above the limit are refused.
QCoro::Task<Fetched> fetchSmall(QUrl url, qint64 limit)
{
    Fetched result;
    if (!url.isValid() || !TlsTrust::isAcceptableUrl(url)) {
        result.error = QStringLiteral("unusable address");
        co_return result;
    }
    QNetworkAccessManager network;
    ReplyPtr reply(network.get(QNetworkRequest(url)));
    // Receiver of the connection below. Declared after the reply, it is destroyed before it, so
    // the lambda cannot run on locals of a finished call.
    QObject guard;
    bool tooLarge = false;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, &guard, [raw, &result, &tooLarge, limit] {
        result.body += raw->readAll();
        // Checked after each piece, so a body without end is cut off early. With a limit of 1024,
        // exactly 1024 bytes pass and 1025 abort.
        if (result.body.size() > limit) {
            tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Asked first because the abort also leaves a network error on the reply, which would hide the
    // real reason. A status of 0 means no HTTP answer came, and the reply's own error text is used
    // instead.
    if (tooLarge)
        result.error = QStringLiteral("larger than %1 bytes").arg(limit);
    else if (status != 200)
        result.error = status ? QStringLiteral("status %1").arg(status) : raw->errorString();
    else if (raw->error() != QNetworkReply::NoError)
        result.error = raw->errorString();
    else if (raw->isOpen())
        result.body += raw->readAll();
    // Keeps a partial body from being taken for a whole one.
    if (!result.error.isEmpty())
        result.body.clear();
    co_return result;
}

// A download in progress, reachable when the client quits.
class DownloadInFlight : public QObject {
public:
    // Set by `downloadUpdate` once its request exists and called by `abandonDownloads`. The object
    // lives in the routine's frame, so the list's QPointer turns null when the routine ends.
    std::function<void()> abandon;
};

QList<QPointer<DownloadInFlight>>& downloadsInFlight()
{
    static QList<QPointer<DownloadInFlight>> downloads;
    return downloads;
}

void abandonOnQuit()
{
    static bool hooked = false;
    // One connection serves all downloads. Without an application object nothing is marked, and
    // the next download tries again.
    if (hooked || !QCoreApplication::instance())
        return;
    hooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
        &VersionServe::abandonDownloads);
}

// Holds its own share of the object, since `start` keeps neither the object nor the task: the
// share lasts until `update` has finished.
QCoro::Task<> runCheck(std::shared_ptr<VersionServe> serve, QPointer<QWidget> context)
{
    co_await serve->update(context.data());
}
} // namespace

void VersionServe::start(QWidget* context) { runCheck(std::make_shared<VersionServe>(), QPointer<QWidget>(context)); }

void VersionServe::abandonDownloads()
{
    // Walks over a copy, so changes to the list during the calls do not disturb the loop.
    const QList<QPointer<DownloadInFlight>> downloads = downloadsInFlight();
    for (const QPointer<DownloadInFlight>& download : downloads) {
        if (!download || !download->abandon)
            continue;
        // A copy: the download may finish, and go, inside the call.
        const std::function<void()> abandon = download->abandon;
        abandon();
    }
    // The routines waiting on the aborted transfers resume through queued
    // calls; at quit no loop runs any more, so they are run now and reach
    // their end, which discards each unfinished file.
    if (!downloads.isEmpty())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void VersionServe::setExitHandlerForTest(std::function<void(int)> handler) { exitHandler() = std::move(handler); }

void VersionServe::setQuitRoute(std::function<void()> quit) { quitRoute() = std::move(quit); }

QCoro::Task<bool> VersionServe::isNewVersions()
{
    // An old failure must not outlive its check, because `update` looks at this text before it
    // looks at the result.
    m_checkFailure.clear();
    const ChannelReply info = co_await PluginChannel(plugin::PackageInfo).call(QStringLiteral("info"));
    const QString ownText = info.value.toMap().value(QStringLiteral("version")).toString();
    std::optional<SemanticVersion> own;
    try {
        // Thrown on purpose, so that a failed query and an unreadable version end in the same
        // handler.
        if (!info.ok)
            throw VersionFormatError(info.error.toStdString());
        own = SemanticVersion::parse(ownText);
    } catch (const std::exception& e) {
        // The own version is not the server's fault, but nothing else could
        // be done with it either: reported like any failed check.
        versionConsole(QStringLiteral("检查版本更新出错：") + QString::fromUtf8(e.what()));
        co_return false;
    }

    const std::optional<nlohmann::ordered_json> reply = co_await m_client.get(LatestVersionPath, latestVersionQuery());
    if (!isSuccessReply(reply)) {
        // A refusal says why in its "message"; no reply says nothing.
        const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
        m_checkFailure = envelope && !envelope->message.isEmpty() ? envelope->message : ResponseEnvelope::NoReplyMessage;
        co_return false;
    }
    try {
        const Announcement a = readAnnouncement(*reply);
        // A good reply without data is no failure: nothing is announced, and `m_checkFailure`
        // stays empty.
        if (!a.present)
            co_return false;
        // Parsed before the members are assigned, so an unreadable version leaves them as they
        // were.
        const SemanticVersion latest = SemanticVersion::parse(a.version);
        m_downloadUrl = a.downloadUrl;
        m_updateContent = a.updateContent;
        m_isForced = a.isForced;
        versionConsole(QStringLiteral("桌面端_版本:") + ownText + QStringLiteral(",请求_版本:") + a.version
            + QStringLiteral(",是否有最新的版本:")
            + (*own < latest ? QStringLiteral("true") : QStringLiteral("false")));
        co_return latest > *own;
    } catch (const std::exception& e) {
        versionConsole(QStringLiteral("检查版本更新出错：") + QString::fromUtf8(e.what()));
        // The reply was marked as successful but could not be used; the user gets the same text as
        // for no reply at all.
        m_checkFailure = ResponseEnvelope::NoReplyMessage;
        co_return false;
    }
}

QCoro::Task<> VersionServe::update(QWidget* contextArgument)
{
    // The window can be destroyed while the check or the question is pending. `data` then gives
    // null instead of a dangling pointer.
    const QPointer<QWidget> context(contextArgument);
    const bool newer = co_await isNewVersions();
    // The user asked: a check that could not tell says so, rather than
    // passing for "nothing newer".
    if (!m_checkFailure.isEmpty()) {
        ServiceNotifier::notify(context.data(), ServiceNotifier::Kind::Error, m_checkFailure);
        co_return;
    }
    if (!newer) {
        versionConsole(QStringLiteral("暂不用更新"));
        co_return;
    }
    const std::optional<bool> answer = co_await ServiceNotifier::ask(context.data(),
        m_isForced ? ServiceNotifier::Question::ForcedConfirm : ServiceNotifier::Question::Confirm,
        offerText(m_updateContent, m_isForced));
    // The answer may also be absent. Just an explicit yes starts the download; the forced flag
    // changes the question, not this rule.
    if (answer == true)
        co_await downloadUpdate(context.data());
}

QCoro::Task<QString> VersionServe::findLocalPath()
{
    const ChannelReply support
        = co_await PluginChannel(plugin::StandardFolders).call(QStringLiteral("applicationSupport"));
    const QString base = support.value.toString();
    // Each failure gives an empty path, which the caller reports as a problem. `mkpath` also
    // succeeds when the folder already exists.
    if (!support.ok || base.isEmpty())
        co_return QString();
    const QString folder = base + QStringLiteral("/Downloads");
    if (!QDir().mkpath(folder))
        co_return QString();
    co_return folder;
}

QCoro::Task<> VersionServe::downloadUpdate(QWidget* contextArgument)
{
    const QPointer<QWidget> context(contextArgument);
    // The download closes the dialog, so its outcome is not awaited.
    QPointer<ServiceProgress> progress = new ServiceProgress(ServiceProgress::Kind::Download);
    ServiceNotifier::showProgress(context.data(), progress);
    // "取消" counts from the moment the dialog shows, also while the folder is
    // still being looked up and before the request exists.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the struct's copy
    struct PendingCancel {
        bool requested = false;
        // Null until the request exists and again once the reply is gone, so `abort` reaches a
        // live transfer or nothing.
        QPointer<QNetworkReply> reply;
    };
    // Shared between the dialog's handler, the hook for quitting and this routine, because the
    // handler may outlive the routine.
    const auto cancel = std::make_shared<PendingCancel>();
    if (progress) {
        // Copied here so that the handler needs no `this`: the dialog may be answered when the
        // object is already gone.
        const bool forced = m_isForced;
        const QPointer<ServiceProgress> shown = progress;
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        QObject::connect(progress, &ServiceProgress::answered, progress, [cancel, forced, shown] {
            closeDialog(shown);
            // A forced update goes on in the background; any other is given up.
            if (!forced) {
                // Set before the abort: the abort ends the wait below, and the routine then reads
                // this flag to tell a cancelled download from a failed one.
                cancel->requested = true;
                if (cancel->reply)
                    cancel->reply->abort();
            }
        });
    }

    const QString folder = co_await findLocalPath();
    // Strict mode makes a malformed address invalid instead of repairing it, so the check below
    // can refuse it.
    const QUrl url(m_downloadUrl, QUrl::StrictMode);
    // The name comes from the server: only a plain base name may reach the
    // file system.
    const QString name = SafeFileName::fromUrl(url);
    QString problem;
    if (folder.isEmpty())
        problem = QStringLiteral("no update folder");
    else if (!url.isValid() || !TlsTrust::isAcceptableUrl(url))
        problem = QStringLiteral("unusable package address");
    else if (name.isEmpty())
        problem = QStringLiteral("the package address names no file");
    const QString path = folder + QLatin1Char('/') + name;

    // Written under a temporary name and renamed only when complete, so that
    // neither a failed nor a cancelled download leaves a package behind.
    QSaveFile file(path);
    // Opened only when folder, address and name have passed, as the path is meaningless otherwise.
    if (problem.isEmpty() && !file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    // Comes before the report of problems: whoever cancelled gets no error message. Returning
    // destroys the uncommitted QSaveFile, which discards its temporary file.
    if (cancel->requested) {
        closeDialog(progress);
        versionConsole(QStringLiteral("下载已取消：") + path);
        co_return;
    }
    if (!problem.isEmpty()) {
        closeDialog(progress);
        versionConsole(QStringLiteral("下载出错：") + problem);
        showUpdateError(context.data(), DownloadError);
        co_return;
    }

    QNetworkAccessManager network;
    ReplyPtr reply(network.get(QNetworkRequest(url)));
    QNetworkReply* raw = reply.get();
    // Also the receiver of `readyRead`. Destroyed before the reply, it takes the connection along,
    // and with it the lambda's references to this frame.
    DownloadInFlight guard;
    qint64 received = 0;
    QString writeError;
    cancel->reply = raw;
    // Closing the client mid-way leaves no partial package behind: the
    // transfer ends now and the unfinished file is discarded below.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    guard.abandon = [cancel, raw] {
        // Quitting counts as a cancel even for a forced update, so no error is shown on the way
        // out.
        cancel->requested = true;
        raw->abort();
    };
    // Clears the entries of finished downloads, whose pointers have turned null, before this one
    // is added.
    downloadsInFlight().removeAll(nullptr);
    downloadsInFlight().append(&guard);
    abandonOnQuit();
    QObject::connect(raw, &QNetworkReply::readyRead, &guard, [&] {
        // Keeps an error page or a redirect's body out of the package; the status is judged after
        // the wait.
        if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        const QByteArray chunk = raw->readAll();
        // A full disk shows as a short count or -1. The reason is saved before the abort, which
        // would otherwise leave just a network error to report.
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            raw->abort();
            return;
        }
        received += chunk.size();
        // Without a usable length header the total is passed as -1 while the count of received
        // bytes goes on.
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (progress)
            progress->setBytes(received, length.isValid() ? length.toLongLong() : -1);
    });
    co_await qCoro(raw).waitForFinished();
    closeDialog(progress);

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must be the first check after the wait, because an aborted reply also carries an error and
    // would be reported as a failed download.
    if (cancel->requested) {
        file.cancelWriting();
        versionConsole(QStringLiteral("下载已取消：") + path);
        co_return;
    }
    // No HTTP status arrived at all, as when the host cannot be reached. This and the next return
    // leave the file uncommitted, so it is discarded.
    if (status == 0) {
        versionConsole(QStringLiteral("下载出错：") + raw->errorString());
        showUpdateError(context.data(), DownloadError);
        co_return;
    }
    if (status != 200) {
        versionConsole(QStringLiteral("下载失败，状态码：") + QString::number(status));
        showUpdateError(context.data(), DownloadFailed);
        co_return;
    }
    // Takes whatever is still buffered after the last signal; an aborted reply is closed and has
    // to be left alone.
    if (raw->isOpen() && writeError.isEmpty()) {
        const QByteArray rest = raw->readAll();
        if (file.write(rest) != rest.size())
            writeError = file.errorString();
    }
    // A connection lost halfway still has status 200 and shows up here alone. Without this test
    // the first half would be committed as a package.
    if (writeError.isEmpty() && raw->error() != QNetworkReply::NoError)
        writeError = raw->errorString();
    // Comes last because it gives the file its final name: up to here no package exists at that
    // path from this download.
    if (writeError.isEmpty() && !file.commit())
        writeError = file.errorString();
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        versionConsole(QStringLiteral("下载失败：") + writeError);
        showUpdateError(context.data(), DownloadFailed);
        co_return;
    }
    versionConsole(QStringLiteral("文件下载完成：") + path);
    co_await installUpdate(path, context.data());
}

QCoro::Task<> VersionServe::installUpdate(QString path, QWidget* contextArgument)
{
    const QPointer<QWidget> context(contextArgument);
    const QString publicKey = Settings::instance().value(Settings::UpdatePublicKey);
    QString problem;
    // Without a key the signature cannot be checked, and the package is refused rather than opened
    // unchecked.
    if (publicKey.trimmed().isEmpty()) {
        problem = QStringLiteral("no update_public_key is set");
    } else {
        // Built from the same member as the package's address, so a new check must not change it
        // between download and installation.
        const Fetched signature
            = co_await fetchSmall(signatureUrl(QUrl(m_downloadUrl, QUrl::StrictMode)), SignatureLimit);
        if (!signature.error.isEmpty()) {
            problem = QStringLiteral("no signature: ") + signature.error;
        } else {
            // A package may be large: checked on a worker, the window stays live.
            const bool valid = co_await PackageSignature::verifyFileOffLoop(path, signature.body, publicKey);
            if (!valid)
                problem = QStringLiteral("the signature does not match");
        }
    }
    if (!problem.isEmpty()) {
        // A package that failed the check is deleted, so it cannot be opened by hand later. One
        // that passed but could not be opened is kept.
        QFile::remove(path);
        versionConsole(QStringLiteral("更新包校验失败：") + problem);
        showUpdateError(context.data(), DownloadError);
        co_return;
    }

    QVariantList arguments;
    arguments.append(path);
    const ChannelReply opened = co_await PluginChannel(plugin::UrlOpener).call(QStringLiteral("openPath"), arguments);
    // Two ways to fail: the call itself, or a call that worked and answered false. Both keep the
    // client running.
    if (!opened.ok || !opened.value.toBool()) {
        // Nothing took over: ending the client now would leave the user with nothing.
        versionConsole(QStringLiteral("安装失败：")
            + (opened.ok ? QStringLiteral("the desktop could not open it") : opened.error));
        // A path to read and copy: an alert that stays until closed, not a toast.
        ServiceNotifier::notify(context.data(), ServiceNotifier::Kind::Alert, notOpenedText(path));
        co_return;
    }
    versionConsole(QStringLiteral("安装完成：") + path);
    // Reached only after the desktop has accepted the package, since the client is gone
    // afterwards.
    endClient(0);
}
