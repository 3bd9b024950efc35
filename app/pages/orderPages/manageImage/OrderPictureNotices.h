#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// The notices the pictures page posts to the order's group chat, so that the
// other party hears of new or replaced pictures.
class APP_EXPORT OrderPictureNotices {
public:
    // The order's group in the chat service.
    static QString groupId(qint64 orderId);
    static QString originalsUploaded(qint64 count);
    static QString refinedUploaded(qint64 count);
    static QString reRefineAsked(const QString& name);
    static inline const QString RefinedReplaced = QStringLiteral("我更新了1张精修图");

    // Re-stamps the signing time of later platform calls (as every notice of
    // the page does), then sends; the chat service reports its own failures
    // with toasts over `context`.
    static QCoro::Task<bool> send(QWidget* context, qint64 orderId, QString text);
};
