#pragma once

#include "app_export.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

// The refreshed session token an order reply carries, when it carries one
// as text: it renews a live session only, so a reply that lands after
// sign-out does not bring the session back.
class APP_EXPORT OrderReplyToken {
public:
    static QCoro::Task<> renew(nlohmann::ordered_json reply);
};
