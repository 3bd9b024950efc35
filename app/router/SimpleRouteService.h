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
    // "transferList" on the group that holds the queue's batch of tasks now:
    // waiting or running ("1,2") while any of them is, else failed or paused
    // ("4,5") when any is, else done ("3"); "1,2" when none is in the list
    // yet. In place of the history, or pushed on top of it when
    // `keepHistory`. A full-window viewer over the window is closed first:
    // the list would open unseen beneath it.
    static void routeToTransferList(bool keepHistory, quint64 batch);
    // The "status" query of that group.
    static QString transferGroupOf(quint64 batch);
};
