#pragma once

#include "app_export.h"
#include "platform/chat/ChatCustomElem.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A title, a labelled link and a description, in a custom message's
// extension (not its data).
struct APP_EXPORT WebLinkMessage {
    struct Hyperlink {
        std::optional<QString> key;
        std::optional<QString> value;
        static Hyperlink fromJson(const nlohmann::ordered_json& json);
        nlohmann::ordered_json toJson() const;
    };

    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<Hyperlink> hyperlinksText;

    // Throws JsonReadError on any format error.
    static WebLinkMessage fromJSON(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

// Nothing when the element is absent or its extension is no web-link message.
APP_EXPORT std::optional<WebLinkMessage> getWebLinkMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem);
