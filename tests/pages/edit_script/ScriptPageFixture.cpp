/*
 * Sets up the process-wide services for the script editor's tests and puts them back to a known
 * state each time. start() has to succeed once before anything else: it connects the client to the
 * two doubles and swaps in the scripted plugins. reset() then comes before each test and rebuilds
 * the window and the script endpoints, which the other helpers dereference without a check.
 * finish() takes the window down and releases the clock, so helpers that read the window need
 * another reset() first.
 */
#include "ScriptPageFixture.h"

#include "PictureFixtures.h"
#include "ShownToasts.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestTasks.h"
#include "pages/editScriptPage/EditScriptPage.h"
#include "platform/views/NetworkImageCache.h"
#include "router/Router.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/upload/OSSUploadService.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QPushButton>

using kolvane::channels::ChannelReply;

ScriptPageFixture& ScriptPageFixture::instance()
{
    static ScriptPageFixture fixture;
    return fixture;
}

ScriptPageFixture::ScriptPageFixture()
    : m_platform(QStringLiteral("salt-script-pages"))
{
}

bool ScriptPageFixture::start(QString* error)
{
    if (m_started)
        return true;
    // A failure here leaves m_started false, so a later call tries again instead of reporting
    // success.
    if (!useTestPlatform(m_platform, error) || !useTestObjectStore(m_store, error))
        return false;
    m_started = true;
    m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-edit-script"));
    m_host->replace(kolvane::channels::plugin::FileDialog, &m_fileDialog);
    m_host->replace(kolvane::channels::plugin::UrlOpener, &m_opener);
    // The exchange hands over the chosen paths and empties them in one step, so each pickNext()
    // serves a single pick. A further pick gets an empty list.
    m_fileDialog.on(QStringLiteral("pickFiles"),
        [this](const QVariantList&) { return ChannelReply::success(std::exchange(m_nextPick, {})); });
    return true;
}

void ScriptPageFixture::reset()
{
    // The router and the overlays let go of the old window before it is destroyed below.
    router().resetForTest();
    OverlayHost::resetForTest();
    m_window.reset();
    m_now = QDateTime::fromMSecsSinceEpoch(1760000000000);
    // The lambda reads m_now at each call, so advanceClock() takes effect without setting the
    // clock again.
    Clock::setForTest([this] { return m_now; });
    GlobalData::resetForTest();
    // Set after the reset above, which would otherwise wipe it.
    GlobalData::userId = User;
    runTask(TokenService::setData(QStringLiteral("tok-session")));
    OSSUploadService::resetForTest();
    kolvane::views::NetworkImageCache::instance().resetForTest(m_files.filePath(QStringLiteral("cache")));
    m_scripts = std::make_unique<ScriptEndpoints>(User);
    // The new endpoints must be installed straight away, so that the platform answers from this
    // object and not from the one just replaced.
    m_scripts->install(m_platform);
    m_store.clear();
    m_store.serveCredentials(m_platform);
    // Cleared after the setup, so that tests count from zero.
    m_platform.clearRecords();
    m_fileDialog.calls.clear();
    m_opener.calls.clear();
    m_nextPick.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
    OverlayHost::setRoot(m_window.get());
}

void ScriptPageFixture::finish()
{
    router().resetForTest();
    OverlayHost::resetForTest();
    m_window.reset();
    Clock::setForTest({});
}

EditScriptPage* ScriptPageFixture::openPage(const QString& location)
{
    router().attach(m_window.get());
    router().goPath(location);
    // Null when the router shows some other page, so callers check the result before using it.
    return qobject_cast<EditScriptPage*>(router().currentPage());
}

QString ScriptPageFixture::storedPicture(const QString& name)
{
    const QString key = QStringLiteral("script/") + name;
    m_store.putObject(key, fixtures::picture(QSize(120, 80), "jpeg"), "image/jpeg");
    return QStringLiteral("https://") + m_store.bucketHost() + QLatin1Char('/') + key;
}

QString ScriptPageFixture::servedPicture(const QString& name, int delayMs, bool missing)
{
    const QString path = QStringLiteral("/pictures/") + name;
    const QByteArray bytes = fixtures::picture(QSize(120, 80), "png");
    // The bytes are captured by value because the handler runs long after this function has
    // returned. The delay applies to the 404 as well.
    m_platform.server().on("GET", path, [bytes, delayMs, missing](const RecordedRequest&) {
        SandboxResponse response
            = missing ? SandboxResponse::statusOnly(404) : SandboxResponse::bytes(bytes, "image/png");
        response.delayMs = delayMs;
        return response;
    });
    // The path begins with a slash, so the one ending the base address is stripped to avoid a
    // double slash.
    return m_platform.baseUrl().toString(QUrl::StripTrailingSlash) + path;
}

QString ScriptPageFixture::localPicture(const QString& name)
{
    return fixtures::write(m_files.filePath(name), fixtures::picture(QSize(640, 480), "jpeg"));
}

void ScriptPageFixture::pickNext(const QStringList& paths) { m_nextPick = paths; }

QStringList ScriptPageFixture::toastTexts() const { return toastsShownIn(m_window.get()); }

QStringList ScriptPageFixture::alertTexts() const
{
    QStringList texts;
    for (SimpleAlert* alert : m_window->findChildren<SimpleAlert*>())
        texts << alert->message();
    return texts;
}

bool ScriptPageFixture::click(const QString& text)
{
    const QList<QPushButton*> buttons = m_window->findChildren<QPushButton*>();
    // The last one made is the one on top.
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        QPushButton* button = buttons.at(i);
        // Hidden and disabled buttons are passed over. A false may thus mean that the dialog is
        // not up yet, and tests poll this call.
        if (button->text() == text && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

QList<RecordedRequest> ScriptPageFixture::requests(const QString& call) const
{
    return m_platform.acceptedTo(ScriptEndpoints::Base + call);
}

void ScriptPageFixture::advanceClock(qint64 ms) { m_now = m_now.addMSecs(ms); }

nlohmann::ordered_json ScriptPageFixture::shot(qint64 sort, const QString& focalLength, const QStringList& references)
{
    // The sort number also goes into the notes and the link, so shot 2 can be recognised by its
    // text.
    return ScriptEndpoints::shot(sort, focalLength, QStringLiteral("特写"), QStringLiteral("平视"),
        QStringLiteral("3秒"), QStringLiteral("说明%1").arg(sort), QStringLiteral("https://example.com/%1").arg(sort),
        references);
}
