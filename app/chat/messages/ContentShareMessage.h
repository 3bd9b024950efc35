#pragma once

#include "app_export.h"
#include "platform/chat/ChatCustomElem.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The card of a shared post in a custom message's data. Every key is
// required and strictly typed; the id is checked but no view shows it.
struct APP_EXPORT ContentShareMessage {
    QString title;
    QString coverUrl;
    qint64 contentId = 0;

    // Throws JsonReadError on any format error.
    static ContentShareMessage fromJSON(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // Nothing when the element is absent or its data is no such card.
    static std::optional<ContentShareMessage> of(const std::optional<kolvane::chat::ChatCustomElem>& elem);
};
