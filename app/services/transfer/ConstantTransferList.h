#pragma once

#include "app_export.h"
#include "models/transfer/TransfersModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The transfer queue's whole task list, stored after every change under
// "TransferList" (a protected key: its tasks carry drive tokens).
class APP_EXPORT ConstantTransferList {
public:
    static inline const QString Key = QStringLiteral("TransferList");

    // Nothing when absent, not a list, or when any task does not read (one
    // log line then).
    static std::optional<QList<TransfersModel>> getData();
    // Replaces the stored list.
    static QCoro::Task<bool> setData(QList<TransfersModel> list);
};
