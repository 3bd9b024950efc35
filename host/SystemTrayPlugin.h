#pragma once

#include "HostPlugin.h"

#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray icon and its context menu. The library decides what a click does:
// clicks arrive as "onTrayIconMouseDown" / "onTrayIconRightMouseDown" events and
// menu choices as "onMenuItemClick" (the entry's key).
class SystemTrayPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit SystemTrayPlugin(QObject* parent = nullptr);
    ~SystemTrayPlugin() override;

private:
    QSystemTrayIcon* ensureIcon();

    QSystemTrayIcon* m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
};
