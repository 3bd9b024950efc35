#pragma once

#include "app_export.h"
#include "platform/calendar/CalendarViewType.h"

#include <QDateTime>
#include <QObject>

namespace kolvane::calendar {

// The view's position: the layout, the date it shows and the date selected.
// The view follows every change; the owner changes it too (for instance to
// go back to today).
class APP_EXPORT CalendarController : public QObject {
    Q_OBJECT
public:
    explicit CalendarController(QObject* parent = nullptr);

    CalendarViewType view() const { return m_view; }
    void setView(CalendarViewType view);
    QDateTime displayDate() const { return m_displayDate; }
    void setDisplayDate(const QDateTime& date);
    QDateTime selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDateTime& date);

Q_SIGNALS:
    void viewChanged(kolvane::calendar::CalendarViewType view);
    void displayDateChanged(const QDateTime& date);
    void selectedDateChanged(const QDateTime& date);

private:
    CalendarViewType m_view = CalendarViewType::Week;
    QDateTime m_displayDate;
    QDateTime m_selectedDate;
};

} // namespace kolvane::calendar
