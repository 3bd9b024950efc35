#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// The originals this client has recorded with their orders, per account and
// order, by the MD5 of the picture's content. The platform has no call that
// reads an order's records back: this is how a picture picked again, or an
// older task of it resumed, is not recorded a second time. Kept under "RecordedOriginals"
// (a protected key, beside the transfer list); reads answer from memory.
class APP_EXPORT RecordedOriginals {
public:
    static inline const QString Key = QStringLiteral("RecordedOriginals");

    static bool contains(qint64 userId, qint64 orderId, const QString& contentMd5);
    // Noted at once for this run; completes when the store has answered.
    static QCoro::Task<bool> add(qint64 userId, qint64 orderId, QString contentMd5);
};
