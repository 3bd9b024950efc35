#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

class PlatformDouble;
struct RecordedRequest;
struct SandboxResponse;

// The platform's calendar calls, with state: appointments of other parties
// as seeded, the user's custom schedules (created, edited and deleted through
// the save call) and the weekly business hours. It checks what the platform
// checks: a session, the calendar's own user, the body's keys and kinds.
class CalendarEndpoints {
public:
    struct Schedule {
        qint64 id = 0;
        qint64 beginTime = 0;
        qint64 endTime = 0;
        QString title;
        qint64 locationId = 0;
    };

    explicit CalendarEndpoints(qint64 userId);

    void install(PlatformDouble& platform);

    // An appointment with another party, in the platform's form.
    void addAppointment(qint64 beginTime, qint64 endTime, const QString& subject, qint64 oppositeUid,
        const QString& oppositeName, const QString& avatarUrl, qint64 goodsTypePid, const QString& goodsTypeName,
        const QString& location, qint64 targetId);
    qint64 addSchedule(qint64 beginTime, qint64 endTime, const QString& title, qint64 locationId = 0);
    // One weekday's stored hours, as the save call stores them.
    void setHours(qint64 dayOfWeek, qint64 beginTime, qint64 endTime, bool inBusiness);

    QMap<qint64, Schedule> schedules() const { return m_schedules; }
    nlohmann::ordered_json hours() const { return m_hours; }
    qint64 userId() const { return m_userId; }

    // The names custom schedules carry on the calendar.
    static inline const QString CustomTypeName = QStringLiteral("自定义日程");
    static inline const QString LocationName = QStringLiteral("工作室");

private:
    SandboxResponse calendar(const RecordedRequest& request) const;
    SandboxResponse customCalendar(const RecordedRequest& request) const;
    SandboxResponse editRecurrence(const RecordedRequest& request) const;
    SandboxResponse saveCalendar(const RecordedRequest& request);
    SandboxResponse saveRecurrence(const RecordedRequest& request);

    qint64 m_userId;
    qint64 m_nextId = 9001;
    nlohmann::ordered_json m_appointments = nlohmann::ordered_json::array();
    QMap<qint64, Schedule> m_schedules;
    nlohmann::ordered_json m_hours = nlohmann::ordered_json::array();
};
