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

    // Tells the order's group how many originals (or refined pictures) this
    // client stored since it last told it (TransfersProvider::takeArrivals),
    // each picture once. A notice of the order and kind whose send failed is
    // settled first as the chat settles a message: sent again with its id and
    // text, which a service that has it already answers with it; it is never
    // counted into a later notice. True when nothing is left untold.
    // What is untold is kept with the transfer records (OwedOrderNotices):
    // a notice from the moment it is made until the service has it, pictures
    // in no notice when none could be made.
    static QCoro::Task<bool> announceArrivals(QWidget* context, qint64 orderId, bool refined);
    // What the account's orders' groups are owed, told once (at sign-in, once
    // the chat service has taken it).
    static QCoro::Task<> tellOwed(qint64 userId);
    // The notices of the order and kind made and not known to have reached
    // the service, which wait to be sent again.
    static qsizetype unsettled(qint64 orderId, bool refined);
    static void resetForTest();
    static inline const QString NoticeFailedText = QStringLiteral("上传通知未能发到订单群，将在下次上传完成后重新发送");
};
