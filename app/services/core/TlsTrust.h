#pragma once

#include "app_export.h"

#include <QString>
#include <QUrl>

// Adds the certificates of the `ca_file` setting to what every connection of
// the process trusts. Verification itself is never relaxed.
class APP_EXPORT TlsTrust {
public:
    // Returns false (with a reason) when `ca_file` is set but holds no
    // readable certificate; the system's trust is left as it was then.
    static bool install(QString* error = nullptr);
    static bool install(const QString& caFile, QString* error = nullptr);

    // https anywhere, plain http only to a loopback host.
    static bool isAcceptableUrl(const QUrl& url);
};
