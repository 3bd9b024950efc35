#pragma once

#include "app_export.h"
#include "platform/chat/ChatCustomElem.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A text with a details link, in a custom message's data. Any object whose
// "link", "text" and "businessID" are absent or texts is one, so an object of
// a kind this client does not know shows as an empty link message.
struct APP_EXPORT LinkMessage {
    std::optional<QString> link;
    std::optional<QString> text;
    std::optional<QString> businessID;

    // Throws JsonReadError on any format error.
    static LinkMessage fromJSON(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// Nothing when the element is absent or its data is no link message.
APP_EXPORT std::optional<LinkMessage> getLinkMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem);
