#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

// What a custom message is, by the first match in a fixed order: a call
// (shown as a tip in a group chat), the group-created marker, a
// customer-service message, the three share cards, a link, a web link;
// anything else is shown as "[自定义]".
enum class CustomMessageKind {
    GroupCall,
    Call,
    GroupCreated,
    CustomerService,
    GoodsShare,
    ContentShare,
    HoleShare,
    Link,
    WebLink,
    Unknown,
};

APP_EXPORT CustomMessageKind recognizeCustomMessage(const kolvane::chat::ChatMessage& message);
// The data of the group-created marker, exactly.
APP_EXPORT bool isGroupCreatedMarker(const std::optional<kolvane::chat::ChatCustomElem>& elem);
