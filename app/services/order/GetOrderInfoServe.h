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

    // What one summary call came to: whether a reply body arrived at all, and
    // the summary when that body is a success (code 0) that reads as one.
    struct SimpleReply {
        bool replied = false;
        std::optional<SimpleOrderInfoData> summary;
    };

    // The reply's token renews the session as soon as a body arrives, whatever
    // its code. Shows nothing itself.
    static QCoro::Task<SimpleReply> fetchSimple(qint64 orderId);
    // Nothing when no reply arrives, it is a refusal or its body does not read
    // as an order summary.
    static QCoro::Task<std::optional<SimpleOrderInfoData>> simple(qint64 orderId);

    static inline const QString SellerDriveAccessPath
        = QStringLiteral("mobileapp/order/order_info/get_seller_baidu_disk_access");
    // The seller's cloud-drive access token for the order's pictures. The
    // reply's "data" is an encrypted JSON object holding "access_token".
    // Nothing when no reply came, it had no "data", or the data cannot be
    // opened or read (the reason is logged, never the token). The reply's
    // code is not examined and its token is not kept.
    static QCoro::Task<std::optional<QString>> getSellerBaiduDiskAccess(qint64 orderId);
};
