#pragma once

#include "app_export.h"
#include "models/user/UserCalendarData.h"
#include "models/user/UserRecurrenceData.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The user's calendar: the appointments in the server's order and the weekly
// hours (kept, not shown).
struct APP_EXPORT UserCalendarListInfo {
    QList<UserCalendarData> calendarInfo;
    QList<UserRecurrenceData> recurrenceData;

    // Every key required and of its kind (JsonReadError otherwise).
    static UserCalendarListInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserCalendarListInfo&) const = default;
};
