#pragma once

#include "models/order/ManageOrderData.h"
#include "models/order/OrderReply.h"

#include <QList>

// The order list reply, rows in the order received.
using ManageOrderListModel = OrderReply<QList<ManageOrderData>>;
