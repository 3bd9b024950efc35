/*
 * Sets up what the calendar page tests share: one platform double, one plugin host, and a window
 * and calendar that are replaced for each test. start() has to succeed before reset(), which
 * installs the new calendar on the double. finish() drops the window early, because the static
 * fixture itself lives until the process exits.
 */
#include "CalendarPageFixture.h"

#include "TestPlatform.h"
#include "TestTasks.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "widgets/overlay/Toast.h"

#include <QDateTime>

CalendarPageFixture& CalendarPageFixture::instance()
{
    static CalendarPageFixture fixture;
    return fixture;
}

CalendarPageFixture::CalendarPageFixture()
    : m_platform(QStringLiteral("salt-calendar-pages"))
{
}

bool CalendarPageFixture::start(QString* error)
{
    if (m_started)
        return true;
    if (!useTestPlatform(m_platform, error))
        return false;
    // Set only on success, so a start that failed is tried again by the next call.
    m_started = true;
    m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-calendarpage"));
    return true;
}

void CalendarPageFixture::reset()
{
    // Goes first, so dialogs left on the old window are gone before the clock, session and
    // calendar change.
    m_window.reset();
    Clock::setForTest({});
    GlobalData::resetForTest();
    GlobalData::userId = User;
    runTask(TokenService::setData(QStringLiteral("tok-session")));
    m_calendar = std::make_unique<CalendarEndpoints>(User);
    m_calendar->install(m_platform);
    m_platform.server().loseRepliesTo({});
    m_platform.clearRecords();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 720);
    m_window->show();
}

void CalendarPageFixture::finish()
{
    m_window.reset();
    Clock::setForTest({});
}

QStringList CalendarPageFixture::toastTexts() const
{
    QStringList texts;
    for (Toast* toast : m_window->findChildren<Toast*>())
        texts << toast->text();
    return texts;
}

QString CalendarPageFixture::storedToken() const
{
    const auto value = Storage::getData(TokenService::TokenKey);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

qint64 CalendarPageFixture::seconds(const QDate& date, const QTime& time)
{
    // The result depends on the zone in force: 2024-01-01 09:00 is 1704070800 in Asia/Shanghai and
    // 1704096000 in Europe/Berlin.
    return QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
}
