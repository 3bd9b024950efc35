#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// One fetched address and the local file that holds its content.
struct APP_EXPORT UrlFilePatch {
    QString url;
    QString file;

    bool operator==(const UrlFilePatch&) const = default;
};

// Turns addresses into local files, one after the other, each in a private
// temporary folder of its own under the address's base name (made safe). The
// files stay; the caller owns them. An address that fails is left out.
class APP_EXPORT UrlToFileServe {
public:
    static QCoro::Task<QList<UrlFilePatch>> call(QStringList urls);
};
