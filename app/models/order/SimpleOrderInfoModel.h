#pragma once

#include "models/order/OrderReply.h"
#include "models/order/SimpleOrderInfoData.h"

#include <QList>

// The reply of the order summary call.
using SimpleOrderInfoModel = OrderReply<SimpleOrderInfoData>;
