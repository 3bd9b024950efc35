#pragma once

#include "app_export.h"
#include "services/core/HttpsClient.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// One update check: compares the client's own version with the one the server
// announces, offers the update, downloads the package with a progress dialog,
// verifies its detached Ed25519 signature (the package address + ".sig",
// against the `update_public_key` setting), opens it with the desktop's opener
// and ends the client so that the package can take over. Nothing fails out of
// it: failures are printed and, during the download, shown as toasts.
class APP_EXPORT VersionServe {
public:
    static inline const QString LatestVersionPath = QStringLiteral("/mobileapp/settings/version/get_latest_version");

    VersionServe() = default;

    // Makes a new check for the view and lets it run on its own.
    static void start(QWidget* context);

    // True when the server announces a version above the client's own.
    QCoro::Task<bool> isNewVersions();
    // Why the last check could not tell (no reply, a refusal, an announcement
    // that cannot be read); empty when it could.
    QString checkFailure() const { return m_checkFailure; }
    QCoro::Task<> update(QWidget* context);
    QCoro::Task<> downloadUpdate(QWidget* context);
    // The update folder ("/Downloads" in the application-support folder),
    // created when missing; empty when the host has none.
    QCoro::Task<QString> findLocalPath();
    // Verifies the package, opens it and ends the client; a package that does
    // not verify is deleted and nothing is opened. `context` carries the toasts.
    QCoro::Task<> installUpdate(QString path, QWidget* context = nullptr);

    QString downloadUrl() const { return m_downloadUrl; }
    bool isForced() const { return m_isForced; }
    QString updateContent() const { return m_updateContent; }

    // Ends every download in progress and discards its unfinished file; run
    // when the client quits.
    static void abandonDownloads();

    // How the client ends after an opened update; QCoreApplication::exit by
    // default. Tests observe it here; nullptr restores the default.
    static void setExitHandlerForTest(std::function<void(int)> handler);
    // The client's own way out, which asks first while work is unsaved:
    // taken after an opened update instead of ending at once (a test's exit
    // handler still comes first). nullptr ends at once again.
    static void setQuitRoute(std::function<void()> quit);

private:
    QString m_downloadUrl;
    bool m_isForced = false;
    QString m_updateContent;
    QString m_checkFailure;
    HttpsClient m_client;
};
