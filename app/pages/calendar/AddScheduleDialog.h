#pragma once

#include "app_export.h"
#include "models/user/AddRecurrenceModel.h"
#include "models/user/EditRecurrenceData.h"
#include "router/UnsavedWork.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

// The dialog that adds or edits one custom schedule (id 0: a new one) and,
// in its second view, the weekly business hours. Both views share one state.
// Nothing of an unfinished load can be overwritten: while the edited
// schedule or the hours are loading their fields and "保存" wait, and after
// a failed load "保存" stays off, so defaults never replace what is stored.
// A save whose answer was lost is settled by reading the calendar: a
// schedule found there is saved, and a retry never makes a second one.
// Changes nobody saved are unsaved work: Escape or a click beside the dialog
// asks before they go, as leaving an editor does, and saving one view while
// the other holds changes leaves the dialog open on them.
class APP_EXPORT AddScheduleDialog : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    AddScheduleDialog(qint64 id, std::function<void()> onSaved, QWidget* parent = nullptr);

    qint64 id() const { return m_id; }
    bool showsHours() const { return m_hoursView; }
    QString title() const { return m_title; }
    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }
    qint64 locationId() const { return m_locationId; }
    bool isInBusiness() const { return m_inBusiness; }
    QTime dayStart(int day) const { return m_dayStarts.at(dayIndex(day)); }
    QTime dayEnd(int day) const { return m_dayEnds.at(dayIndex(day)); }
    bool scheduleReady() const { return m_scheduleLoaded; }
    bool hoursReady() const { return m_hoursLoaded; }
    // Anything entered in either view that differs from what was loaded or saved.
    bool hasUnsavedWork() const override;

    // "09:05".
    static QString formatPDTime(const QTime& time);

    // The state changes the pickers make (the pickers call these).
    void applyDate(bool isStart, const QDate& date);
    void applyTime(bool isStart, const QTime& time);
    void applyDayTime(int day, bool isStart, const QTime& time);
    void applyAllTime(bool isStart, const QTime& time);
    void setMode(bool inBusiness);
    void showHoursView(bool hours);

    bool checkInput();
    QCoro::Task<bool> _postCustomCalendar();
    QCoro::Task<bool> _postCustomRecurrence();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

Q_SIGNALS:
    // Loads done (tests, and whoever waits for the dialog to settle).
    void scheduleLoadFinished(bool ok);
    void hoursLoadFinished(bool ok);

private:
    static int dayIndex(int day) { return day >= 1 && day <= 6 ? day - 1 : 6; }
    QCoro::Task<> _initAsync();
    QCoro::Task<bool> _getCustomCalendar();
    QCoro::Task<bool> _getCustomRecurrence();
    QCoro::Task<> _pickDate(bool isStart);
    QCoro::Task<> _pickTime(bool isStart);
    QCoro::Task<> pickWheel(int day, bool isStart, bool all);
    QCoro::Task<> save(bool hours);
    QCoro::Task<> askBeforeClosing();
    // The schedule counts as saved as entered (the page is told).
    void scheduleSaved();
    void rebuild();
    QWidget* _buildEditCalendarWidget();
    QWidget* _buildEditRecurrenceWidget();
    QWidget* titleRow();
    QWidget* timeButton(const QString& name, const QString& text, std::function<void()> onTap, bool enabled);
    // "取消" and "保存" at the foot of either view; "保存" saves that view.
    void addFooter(QVBoxLayout* layout, bool ready, bool hours);
    void close(int outcome);
    struct Schedule {
        QString title;
        QDateTime start;
        QDateTime end;
        bool operator==(const Schedule&) const = default;
    };
    struct Hours {
        bool inBusiness;
        std::array<QTime, 7> starts;
        std::array<QTime, 7> ends;
        bool operator==(const Hours&) const = default;
    };
    Schedule enteredSchedule() const { return { m_title, m_start, m_end }; }
    Hours enteredHours() const { return { m_inBusiness, m_dayStarts, m_dayEnds }; }
    // Whether the stored hours are these, every day of the week.
    static bool holdsHours(const QList<EditRecurrenceData>& stored, const Hours& hours);

    qint64 m_id;
    std::function<void()> m_onSaved;
    QString m_title;
    QDateTime m_start;
    QDateTime m_end;
    bool m_hoursView = false;
    qint64 m_locationId = 0;
    QString m_locationName;
    bool m_inBusiness = true;
    std::array<QTime, 7> m_dayStarts;
    std::array<QTime, 7> m_dayEnds;
    QList<AddRecurrenceModel> m_entriesToSend;
    // The id the platform knows this schedule by: the one edited, or the one
    // a create whose answer was lost turned out to have made.
    qint64 m_savedId;
    // A save whose outcome the calendar could not tell yet (its answer was
    // lost), or a create whose id is not known: the next save looks for it
    // before it writes.
    struct Unsettled {
        nlohmann::ordered_json body;
        Schedule values;
    };
    std::optional<Unsettled> m_unsettled;
    Schedule m_storedSchedule;
    Hours m_storedHours;

    bool m_scheduleLoaded;
    bool m_hoursLoaded = false;
    bool m_saving = false;
    QPointer<QWidget> m_closeQuestion;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
};
