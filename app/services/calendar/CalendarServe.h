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
struct CalendarOutcome {
    enum Kind { Ok, Failed, Malformed, Stale };
    Kind kind = Failed;
    QString failureMessage;

    bool ok() const { return kind == Ok; }
};

template <class M> struct CalendarReply : CalendarOutcome {
    std::optional<M> record;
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

    // The save body: "id" only when an existing schedule is edited (never 0).
    static nlohmann::ordered_json saveBody(
        qint64 userId, qint64 locationId, qint64 beginTime, qint64 endTime, const QString& title, qint64 id);
    static nlohmann::ordered_json deleteBody(qint64 id);
    static nlohmann::ordered_json recurrenceBody(qint64 userId, const QList<AddRecurrenceModel>& recurrence);
};
