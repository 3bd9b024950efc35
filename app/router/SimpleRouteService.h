#pragma once

#include "app_export.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

// Opens chat, order and transfer pages for the layers below the router.
class APP_EXPORT SimpleRouteService {
public:
    // Pushes "chatPage" with the conversation record's JSON text, encoded as a
    // URI component, in "selectedConversation".
    static void routeToChatPage(const nlohmann::ordered_json& conversation);
    // Pushes "manageImage" with "order_id" and "is_buyer" ("true"/"false").
    static void routeToManageImagePage(bool isBuyer, qint64 orderId);
    // "transferList" with the tasks just added (status "1,2"): in place of the
    // history, or pushed on top of it when `keepHistory`.
    static void routeToTransferList(bool keepHistory);
};
