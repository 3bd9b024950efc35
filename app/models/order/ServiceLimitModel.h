#pragma once

#include "models/order/OrderReply.h"
#include "models/order/ServiceLimitData.h"

#include <QList>

// The reply of the refining quota read.
using ServiceLimitModel = OrderReply<ServiceLimitData>;
