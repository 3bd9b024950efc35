/*
 * Builds the calendar page around a calendar view, its controller and a data source made from the
 * fetched entries. A fetch replaces the entries, rebuilds the source and hands it to the view; the
 * refresh button, a saved schedule and a deletion end in that same fetch. Taps on the view open
 * dialogs laid over the window, and the open detail dialog is remembered so that a later fetch can
 * rewrite its labels. A coroutine can outlast the page, so those that go on to use the page after
 * a wait test a guarded pointer first.
 */
#include "pages/calendar/DetailCalendar.h"

#include "models/common/ResponseEnvelope.h"
#include "pages/calendar/AddScheduleDialog.h"
#include "platform/calendar/CalendarController.h"
#include "platform/calendar/CalendarView.h"
#include "platform/views/NetworkImageCache.h"
#include "services/calendar/CalendarServe.h"
#include "services/calendar/DeleteScheduleServe.h"
#include "services/core/Clock.h"
#include "services/core/FormatDate.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kolvane::calendar;

namespace {
constexpr int AvatarSize = 50;
const QString CustomScheduleType = QStringLiteral("自定义日程");

// The picture cropped to fill a circle.
QPixmap roundPicture(const QPixmap& source, int size)
{
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    if (source.isNull())
        return out;
    // Expanding makes the shorter side exactly `size` and lets the longer one overhang: a 100x200
    // picture becomes 50x100 for size 50 and is drawn at y = (50 - 100) / 2 = -25, which keeps its
    // middle.
    const QPixmap filled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, size, size);
    p.setClipPath(circle);
    p.drawPixmap((size - filled.width()) / 2, (size - filled.height()) / 2, filled);
    return out;
}

// A QLabel left to itself guesses the format and would render text that looks like markup as rich
// text. Names, subjects and places come from the entries, so the format is fixed before the label
// is shown.
QLabel* plainCalendarLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

DetailCalendar::DetailCalendar(qint64 userId, QWidget* parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_controller(new CalendarController(this))
    , m_source(std::make_shared<MeetingDataSource>())
{
    setObjectName(QStringLiteral("detailCalendar"));
    CalendarSettings settings;
    // The first display starts from a fixed time of day, today at 08:45 local time; refresh()
    // later uses the current time instead.
    settings.initialDisplayDate = QDateTime(Clock::now().date(), QTime(8, 45), Qt::LocalTime);
    m_controller->setDisplayDate(settings.initialDisplayDate);
    m_controller->setSelectedDate(settings.initialDisplayDate);
    m_controller->setView(CalendarViewType::Week);
    m_calendar = new CalendarView(settings, this);
    m_calendar->setController(m_controller);
    // Nothing has been read yet: the calendar has no data and claims no empty day.
    m_calendar->setDataSource(nullptr);
    m_calendar->setEmptyText(QString());
    // Both callbacks hold `this` bare. The view is a child of the page, so it does not outlive it.
    m_calendar->setTapCallback([this](const CalendarTapDetails& details) { onTap(details); });
    m_calendar->setResourceHeaderBuilder(
        [this](QPainter& p, const QRect& r, const CalendarResource& resource) { paintResourceHeader(p, r, resource); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);

    // The control row lies over the calendar's header band.
    m_viewPicker = new QComboBox(m_calendar);
    m_viewPicker->setObjectName(QStringLiteral("viewPicker"));
    // The enum value travels as the item's data, and the handler below turns it back into a view.
    // The text is for display.
    for (CalendarViewType view : offeredViews())
        m_viewPicker->addItem(_getViewName(view), int(view));
    m_viewPicker->setCurrentIndex(int(offeredViews().indexOf(CalendarViewType::Week)));
    m_refresh = new QPushButton(QStringLiteral("刷新"), m_calendar);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setProperty("kind", QStringLiteral("secondary"));
    m_create = new QPushButton(QStringLiteral("创建"), m_calendar);
    m_create->setObjectName(QStringLiteral("createButton"));
    m_create->setProperty("kind", QStringLiteral("primary"));
    // Connected after the picker is filled and set to Week. The first addItem() on an empty box
    // already moves the current index to 0, which would switch the controller to the Schedule
    // view.
    connect(m_viewPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_controller->setView(CalendarViewType(m_viewPicker->itemData(index).toInt()));
    });
    // Controller and picker follow each other. The comparison with the current index ends the
    // round trip, and a view the picker does not offer gives index -1 and leaves it as it is.
    connect(m_controller, &CalendarController::viewChanged, this, [this](CalendarViewType view) {
        const int index = int(offeredViews().indexOf(view));
        if (index >= 0 && index != m_viewPicker->currentIndex())
            m_viewPicker->setCurrentIndex(index);
        placeControls();
    });
    connect(m_controller, &CalendarController::displayDateChanged, this, [this] { placeControls(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    // Id 0 stands for a new schedule; an existing one is opened with its own id.
    connect(m_create, &QPushButton::clicked, this, [this] { _showAddEventDialog(0); });
    placeControls();

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. This comes last, so the widgets the reply writes to exist.
    getUserCalendarList();
}

// A view's position here is its index in the picker, which the constructor looks up in both
// directions. Week stands third, so its index is 2.
QList<CalendarViewType> DetailCalendar::offeredViews()
{
    return { CalendarViewType::Schedule, CalendarViewType::Day, CalendarViewType::Week, CalendarViewType::Month,
        CalendarViewType::TimelineDay, CalendarViewType::TimelineWeek, CalendarViewType::TimelineMonth };
}

QString DetailCalendar::_getViewName(CalendarViewType view)
{
    switch (view) {
    case CalendarViewType::Schedule:
        return QStringLiteral("日程表");
    case CalendarViewType::Day:
        return QStringLiteral("日视图");
    case CalendarViewType::Week:
        return QStringLiteral("周视图");
    case CalendarViewType::Month:
        return QStringLiteral("月视图");
    case CalendarViewType::TimelineDay:
        return QStringLiteral("日时间线");
    case CalendarViewType::TimelineWeek:
        return QStringLiteral("周时间线");
    case CalendarViewType::TimelineMonth:
        return QStringLiteral("月时间线");
    // A view without a name gives an empty string; those in offeredViews() have a case above.
    default:
        return {};
    }
}

void DetailCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// The three controls are children of the calendar but in no layout, so their places are worked out
// by hand after a resize, a view change or a date change. Sizes are adjusted first because the
// positions depend on them. A control 30 high in a band of 50 lands at y = 10.
void DetailCalendar::placeControls()
{
    const int band = m_calendar->headerRect().height();
    const int x = m_calendar->headerControlsStart();
    m_viewPicker->adjustSize();
    m_viewPicker->move(x, (band - m_viewPicker->height()) / 2);
    m_create->adjustSize();
    m_refresh->adjustSize();
    const int right = m_calendar->width() - 12;
    // Create is placed before refresh, which takes its place from create's x. With a calendar 800
    // wide and both buttons 60 wide, create starts at 788 - 60 = 728 and refresh at 728 - 8 - 60 =
    // 660.
    m_create->move(right - m_create->width(), (band - m_create->height()) / 2);
    m_refresh->move(m_create->x() - 8 - m_refresh->width(), (band - m_refresh->height()) / 2);
    m_viewPicker->raise();
    m_refresh->raise();
    m_create->raise();
}

QCoro::Task<> DetailCalendar::getUserCalendarList()
{
    // The page can be destroyed during the wait. The pointer is tested before m_fetchSerial is
    // read, since that read would touch a dead object.
    QPointer<DetailCalendar> self(this);
    // With two fetches under way the first holds 1 and the second 2. When the first one answers,
    // the member is already 2 and its reply is dropped, whichever order the replies come in.
    const quint64 serial = ++m_fetchSerial;
    const CalendarReply<UserCalendarListModel> reply = co_await CalendarServe::getUserCalendar(m_userId);
    // Gone, or overtaken by a fetch started later: this reply is stale.
    if (!self || serial != m_fetchSerial)
        co_return;
    if (!reply.ok()) {
        // Signed out meanwhile: nobody is waiting for this calendar.
        if (reply.kind == CalendarOutcome::Stale)
            co_return;
        // What is shown stays; a calendar never read says why it is empty
        // rather than that there is nothing.
        const QString message
            = reply.kind == CalendarOutcome::Failed ? reply.failureMessage : ResponseEnvelope::NoReplyMessage;
        if (!m_everRead)
            m_calendar->setEmptyText(message);
        showErrorToastOnce(this, message);
        Q_EMIT calendarFailed(message);
        co_return;
    }
    m_everRead = true;
    m_calendar->setEmptyText(QStringLiteral("暂无日程"));
    // Kept beside the source because deleteSchedule() takes an entry out of this list and builds a
    // new source from the rest.
    m_entries = reply.record->data.calendarInfo;
    m_source = std::make_shared<MeetingDataSource>(m_entries);
    for (const CalendarResource& resource : m_source->resources()) {
        if (m_avatars.contains(resource.image))
            continue;
        // The null picture marks the url as asked for, so another resource or a later fetch does
        // not load it again, and the header paints the coloured circle meanwhile. It has to go in
        // before load(): a callback run at once would otherwise have its picture overwritten.
        m_avatars.insert(resource.image, QPixmap());
        kolvane::views::NetworkImageCache::instance().load(
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            resource.image, this, [this, url = resource.image](QPixmap picture) {
                // The cropped circle is what gets stored, so painting a header does no scaling.
                // The url is the lambda's own copy, because `resource` belongs to a source that
                // may have been replaced by then.
                m_avatars.insert(url, roundPicture(picture, AvatarSize));
                m_calendar->update();
            });
    }
    m_calendar->setDataSource(m_source);
    // A detail dialog still open shows the appointment as fetched now (after
    // an edit made from it), not as it was when it opened.
    if (m_detail) {
        // Matched by id. If the fetched list no longer holds the appointment, the dialog keeps the
        // text it has.
        for (const CalendarAppointment& appointment : m_source->appointments()) {
            if (appointment.id == m_detailId) {
                fillDetail(m_detail, appointment);
                break;
            }
        }
    }
    Q_EMIT calendarApplied();
}

void DetailCalendar::refresh()
{
    // One reading of the clock serves both dates, so they cannot fall on different sides of
    // midnight. The jump to today happens before the reply and so also when the fetch fails.
    const QDateTime now = Clock::now();
    m_controller->setDisplayDate(now);
    m_controller->setSelectedDate(now);
    getUserCalendarList();
}

void DetailCalendar::paintResourceHeader(QPainter& p, const QRect& r, const CalendarResource& resource)
{
    // value() gives a null pixmap for a url that is not in the cache, which leads to the same
    // coloured circle as a picture still loading.
    const QPixmap avatar = m_avatars.value(resource.image);
    // Centred by hand: in a header from x = 0 and 100 wide, center().x() is 49 and the circle
    // starts at 24.
    const QRect circle(r.center().x() - AvatarSize / 2, r.top() + 6, AvatarSize, AvatarSize);
    if (!avatar.isNull()) {
        p.drawPixmap(circle, avatar);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(resource.color);
        p.drawEllipse(circle);
    }
    p.setPen(palette().color(QPalette::Text));
    const QRect name(r.left() + 2, circle.bottom() + 2, r.width() - 4, p.fontMetrics().height());
    // A long name centred on one line would spill over both sides into the neighbouring headers,
    // so it is cut to its box. The clip is undone before the bottom line, which lies outside that
    // box and would vanish.
    p.save();
    p.setClipRect(name);
    p.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, resource.displayName);
    p.restore();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// Taps on other parts of the calendar do nothing here. The emptiness test matters because
// _tapAppDialog() takes the first appointment without looking.
void DetailCalendar::onTap(const CalendarTapDetails& details)
{
    if (details.targetElement == CalendarElement::Appointment && !details.appointments.isEmpty())
        _tapAppDialog(details, m_source->resources());
    else if (details.targetElement == CalendarElement::MoreAppointmentRegion)
        showMoreDialog(details.date);
}

QCoro::Task<> DetailCalendar::showMoreDialog(QDateTime date)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("moreDialog"));
    card->setProperty("kind", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(card);
    auto* title = plainCalendarLabel(date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    title->setObjectName(QStringLiteral("moreTitle"));
    title->setProperty("kind", QStringLiteral("title"));
    layout->addWidget(title);
    co_await DialogManager::open(this, card);
}

// Both arguments are taken by value, so the coroutine's frame owns them while it is suspended,
// whatever becomes of the tap details or the source. Of several tapped appointments the first is
// shown.
QCoro::Task<> DetailCalendar::_tapAppDialog(CalendarTapDetails details, QList<CalendarResource> resources)
{
    const CalendarAppointment appointment = details.appointments.first();
    // Stays empty when the appointment has no resource id or none matches; the dialog then has a
    // blank name and no picture.
    std::optional<CalendarResource> resource;
    for (const CalendarResource& r : resources) {
        if (!appointment.resourceIds.isEmpty() && r.id == appointment.resourceIds.first()) {
            resource = r;
            break;
        }
    }
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("appointmentDetail"));
    card->setProperty("kind", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setAutoFillBackground(true);
    card->setFixedWidth(360);
    auto* layout = new QVBoxLayout(card);
    auto* title = plainCalendarLabel(QString());
    title->setObjectName(QStringLiteral("detailTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    title->setFont(bold);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, appointment.color);
    title->setPalette(titlePalette);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* person = new QHBoxLayout;
    auto* avatar = new QLabel;
    avatar->setFixedSize(28, 28);
    if (resource) {
        const QPixmap picture = m_avatars.value(resource->image);
        if (!picture.isNull())
            avatar->setPixmap(picture.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    person->addWidget(avatar);
    auto* name = plainCalendarLabel(QString());
    name->setObjectName(QStringLiteral("detailName"));
    const QString fullName = resource ? resource->displayName : QString();
    // Shortened by pixel width in the label's own font, so that a long name does not press against
    // the fixed width of the card. The tooltip holds the whole name.
    name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, 280));
    name->setToolTip(fullName);
    person->addWidget(name, 1);
    layout->addLayout(person);

    // These object names are the keys fillDetail() looks the labels up by, as is detailTitle
    // above. A name changed in one place leaves its line blank.
    for (const QString& key : { QStringLiteral("detailType"), QStringLiteral("detailStart"),
             QStringLiteral("detailEnd"), QStringLiteral("detailLocation") }) {
        auto* line = plainCalendarLabel(QString());
        line->setObjectName(key);
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    fillDetail(card, appointment);
    // Remembered before the wait below, so that a fetch that ends while the dialog is open finds
    // it. The guarded pointer clears itself when the card is deleted.
    m_detail = card;
    m_detailId = appointment.id;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("detailClose"));
    close->setProperty("kind", QStringLiteral("secondary"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, card, [card] { DialogManager::finish(card, 0); });
    // The notes carry the entry's type name, put there by MeetingDataSource, so this comparison
    // decides who gets edit and delete: custom schedules do, appointments of other types have just
    // the close button.
    if (appointment.notes == CustomScheduleType) {
        auto* edit = new QPushButton(QStringLiteral("修改"));
        edit->setObjectName(QStringLiteral("detailEdit"));
        edit->setProperty("kind", QStringLiteral("primary"));
        auto* remove = new QPushButton(QStringLiteral("删除"));
        remove->setObjectName(QStringLiteral("detailDelete"));
        remove->setProperty("kind", QStringLiteral("danger"));
        buttons->addWidget(edit);
        buttons->addWidget(remove);
        const qint64 id = appointment.id;
        // The detail dialog stays open under the edit dialog; saving starts a fetch, and that
        // fetch rewrites the labels.
        connect(edit, &QPushButton::clicked, this, [this, id] { _showAddEventDialog(id); });
        connect(remove, &QPushButton::clicked, this, [this, card, remove, id] { deleteSchedule(card, remove, id); });
    }
    layout->addLayout(buttons);
    co_await DialogManager::open(this, card);
}

// Used both for the first filling and for rewriting an open dialog. A label that is not found is
// skipped. The person's name, the picture and the title's colour are not touched.
void DetailCalendar::fillDetail(QWidget* card, const CalendarAppointment& appointment)
{
    const auto set = [card](const QString& name, const QString& text) {
        if (auto* label = card->findChild<QLabel*>(name))
            label->setText(text);
    };
    set(QStringLiteral("detailTitle"), appointment.subject);
    set(QStringLiteral("detailType"), QStringLiteral("类型：") + appointment.notes);
    set(QStringLiteral("detailStart"), QStringLiteral("开始时间：") + FormatDate::dateTime2Str(appointment.startTime));
    set(QStringLiteral("detailEnd"), QStringLiteral("结束时间：") + FormatDate::dateTime2Str(appointment.endTime));
    set(QStringLiteral("detailLocation"), QStringLiteral("地址：") + appointment.location);
}

// Asks first, sends the deletion, then closes the card and takes the entry away locally before
// fetching again. Page, card and button are guarded separately, because the card can be closed
// during either wait while the page lives on.
QCoro::Task<> DetailCalendar::deleteSchedule(QWidget* detail, QPushButton* button, qint64 id)
{
    QPointer<DetailCalendar> self(this);
    QPointer<QWidget> card(detail);
    QPointer<QPushButton> remove(button);
    const std::optional<bool> sure
        = co_await DialogManager::showConfirmDialog(this, QStringLiteral("确定删除自定义日程吗？"));
    // An empty answer, given when the question is closed without a choice, differs from true just
    // as false does, so both stop here.
    if (!self || sure != true)
        co_return;
    // Disabled while the request runs, so a second click cannot send the deletion twice. A failure
    // enables it again and leaves the card open.
    if (remove)
        remove->setEnabled(false);
    // If the card has gone meanwhile, the page takes its place as the widget passed along.
    const bool deleted = co_await DeleteScheduleServe::call(id, card ? card.data() : static_cast<QWidget*>(this));
    if (!self)
        co_return;
    if (!deleted) {
        if (remove)
            remove->setEnabled(true);
        co_return;
    }
    if (card)
        DialogManager::finish(card, 1);
    // Off the screen at once: a fetch that fails must not bring it back.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
    m_entries.removeIf([id](const UserCalendarData& entry) {
        // The type is compared as well as the id: an entry of another type that happens to have
        // the same number stays.
        return entry.targetId == id && entry.goodsTypeName == CustomScheduleType;
    });
    m_source = std::make_shared<MeetingDataSource>(m_entries);
    m_calendar->setDataSource(m_source);
    getUserCalendarList();
    showSuccessToast(this, QStringLiteral("删除自定义日程成功"));
}

DetailCalendar::~DetailCalendar()
{
    // Laid over the window, not over the page: they would outlive it.
    if (m_scheduleDialog)
        DialogManager::dismiss(m_scheduleDialog);
    if (m_detail)
        DialogManager::dismiss(m_detail);
}

// With no schedule dialog open the guarded pointer is null, and the page can be left without a
// question.
bool DetailCalendar::hasUnsavedWork() const { return m_scheduleDialog && m_scheduleDialog->hasUnsavedWork(); }

QCoro::Task<> DetailCalendar::_showAddEventDialog(qint64 id)
{
    QPointer<DetailCalendar> self(this);
    // The callback holds the guarded pointer rather than `this`, so a report that comes after the
    // page has gone does nothing.
    auto* dialog = new AddScheduleDialog(id, [self, id] {
        if (!self)
            return;
        self->getUserCalendarList();
        showSuccessToast(self, id != 0 ? QStringLiteral("编辑自定义日程成功") : QStringLiteral("添加自定义日程成功"));
    });
    // Set before the wait: hasUnsavedWork() and the destructor need the dialog while it is open,
    // and the code after co_await runs too late for that.
    m_scheduleDialog = dialog;
    co_await DialogManager::open(this, dialog);
}
