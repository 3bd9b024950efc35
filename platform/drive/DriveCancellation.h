#pragma once

#include "platform/network/TransferCancellation.h"

namespace kolvane::drive {

// The drive's requests end with the session's other transfers.
using DriveCancellation = kolvane::network::TransferCancellation;

} // namespace kolvane::drive
