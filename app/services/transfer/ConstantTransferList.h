#pragma once

#include "app_export.h"
#include "models/transfer/TransfersModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The transfer queue's task lists, stored under "TransferList" (a protected
// key: its tasks carry drive tokens) as one list per account, by user id, so
// that an account signing in on the same desktop never reads another's file
// names, paths and orders. A list of the earlier one-list form has no known
// owner and is read by nobody.
//
// A stored value that does not read whole is never simply written over: it is
// kept aside under `UnreadableKey` (protected too) before anything replaces
// it, the tasks that do read are kept, every account's, each account's part
// read on its own, so that damage in one part costs no other, and the log
// says so; what is written back always reads whole again. A task whose
// status is none the queue knows reads as failed, so that the list shows it
// and it can be removed.
class APP_EXPORT ConstantTransferList {
public:
    static inline const QString Key = QStringLiteral("TransferList");
    static inline const QString UnreadableKey = QStringLiteral("TransferListUnreadable");

    // The account's list; nothing when absent or not a list. A task that does
    // not read is left out (the value is kept aside, one log line).
    static std::optional<QList<TransfersModel>> getData(qint64 userId);
    // Replaces the account's list; the other accounts' lists stay.
    static QCoro::Task<bool> setData(qint64 userId, QList<TransfersModel> list);

    // The same for the account signed in now.
    static std::optional<QList<TransfersModel>> getData();
    static QCoro::Task<bool> setData(QList<TransfersModel> list);
};

// Notices to an order's group of pictures this client stored that the group
// has not been told of, per account and order, kept on this device beside
// the transfer lists, so that each is told once, later if not now (at the
// account's next sign-in): the pictures in no notice yet (a count), and the
// notices made and not known to have reached the chat service (their
// message id and text), which go again under that id, so that a service that
// has one already takes it once. They carry no secret: plain preferences.
class APP_EXPORT OwedOrderNotices {
public:
    static inline const QString Key = QStringLiteral("OwedOrderNotices");

    struct Notice {
        qint64 orderId = 0;
        bool refined = false;
        // Pictures in no notice yet; 0 for a notice made.
        qint64 count = 0;
        // A notice made: its message id and text.
        QString id;
        QString text;
    };
    // The account's, oldest first.
    static QList<Notice> of(qint64 userId);
    // `count` more pictures of the order and kind are in no notice.
    static void owe(qint64 userId, qint64 orderId, bool refined, qint64 count);
    // Takes the count of the order and kind's pictures in no notice.
    static qint64 takeCount(qint64 userId, qint64 orderId, bool refined);
    // A notice made for them, to be kept until the service is known to have it.
    static void keepMade(qint64 userId, qint64 orderId, bool refined, QString id, QString text);
    // The service has the notice.
    static void settle(qint64 userId, QString id);
};
