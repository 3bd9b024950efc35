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

    // Tells the order's group that `count` originals (or refined pictures)
    // arrived, together with those of earlier notices of the kind that did
    // not reach it in this run: a notice that failed is not lost, it goes
    // with the next one. True when the group was told.
    static QCoro::Task<bool> announceUploaded(QWidget* context, qint64 orderId, bool refined, qint64 count);
    // How many pictures of the kind the group has not been told of.
    static qint64 untold(qint64 orderId, bool refined);
    static void resetForTest();
    static inline const QString NoticeFailedText = QStringLiteral("上传通知未能发到订单群，将在下次上传完成后重新发送");
};
