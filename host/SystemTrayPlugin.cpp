/*
 * Keeps one tray icon and one menu, both made on demand and driven by named calls. The menu is not
 * attached to the icon: a click goes out as an event, and the menu opens when "popUpContextMenu"
 * is called. Icon and menu are independent, so either can be set first, and "destroy" drops both.
 */
#include "SystemTrayPlugin.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

SystemTrayPlugin::SystemTrayPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::SystemTray, parent)
{
    addSyncMethod(QStringLiteral("isAvailable"), [](const QVariantList&) {
        return ChannelReply::success(QSystemTrayIcon::isSystemTrayAvailable());
    });
    addSyncMethod(QStringLiteral("setIcon"), [this](const QVariantList& a) {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return ChannelReply::failure(QStringLiteral("this desktop has no system tray"));
        QIcon icon(a.value(0).toString());
        if (icon.isNull())
            return ChannelReply::failure(QStringLiteral("setIcon: no picture at that path"));
        // The icon stays hidden until this point; setting a tooltip first creates it without
        // showing it.
        ensureIcon()->setIcon(icon);
        m_icon->show();
        return ChannelReply::success();
    });
    addSyncMethod(QStringLiteral("setToolTip"), [this](const QVariantList& a) {
        ensureIcon()->setToolTip(a.value(0).toString());
        return ChannelReply::success();
    });
    // Entries: maps with "key" and "label", or with "separator": true.
    addSyncMethod(QStringLiteral("setMenu"), [this](const QVariantList& a) {
        // The new menu is filled completely before it replaces the old one, whose actions and
        // connections go with it.
        auto menu = std::make_unique<QMenu>();
        const QVariantList entries = a.value(0).toList();
        for (const QVariant& e : entries) {
            const QVariantMap entry = e.toMap();
            // A separator wins over any "key" or "label" in the same map.
            if (entry.value(QStringLiteral("separator")).toBool()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(entry.value(QStringLiteral("label")).toString());
            const QString key = entry.value(QStringLiteral("key")).toString();
            // The key is copied into the connection, so the event carries the entry's key, not its
            // visible label.
            connect(action, &QAction::triggered, this, [this, key] { emitEvent(QStringLiteral("onMenuItemClick"), {key}); });
        }
        m_menu = std::move(menu);
        return ChannelReply::success();
    });
    addSyncMethod(QStringLiteral("menuLabels"), [this](const QVariantList&) {
        QStringList labels;
        // No menu gives an empty list, not a failure.
        if (m_menu) {
            for (QAction* action : m_menu->actions())
                labels.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return ChannelReply::success(labels);
    });
    addSyncMethod(QStringLiteral("popUpContextMenu"), [this](const QVariantList&) {
        if (!m_menu)
            return ChannelReply::failure(QStringLiteral("popUpContextMenu: no menu set"));
        // popup() returns at once, so the reply precedes the choice, which arrives later as
        // "onMenuItemClick".
        m_menu->popup(QCursor::pos());
        return ChannelReply::success();
    });
    addSyncMethod(QStringLiteral("destroy"), [this](const QVariantList&) {
        delete m_icon;
        // Cleared so that ensureIcon() builds a fresh icon next time; the tooltip has to be set
        // again.
        m_icon = nullptr;
        m_menu.reset();
        return ChannelReply::success();
    });
}

// The icon has no QObject parent, so it is deleted by hand.
SystemTrayPlugin::~SystemTrayPlugin() { delete m_icon; }

QSystemTrayIcon* SystemTrayPlugin::ensureIcon()
{
    if (m_icon)
        return m_icon;
    m_icon = new QSystemTrayIcon;
    // Connected once per icon, as it is created. Other activation reasons, such as a double click,
    // send no event.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context)
            emitEvent(QStringLiteral("onTrayIconRightMouseDown"));
        else if (reason == QSystemTrayIcon::Trigger)
            emitEvent(QStringLiteral("onTrayIconMouseDown"));
    });
    return m_icon;
}
