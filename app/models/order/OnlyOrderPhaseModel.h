#pragma once

#include "models/order/OnlyOrderPhaseData.h"
#include "models/order/OrderReply.h"

#include <QList>

// The reply of the order phase read.
using OnlyOrderPhaseModel = OrderReply<OnlyOrderPhaseData>;
