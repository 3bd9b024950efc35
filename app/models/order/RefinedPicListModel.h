#pragma once

#include "models/order/OrderReply.h"
#include "models/order/RefinedPicListData.h"

#include <QList>

// The server's list of an order's refined pictures, in its order.
using RefinedPicListModel = OrderReply<QList<RefinedPicListData>>;
