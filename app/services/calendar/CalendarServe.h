#pragma once

#include "app_export.h"
#include "models/user/AddRecurrenceModel.h"
#include "models/user/EditRecurrenceModel.h"
#include "models/user/SingleCustomCalendarModel.h"
#include "models/user/UserCalendarListModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// How a calendar call ended. A call succeeds when a reply came with "code" 0;
// its token is then stored before anything else. A success whose body does
// not read is Malformed: nothing of it applies. A failure carries the text for
// the error toast. A reply that arrives after its session ended (signed out
// meanwhile) is Stale: it belongs to no one and is neither applied nor told.
// A failure without any answer (the connection ended, a time-out, a body
// that is no reply) is `lost`: the platform may have carried the call out,
// so a write is settled by reading, not by guessing or writing again.
struct CalendarOutcome {
    enum Kind { Ok, Failed, Malformed, Stale };
    Kind kind = Failed;
    QString failureMessage;
    bool lost = false;

    bool ok() const { return kind == Ok; }
};

template <class M> struct CalendarReply : CalendarOutcome {
    std::optional<M> record;
};

// What the user's calendar holds of one schedule, read afresh: on success
// `id` is the schedule's id when it is there and nothing when it is not.
struct ScheduleLookup : CalendarOutcome {
    std::optional<qint64> id;
};

// The five calendar calls of the platform server. None shows anything: the
// page or dialog that made the call decides (see DeleteScheduleServe).
class APP_EXPORT CalendarServe {
public:
    static inline const QString UserCalendarPath = QStringLiteral("/mobileapp/user/calendar/get_user_calendar");
    static inline const QString CustomCalendarPath
        = QStringLiteral("/mobileapp/user/calendar/get_custom_calendar_by_id");
    static inline const QString EditRecurrencePath
        = QStringLiteral("/mobileapp/user/calendar/get_user_edit_recurrence");
    static inline const QString SaveCalendarPath = QStringLiteral("/mobileapp/user/calendar/save_custom_calendar");
    static inline const QString SaveRecurrencePath = QStringLiteral("/mobileapp/user/calendar/save_custom_recurrence");

    static QCoro::Task<CalendarReply<UserCalendarListModel>> getUserCalendar(qint64 userId);
    static QCoro::Task<CalendarReply<SingleCustomCalendarModel>> getCustomCalendar(qint64 calendarId);
    static QCoro::Task<CalendarReply<EditRecurrenceModel>> getEditRecurrence(qint64 userId);
    static QCoro::Task<CalendarOutcome> saveCustomCalendar(nlohmann::ordered_json body);
    static QCoro::Task<CalendarOutcome> saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence);

    // The platform's calls carry no request key, so a save or a delete whose
    // answer was lost is told apart by what the calendar holds afterwards.
    // A custom schedule holding what this save body sent (title, start, end,
    // the other party, and the id when one was sent).
    static QCoro::Task<ScheduleLookup> findSavedSchedule(nlohmann::ordered_json saveBody);
    // The custom schedule of this id on the user's calendar.
    static QCoro::Task<ScheduleLookup> findSchedule(qint64 userId, qint64 id);
    // What the platform answers for a schedule id it does not hold: after a
    // delete, the schedule is gone.
    static inline const QString MissingScheduleMessage = QStringLiteral("日程不存在");

    // The save body: "id" only when an existing schedule is edited (never 0).
    static nlohmann::ordered_json saveBody(
        qint64 userId, qint64 locationId, qint64 beginTime, qint64 endTime, const QString& title, qint64 id);
    static nlohmann::ordered_json deleteBody(qint64 id);
    static nlohmann::ordered_json recurrenceBody(qint64 userId, const QList<AddRecurrenceModel>& recurrence);
};
