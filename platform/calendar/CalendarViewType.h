/*
 * Names the layouts a calendar can take and tells the timelines from the rest.
 */
#pragma once

namespace kolvane::calendar {

// The layouts of the calendar view.
enum class CalendarViewType {
    Day,
    Week,
    WorkWeek,
    Month,
    TimelineDay,
    TimelineWeek,
    TimelineWorkWeek,
    TimelineMonth,
    Schedule,
};

inline bool isTimeline(CalendarViewType view)
{
    // Each timeline is compared by name, so a new one not added here yields false.
    return view == CalendarViewType::TimelineDay || view == CalendarViewType::TimelineWeek
        || view == CalendarViewType::TimelineWorkWeek || view == CalendarViewType::TimelineMonth;
}

} // namespace kolvane::calendar
