/*
 * Shows a two-view form for one schedule and the weekly business hours, loads both from the
 * calendar service and writes each back on its own. The entered values live in members; a picker,
 * the mode radio or a view switch changes a member and calls rebuild(), which replaces the current
 * view by a new one built from them. Snapshots of the last loaded or saved values are compared
 * with the entered ones to find unsaved work. The network steps are coroutines, and the widget may
 * be gone when one resumes, so they check a QPointer before they use a member again.
 */
#include "pages/calendar/AddScheduleDialog.h"

#include "models/common/CalendarTime.h"
#include "platform/views/WheelPicker.h"
#include "router/Router.h"
#include "services/calendar/CalendarServe.h"
#include "services/core/Clock.h"
#include "services/core/FormatDate.h"
#include "services/core/GlobalData.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/autoUnfocusTextField/AutoUnfocusTextField.h"
#include "widgets/customRadio/CustomHorizontalRadio.h"
#include "widgets/dialogManager/ConfirmDialog.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Slot 0 is Monday, while the dialog's methods count days from 1 to 7, so lookups use day - 1.
const QStringList DayLabels { QStringLiteral("周一:"), QStringLiteral("周二:"), QStringLiteral("周三:"),
    QStringLiteral("周四:"), QStringLiteral("周五:"), QStringLiteral("周六:"), QStringLiteral("周日:") };
const QStringList DayNames { QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日") };

// Drops the seconds, so 09:05:42 becomes 09:05:00 and two times that read the same as HH:mm also
// compare equal. The comparisons of business hours depend on that.
QTime minuteOnly(const QTime& t) { return QTime(t.hour(), t.minute()); }

// A label whose colour says whether its view is the one shown.
QLabel* viewLabel(const QString& text, bool current)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    // The current view's label is bold and in the palette's highlight colour; the other one gets
    // the hand cursor because a click on it switches the view.
    if (current) {
        f.setPixelSize(16);
        f.setBold(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
        label->setPalette(pal);
    } else {
        f.setPixelSize(12);
        label->setProperty("kind", QStringLiteral("weak"));
        label->setCursor(Qt::PointingHandCursor);
    }
    label->setFont(f);
    return label;
}

// A small card holding a picker and "关闭" / "确认", which both only close it.
QWidget* pickerCard(const QString& caption, QWidget* picker)
{
    auto* card = new QWidget;
    card->setProperty("kind", QStringLiteral("card"));
    // A plain QWidget needs this attribute to paint a background set by a style sheet.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(caption);
    title->setProperty("kind", QStringLiteral("title"));
    layout->addWidget(title);
    layout->addWidget(picker);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("pickerClose"));
    close->setProperty("kind", QStringLiteral("secondary"));
    auto* confirm = new QPushButton(QStringLiteral("确认"));
    confirm->setObjectName(QStringLiteral("pickerConfirm"));
    confirm->setProperty("kind", QStringLiteral("primary"));
    buttons->addWidget(close);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // The number tells the buttons apart, but the date and time pickers drop it: their values were
    // applied while the user changed them, so "关闭" takes nothing back.
    QObject::connect(close, &QPushButton::clicked, card, [card] { DialogManager::finish(card, 0); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { DialogManager::finish(card, 1); });
    return card;
}
} // namespace

// m_end copies m_start, so a new schedule begins with both at one clock reading. Id 0 has nothing
// to fetch and counts as loaded at once; any other id waits for its reply.
AddScheduleDialog::AddScheduleDialog(qint64 id, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_onSaved(std::move(onSaved))
    , m_start(Clock::now())
    , m_end(m_start)
    , m_savedId(id)
    , m_scheduleLoaded(id == 0)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("addScheduleDialog"));
    setProperty("kind", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setFixedWidth(400);
    m_dayStarts.fill(QTime(9, 0));
    m_dayEnds.fill(QTime(17, 0));
    // The snapshots are taken after the defaults are filled in, so an untouched dialog has no
    // unsaved work. Taken earlier, the stored hours would differ from the entered ones and closing
    // would ask.
    m_storedSchedule = enteredSchedule();
    m_storedHours = enteredHours();
    rebuild();
    // The coroutine runs up to its first wait inside this call, so the view and the snapshots have
    // to exist before it.
    _initAsync();
}

// Compares values, not edits: a title changed and then typed back as it was no longer counts as
// unsaved.
bool AddScheduleDialog::hasUnsavedWork() const
{
    return enteredSchedule() != m_storedSchedule || enteredHours() != m_storedHours;
}

QString AddScheduleDialog::formatPDTime(const QTime& time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<> AddScheduleDialog::_initAsync()
{
    QPointer<AddScheduleDialog> self(this);
    // For an edited schedule the hours are requested only after its reply. They are requested even
    // if that load failed, since its result is not looked at here.
    if (m_id != 0) {
        co_await _getCustomCalendar();
        if (!self)
            co_return;
    }
    // Not awaited: it goes on by itself and rebuilds again when its reply is in, so the rebuild
    // below may still show the hours disabled.
    _getCustomRecurrence();
    rebuild();
}

QCoro::Task<bool> AddScheduleDialog::_getCustomCalendar()
{
    QPointer<AddScheduleDialog> self(this);
    const CalendarReply<SingleCustomCalendarModel> reply = co_await CalendarServe::getCustomCalendar(m_id);
    // The dialog was closed meanwhile: the reply has nowhere to go.
    if (!self)
        co_return false;
    // Only a Failed outcome shows a message; other kinds end quietly. m_scheduleLoaded stays false
    // either way.
    if (!reply.ok()) {
        if (reply.kind == CalendarOutcome::Failed)
            showErrorToast(this, reply.failureMessage);
        Q_EMIT scheduleLoadFinished(false);
        co_return false;
    }
    const SingleCustomCalendarData& data = reply.record->data;
    m_title = data.title;
    m_start = CalendarTime::fromSeconds(data.beginTime);
    m_end = CalendarTime::fromSeconds(data.endTime);
    m_locationId = data.locationId;
    m_locationName = data.location;
    // The order matters: the snapshot needs the loaded values in place to count them as stored,
    // and the new view reads the flag to enable its fields. The signal goes last, so listeners see
    // the finished state.
    m_scheduleLoaded = true;
    m_storedSchedule = enteredSchedule();
    rebuild();
    Q_EMIT scheduleLoadFinished(true);
    co_return true;
}

// Fills the seven day slots from the reply. A day the reply leaves out keeps the value it had,
// 09:00 to 17:00 by default, and if a day comes twice the later entry wins.
QCoro::Task<bool> AddScheduleDialog::_getCustomRecurrence()
{
    QPointer<AddScheduleDialog> self(this);
    const CalendarReply<EditRecurrenceModel> reply = co_await CalendarServe::getEditRecurrence(GlobalData::userId);
    if (!self)
        co_return false;
    if (!reply.ok()) {
        if (reply.kind == CalendarOutcome::Failed)
            showErrorToast(this, reply.failureMessage);
        Q_EMIT hoursLoadFinished(false);
        co_return false;
    }
    for (const EditRecurrenceData& entry : reply.record->data) {
        // The last entry decides the mode, whatever its day.
        m_inBusiness = entry.isInBusiness;
        if (entry.dayOfWeek < 1 || entry.dayOfWeek > 7)
            continue;
        // Day 1 goes to slot 0 and day 7 to slot 6; the check above passes over a 0 or an 8, which
        // would index outside the arrays.
        const int day = int(entry.dayOfWeek) - 1;
        m_dayStarts[day] = minuteOnly(CalendarTime::fromSeconds(entry.beginTime).time());
        m_dayEnds[day] = minuteOnly(CalendarTime::fromSeconds(entry.endTime).time());
    }
    m_hoursLoaded = true;
    m_storedHours = enteredHours();
    rebuild();
    Q_EMIT hoursLoadFinished(true);
    co_return true;
}

// Callers change the members first and call this after. Whatever is held only in a child widget is
// lost here, which is why the name field reports its text to m_title.
void AddScheduleDialog::rebuild()
{
    if (m_body) {
        // Out of the tree at once (a lookup must find the new view only), deleted
        // once the click that may have led here is over.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = m_hoursView ? _buildEditRecurrenceWidget() : _buildEditCalendarWidget();
    m_layout->addWidget(m_body);
    m_body->show();
    // The two views differ in height: fit the new one and stay centred.
    m_layout->activate();
    // Before activate() these sizes could still be those of the old view. The larger of the two
    // heights is taken, so that no row is squeezed.
    setMinimumHeight(std::max(m_layout->minimumSize().height(), sizeHint().height()));
    resize(width(), minimumHeight());
    if (QWidget* host = parentWidget()) {
        QRect area = geometry();
        // Asks for 16 free pixels on each side, so a host 700 high gives 668 at most, though the
        // minimum height set above still wins. The size comes before moveCenter(), because
        // setSize() keeps the top left corner and would shift a rectangle already centred.
        area.setSize(size().boundedTo(host->size() - QSize(32, 32)));
        area.moveCenter(host->rect().center());
        setGeometry(area);
    }
}

QWidget* AddScheduleDialog::titleRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* schedule = viewLabel(
        (m_id != 0 ? QStringLiteral("编辑") : QStringLiteral("添加")) + QStringLiteral("新日程"), !m_hoursView);
    schedule->setObjectName(QStringLiteral("scheduleLink"));
    auto* hours = viewLabel(QStringLiteral("营业时间"), m_hoursView);
    hours->setObjectName(QStringLiteral("hoursLink"));
    layout->addWidget(schedule);
    layout->addStretch(1);
    layout->addWidget(hours);
    QLabel* link = m_hoursView ? schedule : hours;
    // Only the label of the view not shown is watched; a click on the current one has nothing to
    // do.
    link->installEventFilter(this);
    return row;
}

QWidget* AddScheduleDialog::timeButton(
    const QString& name, const QString& text, std::function<void()> onTap, bool enabled)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setProperty("kind", QStringLiteral("link"));
    button->setEnabled(enabled);
    // The handler keeps its own copy of onTap, as the parameter is gone by the time a click comes.
    connect(button, &QPushButton::clicked, this, [this, onTap] {
        // A tap on a time takes the keyboard focus away first.
        if (QWidget* focused = focusWidget())
            focused->clearFocus();
        onTap();
    });
    return button;
}

QWidget* AddScheduleDialog::_buildEditCalendarWidget()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(titleRow());
    const bool ready = m_scheduleLoaded;
    auto* field = new AutoUnfocusTextField(
        QStringLiteral("日程名称"), m_title, Qt::AlignLeft, [this](const QString& text) { m_title = text; });
    field->setObjectName(QStringLiteral("titleField"));
    field->setEnabled(ready);
    layout->addWidget(field);
    const auto row = [&](const QString& name, const QString& text, std::function<void()> onTap) {
        // timeButton() returns a QWidget, but what it makes is a QPushButton, so the cast
        // succeeds.
        auto* b = qobject_cast<QPushButton*>(timeButton(name, text, std::move(onTap), ready));
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        layout->addWidget(b);
    };
    // In the four rows the flag names the end being edited: true for the start, false for the end.
    row(QStringLiteral("startDateRow"), QStringLiteral("开始日期: ") + m_start.toString(QStringLiteral("yyyy-MM-dd")),
        [this] { _pickDate(true); });
    row(QStringLiteral("startTimeRow"), QStringLiteral("开始时间: ") + m_start.toString(QStringLiteral("HH:mm")),
        [this] { _pickTime(true); });
    row(QStringLiteral("endDateRow"), QStringLiteral("结束日期: ") + m_end.toString(QStringLiteral("yyyy-MM-dd")),
        [this] { _pickDate(false); });
    row(QStringLiteral("endTimeRow"), QStringLiteral("结束时间: ") + m_end.toString(QStringLiteral("HH:mm")),
        [this] { _pickTime(false); });

    addFooter(layout, ready, false);
    return view;
}

QWidget* AddScheduleDialog::_buildEditRecurrenceWidget()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(titleRow());
    const bool ready = m_hoursLoaded;

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("选择模式:")));
    // The radio's values 0 and 1 are also the numbers _postCustomRecurrence() sends, with 1 for
    // "营业时间". One mode holds for the whole week.
    auto* radio = new CustomHorizontalRadio<int>(
        { 0, 1 }, { QStringLiteral("不营业时间"), QStringLiteral("营业时间") }, m_inBusiness ? 1 : 0,
        [this](const int& value) { setMode(value == 1); }, 14, true, true);
    radio->setObjectName(QStringLiteral("modeRadio"));
    radio->setEnabled(ready);
    modeRow->addWidget(radio, 1);
    layout->addLayout(modeRow);

    auto* batch = new QHBoxLayout;
    batch->addWidget(new QLabel(QStringLiteral("批量改时:")));
    // The batch buttons show Monday's times and open the wheel on them (day 1), while the last
    // flag sends the choice to all seven days. With Monday starting at 09:00 and Tuesday at 10:00,
    // choosing 08:30 makes both start at 08:30 and leaves the ends alone.
    batch->addWidget(timeButton(
        QStringLiteral("batchStart"), formatPDTime(m_dayStarts[0]), [this] { pickWheel(1, true, true); }, ready));
    batch->addWidget(new QLabel(QStringLiteral(" - ")));
    batch->addWidget(timeButton(
        QStringLiteral("batchEnd"), formatPDTime(m_dayEnds[0]), [this] { pickWheel(1, false, true); }, ready));
    batch->addStretch(1);
    layout->addLayout(batch);

    auto* hint = new QLabel(QStringLiteral("以下可点击时间进行单独调整:"));
    hint->setProperty("kind", QStringLiteral("weak"));
    layout->addWidget(hint);

    auto* grid = new QGridLayout;
    for (int day = 1; day <= 7; ++day) {
        grid->addWidget(new QLabel(DayLabels[day - 1]), day - 1, 0);
        // day is captured by value, because the handlers run long after the loop variable is gone.
        grid->addWidget(timeButton(
                            QStringLiteral("dayStart%1").arg(day), formatPDTime(m_dayStarts[day - 1]),
                            [this, day] { pickWheel(day, true, false); }, ready),
            day - 1, 1);
        grid->addWidget(new QLabel(QStringLiteral(" - ")), day - 1, 2);
        grid->addWidget(timeButton(
                            QStringLiteral("dayEnd%1").arg(day), formatPDTime(m_dayEnds[day - 1]),
                            [this, day] { pickWheel(day, false, false); }, ready),
            day - 1, 3);
    }
    // The empty fifth column takes the spare width, so the times stay beside their labels.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);

    addFooter(layout, ready, true);
    return view;
}

bool AddScheduleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched->objectName() == QLatin1String("hoursLink") && !m_hoursView) {
            // Returning true afterwards keeps the event from the label, whose view rebuild() has
            // just taken out of the dialog.
            showHoursView(true);
            return true;
        }
        if (watched->objectName() == QLatin1String("scheduleLink") && m_hoursView) {
            showHoursView(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AddScheduleDialog::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere on the dialog beside the name field lets go of the keyboard.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void AddScheduleDialog::closeEvent(QCloseEvent* event)
{
    // Escape or a click beside the dialog: changes are not dropped unasked.
    if (!hasUnsavedWork()) {
        event->accept();
        return;
    }
    // The user's answer comes after this handler has returned, so the close is refused now and
    // askBeforeClosing() ends the dialog later if the user agrees.
    event->ignore();
    askBeforeClosing();
}

QCoro::Task<> AddScheduleDialog::askBeforeClosing()
{
    // One question at a time: a second Escape while it is open changes nothing.
    if (m_closeQuestion && m_closeQuestion->isVisible())
        co_return;
    QPointer<AddScheduleDialog> self(this);
    auto* question = new ConfirmDialog(Router::LeaveQuestion, false);
    m_closeQuestion = question;
    connect(question, &ConfirmDialog::answered, question,
        [question](bool confirmed) { DialogManager::finish(question, confirmed ? 1 : 0); });
    // Both 0 and an empty answer mean staying. Sending another close event on a yes would not do:
    // the work is still unsaved, so closeEvent() would ask again.
    const std::optional<int> answer = co_await DialogManager::open(this, question);
    if (self && answer == 1)
        DialogManager::dismiss(this);
}

void AddScheduleDialog::showHoursView(bool hours)
{
    if (hours == m_hoursView)
        return;
    m_hoursView = hours;
    rebuild();
}

// The times of day are kept. From the 3rd 10:00 to the 4th 18:00, picking the 6th as start gives
// the 6th 10:00 to 18:00. Picking the 2nd as end moves the end alone, to before the start, which
// checkInput() refuses.
void AddScheduleDialog::applyDate(bool isStart, const QDate& date)
{
    // A new start date moves the end to the same day as well.
    if (isStart)
        m_start = CalendarTime::wallClock(date, minuteOnly(m_start.time()));
    m_end = CalendarTime::wallClock(date, minuteOnly(m_end.time()));
    rebuild();
}

// Unlike applyDate(), this changes one end only, so the start may lie after the end until
// checkInput() refuses it.
void AddScheduleDialog::applyTime(bool isStart, const QTime& time)
{
    QDateTime& target = isStart ? m_start : m_end;
    target = CalendarTime::wallClock(target.date(), minuteOnly(time));
    rebuild();
}

// dayIndex() maps 1 to 6 onto slots 0 to 5 and any other number onto slot 6, so no day reaches
// outside the arrays.
void AddScheduleDialog::applyDayTime(int day, bool isStart, const QTime& time)
{
    (isStart ? m_dayStarts : m_dayEnds)[dayIndex(day)] = minuteOnly(time);
    rebuild();
}

void AddScheduleDialog::applyAllTime(bool isStart, const QTime& time)
{
    (isStart ? m_dayStarts : m_dayEnds).fill(minuteOnly(time));
    rebuild();
}

void AddScheduleDialog::setMode(bool inBusiness)
{
    m_inBusiness = inBusiness;
    rebuild();
}

// Applies each selected day at once, so the form follows while the card is open and the result of
// open() is not needed.
QCoro::Task<> AddScheduleDialog::_pickDate(bool isStart)
{
    QPointer<AddScheduleDialog> self(this);
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setFirstDayOfWeek(Qt::Monday);
    // Set before the signal is connected; otherwise presetting the date could run applyDate(),
    // which for a start drags the end along.
    calendar->setSelectedDate((isStart ? m_start : m_end).date());
    connect(calendar, &QCalendarWidget::selectionChanged, this,
        [this, calendar, isStart] { applyDate(isStart, calendar->selectedDate()); });
    co_await DialogManager::open(
        this, pickerCard(QStringLiteral("选择日期"), calendar), DialogManager::Closing::ByContentOnly);
    Q_UNUSED(self);
}

QCoro::Task<> AddScheduleDialog::_pickTime(bool isStart)
{
    auto* editor = new QTimeEdit;
    editor->setObjectName(QStringLiteral("timePicker"));
    // 24-hour, as the rows and the calendar show times; minutes one by one.
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    // Preset before connecting, as in _pickDate(), so that only later changes reach applyTime().
    editor->setTime(minuteOnly((isStart ? m_start : m_end).time()));
    connect(editor, &QTimeEdit::timeChanged, this, [this, isStart](QTime t) { applyTime(isStart, t); });
    co_await DialogManager::open(
        this, pickerCard(QStringLiteral("选择时间"), editor), DialogManager::Closing::ByContentOnly);
}

QCoro::Task<> AddScheduleDialog::pickWheel(int day, bool isStart, bool all)
{
    QPointer<AddScheduleDialog> self(this);
    const QTime initial = isStart ? dayStart(day) : dayEnd(day);
    auto* picker
        = new kolvane::views::WheelPicker(initial, isStart ? QStringLiteral("开始时间") : QStringLiteral("结束时间"));
    picker->setObjectName(QStringLiteral("wheelPicker"));
    connect(picker, &kolvane::views::WheelPicker::confirmed, picker, [picker] { DialogManager::finish(picker, 1); });
    connect(picker, &kolvane::views::WheelPicker::cancelled, picker, [picker] { DialogManager::finish(picker, 0); });
    QTime chosen;
    connect(picker, &kolvane::views::WheelPicker::confirmed, this, [&chosen](QTime t) { chosen = t; });
    const std::optional<int> outcome = co_await DialogManager::open(this, picker);
    // A cancel (0), a dialog that closed without an answer and an invalid time all leave the hours
    // as they were.
    if (!self || outcome != 1 || !chosen.isValid())
        co_return;
    if (all)
        applyAllTime(isStart, chosen);
    else
        applyDayTime(day, isStart, chosen);
}

// Stops at the first failed check, so one message shows at a time. A start equal to the end
// passes, as in a new dialog where neither was touched.
bool AddScheduleDialog::checkInput()
{
    if (m_title.isEmpty()) {
        showErrorToast(this, QStringLiteral("请输入日程名称"));
        return false;
    }
    if (m_start > m_end) {
        showErrorToast(this, QStringLiteral("开始时间不能晚于结束时间"));
        return false;
    }
    return true;
}

// Works in up to three steps: settle an earlier save whose result is open, write, and if the
// answer was lost, look for the schedule in the calendar. m_savedId is the id sent, 0 for a
// create, and a lookup that finds the schedule fills it, so that a later write edits that one.
QCoro::Task<bool> AddScheduleDialog::_postCustomCalendar()
{
    if (!checkInput())
        co_return false;
    QPointer<AddScheduleDialog> self(this);
    if (m_unsettled) {
        // An earlier save may have been carried out: look before writing again.
        auto looking = CalendarServe::findSavedSchedule(m_unsettled->body);
        const ScheduleLookup earlier = co_await looking;
        if (!self)
            co_return false;
        // When the lookup fails, m_unsettled is kept and nothing is written, so the next try looks
        // again.
        if (!earlier.ok()) {
            if (earlier.kind == CalendarOutcome::Failed)
                showErrorToast(this, earlier.failureMessage);
            co_return false;
        }
        // Takes the record and clears it in one step, since the lookup has given its answer. If it
        // found no id, the write below goes out with the id the dialog already had.
        const Unsettled unsettled = *std::exchange(m_unsettled, std::nullopt);
        if (earlier.id) {
            m_savedId = *earlier.id;
            // With the same values as then nothing is left to write. If the title was changed
            // since and the lookup found id 42, the write below edits 42 instead of creating with
            // 0.
            if (unsettled.values == enteredSchedule()) {
                scheduleSaved();
                co_return true;
            }
            // Changed since: the new values go to the schedule that save made.
        }
    }
    const nlohmann::ordered_json body = CalendarServe::saveBody(GlobalData::userId, m_locationId,
        FormatDate::dateTime2Int(m_start), FormatDate::dateTime2Int(m_end), m_title, m_savedId);
    // Taken along with body before the wait, because the fields stay usable while the request
    // runs.
    const Schedule sent = enteredSchedule();
    const CalendarOutcome outcome = co_await CalendarServe::saveCustomCalendar(body);
    if (!self)
        co_return false;
    if (outcome.ok()) {
        // The platform gives a new schedule no id back: another save from
        // this dialog looks it up first, so that it edits that one.
        if (m_savedId == 0)
            m_unsettled = Unsettled { body, sent };
        scheduleSaved();
        co_return true;
    }
    // Without lost there is nothing to look up, and the next save writes directly.
    if (!outcome.lost) {
        if (outcome.kind == CalendarOutcome::Failed)
            showErrorToast(this, outcome.failureMessage);
        co_return false;
    }
    // No answer: the calendar tells whether the schedule was saved.
    auto looking = CalendarServe::findSavedSchedule(body);
    const ScheduleLookup found = co_await looking;
    if (!self)
        co_return false;
    if (found.ok() && found.id) {
        m_savedId = *found.id;
        scheduleSaved();
        co_return true;
    }
    // Not there: a retry writes. Unknown: the retry looks first.
    if (!found.ok())
        m_unsettled = Unsettled { body, sent };
    // The message shown is that of the save, not of the lookup after it. A Stale lookup stays
    // silent.
    if (found.kind != CalendarOutcome::Stale)
        showErrorToast(this, outcome.failureMessage);
    co_return false;
}

// The snapshot comes first, so the callback already finds the schedule without unsaved changes. An
// empty callback is skipped, since calling it would throw.
void AddScheduleDialog::scheduleSaved()
{
    m_storedSchedule = enteredSchedule();
    if (m_onSaved)
        m_onSaved();
}

// Checks and collects all seven days before anything is sent, so one bad day stops the whole save,
// with its name in the message.
QCoro::Task<bool> AddScheduleDialog::_postCustomRecurrence()
{
    m_entriesToSend.clear();
    for (int day = 1; day <= 7; ++day) {
        const QTime from = m_dayStarts[day - 1];
        const QTime to = m_dayEnds[day - 1];
        const qint64 begin = FormatDate::detailTime2Int(from.hour(), from.minute());
        const qint64 end = FormatDate::detailTime2Int(to.hour(), to.minute());
        // Equal times pass, so 09:00 to 09:00 is accepted.
        if (end < begin) {
            showErrorToast(this, DayNames[day - 1] + QStringLiteral("结束时间不能早于开始时间"));
            co_return false;
        }
        m_entriesToSend.append(AddRecurrenceModel { begin, end, day, m_inBusiness ? 1 : 0 });
    }
    QPointer<AddScheduleDialog> self(this);
    const Hours sent = enteredHours();
    const CalendarOutcome outcome = co_await CalendarServe::saveCustomRecurrence(GlobalData::userId, m_entriesToSend);
    if (!self)
        co_return false;
    bool saved = outcome.ok();
    if (outcome.lost) {
        // No answer: the stored hours tell whether these were saved.
        auto reading = CalendarServe::getEditRecurrence(GlobalData::userId);
        const CalendarReply<EditRecurrenceModel> stored = co_await reading;
        if (!self)
            co_return false;
        // Compared with what was sent, not with the fields, which may have changed during the two
        // waits.
        saved = stored.ok() && holdsHours(stored.record->data, sent);
    }
    if (!saved) {
        if (outcome.kind == CalendarOutcome::Failed)
            showErrorToast(this, outcome.failureMessage);
        co_return false;
    }
    // Storing sent rather than the current fields keeps edits made during the save counted as
    // unsaved.
    m_storedHours = sent;
    co_return true;
}

bool AddScheduleDialog::holdsHours(const QList<EditRecurrenceData>& stored, const Hours& hours)
{
    for (int day = 1; day <= 7; ++day) {
        // The first entry of a day is the one compared. A missing day, another mode or a time one
        // minute off makes the whole answer false, while a stored 17:00:30 still matches 17:00.
        const auto it = std::find_if(
            stored.begin(), stored.end(), [day](const EditRecurrenceData& entry) { return entry.dayOfWeek == day; });
        if (it == stored.end() || it->isInBusiness != hours.inBusiness
            || minuteOnly(CalendarTime::fromSeconds(it->beginTime).time()) != hours.starts[day - 1]
            || minuteOnly(CalendarTime::fromSeconds(it->endTime).time()) != hours.ends[day - 1])
            return false;
    }
    return true;
}

QCoro::Task<> AddScheduleDialog::save(bool hours)
{
    if (m_saving)
        co_return;
    QPointer<AddScheduleDialog> self(this);
    // Set before rebuild(), because addFooter() reads it to disable "保存" while the request runs;
    // the check above stops a second run.
    m_saving = true;
    rebuild();
    bool ok = false;
    if (hours)
        ok = co_await _postCustomRecurrence();
    else
        ok = co_await _postCustomCalendar();
    if (!self)
        co_return;
    // Cleared before the rebuilds below, or the new view would come up with "保存" still disabled.
    m_saving = false;
    if (!ok) {
        rebuild();
        co_return;
    }
    // A saved schedule is announced once, by the calendar's own notice (the
    // saved callback has run); the hours have no other notice than this one.
    if (hours)
        showSuccessToast(this, QStringLiteral("保存成功"));
    // Changes in the other view are not dropped with this save: it stays on
    // them, and leaving it asks as any other way out does.
    const bool otherChanged = hours ? enteredSchedule() != m_storedSchedule : enteredHours() != m_storedHours;
    // If the title is saved while Tuesday's start was changed too, the dialog turns to the hours
    // view instead of closing.
    if (otherChanged) {
        m_hoursView = !hours;
        rebuild();
        co_return;
    }
    close(1);
}

void AddScheduleDialog::addFooter(QVBoxLayout* layout, bool ready, bool hours)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", QStringLiteral("secondary"));
    auto* save = new QPushButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setProperty("kind", QStringLiteral("primary"));
    // ready is the load flag of this view alone, so a failed load of the hours does not block
    // saving the schedule.
    save->setEnabled(ready && !m_saving);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { close(0); });
    // Written with this-> because the local button named save hides the method.
    connect(save, &QPushButton::clicked, this, [this, hours] { this->save(hours); });
}

// The outcome is 0 from "取消" and 1 after a save. The name hides QWidget::close(), so a call
// without an argument does not compile in this class.
void AddScheduleDialog::close(int outcome) { DialogManager::finish(this, outcome); }
