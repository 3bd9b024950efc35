#pragma once

#include "app_export.h"
#include "models/order/SimpleOrderInfoData.h"

#include <QCoroTask>

#include <optional>

// Reads the summary of one order, for the order pictures page and the chat
// page of an order group.
class APP_EXPORT GetOrderInfoServe {
public:
    static inline const QString SimplePath = QStringLiteral("mobileapp/order/orderlifecycle/get_simple_order_info");

    // Nothing when no reply arrives or its body does not read as an order
    // summary (a refusal included: its "data" is no order). The reply's token
    // renews the session as soon as a body arrives, whatever its code. Shows
    // nothing itself.
    static QCoro::Task<std::optional<SimpleOrderInfoData>> simple(qint64 orderId);
};
