#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

// Fetches a file a chat message points to: over https (plain http only from this
// machine), into a private folder (owner only, a new one per download) under the
// given name reduced to a safe base name, written whole or not at all, never
// executable. At most the size a chat file may have.
class APP_EXPORT ChatFileDownloader {
public:
    static constexpr qint64 MaxBytes = qint64(100) * 1024 * 1024;

    // The path of the saved file, or nothing.
    static QCoro::Task<std::optional<QString>> download(
        QUrl url, QString name, QList<QSslCertificate> extraCertificates = {}, int timeoutMs = 30000);
};
