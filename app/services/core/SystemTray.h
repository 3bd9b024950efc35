#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The tray icon and its menu, set up once at the end of start-up.
class APP_EXPORT SystemTray {
public:
    static inline const QString IconPath = QStringLiteral(":/assets/tray.png");

    // Entries as shown, top to bottom; "-" is a separator.
    static QStringList menuLabels();

    static QCoro::Task<void> initSystemTray();

    // "click" pops up the menu, "right-click" brings up the main window.
    static void handleEvent(const QString& eventName);
    static void handleMenuItem(const QString& key);

    static void resetForTest();
};
