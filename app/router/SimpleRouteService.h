#pragma once

#include "app_export.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

// Opens chat and order pages from the chat subsystem.
class APP_EXPORT SimpleRouteService {
public:
    // Pushes "chatPage" with the conversation record's JSON text, encoded as a
    // URI component, in "selectedConversation".
    static void routeToChatPage(const nlohmann::ordered_json& conversation);
    // Pushes "manageImage" with "order_id" and "is_buyer" ("true"/"false").
    static void routeToManageImagePage(bool isBuyer, qint64 orderId);
};
