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

