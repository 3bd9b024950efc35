#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Writes an order's phase for both parties.
class APP_EXPORT UpdateOrderServe {
public:
    static inline const QString Path = QStringLiteral("mobileapp/order/orderlifecycle/post_update_order_info");

    // True when the platform accepted (code 0; its token renews the session).
    // Otherwise false, with an error toast over `context` (when it is still
    // there) saying the reply's message, or the no-reply text when there was
    // no reply or it had no message.
    static QCoro::Task<bool> updateOrderInfo(int buyerPhaseSort, int sellerPhaseSort, qint64 orderId, QWidget* context);
};
