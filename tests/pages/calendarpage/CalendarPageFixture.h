#pragma once

#include "CalendarEndpoints.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "TestPluginHost.h"

#include <QString>
#include <QWidget>

#include <memory>

// The calendar screens against the calendar double: a signed-in user 10001,
// a window to lay dialogs and toasts over, and a fresh calendar per test.
// One for the executable: the client's connection keeps the trust it was
// first given, so every class talks to the same double.
class CalendarPageFixture {
public:
    static constexpr qint64 User = 10001;

    static CalendarPageFixture& instance();
    // Starts the double once; later calls only report how that went.
    bool start(QString* error);
    void reset();
    void finish();

    PlatformDouble& platform() { return m_platform; }
    CalendarEndpoints& calendar() { return *m_calendar; }
    QWidget& window() { return *m_window; }

    QStringList toastTexts() const;
    QString storedToken() const;
    // A wall-clock second of the device's zone.
    static qint64 seconds(const QDate& date, const QTime& time);

private:
    CalendarPageFixture();

    bool m_started = false;
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform;
    std::unique_ptr<CalendarEndpoints> m_calendar;
    std::unique_ptr<QWidget> m_window;
};
