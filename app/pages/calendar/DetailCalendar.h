#pragma once

#include "app_export.h"
#include "models/user/UserCalendarData.h"
#include "pages/calendar/AddScheduleDialog.h"
#include "pages/calendar/MeetingDataSource.h"
#include "platform/calendar/CalendarTapDetails.h"
#include "platform/calendar/CalendarViewType.h"
#include "router/UnsavedWork.h"

#include <QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QComboBox;
class QPushButton;

namespace kolvane::calendar {
class CalendarController;
class CalendarView;
} // namespace kolvane::calendar

// The calendar page: the user's appointments in seven layouts, refreshed on
// demand, with a detail dialog per appointment and the schedule dialog for
// the user's own custom schedules. Only the reply of the fetch started last
// is applied, so a slow earlier reply cannot replace a newer one.
//
// The schedule dialog, changed and not saved, is unsaved work: a navigation
// that would drop the page asks first, and a page that goes closes its
// dialogs with it.
class APP_EXPORT DetailCalendar : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    explicit DetailCalendar(qint64 userId, QWidget* parent = nullptr);
    ~DetailCalendar() override;

    bool hasUnsavedWork() const override;
    AddScheduleDialog* scheduleDialog() const { return m_scheduleDialog; }

    qint64 userId() const { return m_userId; }
    kolvane::calendar::CalendarView* calendarView() const { return m_calendar; }
    kolvane::calendar::CalendarController* controller() const { return m_controller; }
    QComboBox* viewPicker() const { return m_viewPicker; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* createButton() const { return m_create; }
    const QList<UserCalendarData>& entries() const { return m_entries; }
    std::shared_ptr<const MeetingDataSource> dataSource() const { return m_source; }

    // The views the picker offers, in its order.
    static QList<kolvane::calendar::CalendarViewType> offeredViews();
    static QString _getViewName(kolvane::calendar::CalendarViewType view);

    QCoro::Task<> getUserCalendarList();

Q_SIGNALS:
    // A fetch has been applied (tests, and anything that waits for the page).
    void calendarApplied();
    // A fetch failed: the user has been told `message`, the calendar shows
    // what it showed before.
    void calendarFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();
    void onTap(const kolvane::calendar::CalendarTapDetails& details);
    QCoro::Task<> _showAddEventDialog(qint64 id);
    QCoro::Task<> _tapAppDialog(
        kolvane::calendar::CalendarTapDetails details, QList<kolvane::calendar::CalendarResource> resources);
    QCoro::Task<> showMoreDialog(QDateTime date);
    QCoro::Task<> deleteSchedule(QWidget* detail, QPushButton* button, qint64 id);
    void refresh();
    void paintResourceHeader(QPainter& painter, const QRect& rect, const kolvane::calendar::CalendarResource& resource);
    // Writes an appointment's values into the open detail dialog.
    static void fillDetail(QWidget* card, const kolvane::calendar::CalendarAppointment& appointment);

    qint64 m_userId;
    kolvane::calendar::CalendarController* m_controller;
    kolvane::calendar::CalendarView* m_calendar;
    QComboBox* m_viewPicker;
    QPushButton* m_refresh;
    QPushButton* m_create;
    QList<UserCalendarData> m_entries;
    std::shared_ptr<const MeetingDataSource> m_source;
    QHash<QUrl, QPixmap> m_avatars;
    quint64 m_fetchSerial = 0;
    // Whether any fetch has been read: until then an empty calendar is no answer.
    bool m_everRead = false;
    // The detail dialog on screen and the appointment it shows: an edit made
    // from it is shown there once the calendar has been fetched again.
    QPointer<QWidget> m_detail;
    QPointer<AddScheduleDialog> m_scheduleDialog;
    qint64 m_detailId = 0;
};
