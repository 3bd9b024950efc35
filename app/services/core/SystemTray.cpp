/*
 * Sets up the tray icon and menu through the host's tray plugin and turns the plugin's events into
 * actions. `initSystemTray` asks whether a tray exists, sends the icon, then the menu, and
 * installs the listener last. From then on icon events go to `handleEvent` and menu clicks to
 * `handleMenuItem`. One table of entries feeds the menu sent to the host, the list of labels and
 * the handling of clicks, so the three agree.
 */
#include "services/core/SystemTray.h"

#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"
#include "services/core/WindowService.h"

#include <QDebug>

#include <memory>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using kolvane::channels::PluginEvents;
namespace plugin = kolvane::channels::plugin;

namespace {
// Both pointers must be non-null: the code tells a separator by reading the first character of the
// label.
struct MenuEntry {
    const char* key;
    const char* label; // empty: separator
};

// The order here is the order shown. The key travels to the host and comes back on a click, so
// renaming one means changing `handleMenuItem` as well.
constexpr MenuEntry Menu[] = {
    {"show_window", "打开主面板"}, {"open_web", "打开网页版"}, {"", ""},
    {"settings", "设置"},          {"check_update", "检测更新"}, {"", ""},
    {"about", "关于"},             {"help", "帮助中心"},         {"", ""},
    {"exit_app", "退出网盘"},
};

// Owns the listener. It is empty until the set-up gets that far, and again after `resetForTest`.
std::unique_ptr<PluginEvents>& trayEvents()
{
    static std::unique_ptr<PluginEvents> events;
    return events;
}

QVariantList menuEntries()
{
    QVariantList entries;
    for (const MenuEntry& e : Menu) {
        if (*e.label)
            entries.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(e.key)},
                                       {QStringLiteral("label"), QString::fromUtf8(e.label)}});
        else
            entries.append(QVariantMap{{QStringLiteral("separator"), true}});
    }
    return entries;
}

void trayConsole(const QString& line) { qInfo().noquote() << line; }

void reportNoTray() { trayConsole(QStringLiteral("系统托盘不可用: this desktop offers no system tray; running without one")); }

void reportTrayFailure(const QString& error) { trayConsole(QStringLiteral("系统托盘设置失败: ") + error); }
} // namespace

static void listenToTray()
{
    // The host's names for the two mouse buttons become "click" and "right-click"; other events
    // pass under their own name. A menu click without an argument gives an empty key. Assigning a
    // new listener destroys an earlier one.
    trayEvents() = std::make_unique<PluginEvents>(plugin::SystemTray, [](const QString& event, const QVariantList& a) {
        if (event == QStringLiteral("onTrayIconMouseDown"))
            SystemTray::handleEvent(QStringLiteral("click"));
        else if (event == QStringLiteral("onTrayIconRightMouseDown"))
            SystemTray::handleEvent(QStringLiteral("right-click"));
        else if (event == QStringLiteral("onMenuItemClick"))
            SystemTray::handleMenuItem(a.value(0).toString());
        else
            SystemTray::handleEvent(event);
    });
}

QStringList SystemTray::menuLabels()
{
    QStringList labels;
    for (const MenuEntry& e : Menu)
        labels.append(*e.label ? QString::fromUtf8(e.label) : QStringLiteral("-"));
    return labels;
}

QCoro::Task<void> SystemTray::initSystemTray()
{
    const PluginChannel tray(plugin::SystemTray);
    const ChannelReply available = co_await tray.call(QStringLiteral("isAvailable"));
    if (!available.ok || !available.value.toBool()) {
        reportNoTray();
        co_return;
    }

    // Arguments are appended, not braced: g++ 12 miscompiles initializer
    // lists inside coroutines.
    QVariantList iconArguments;
    iconArguments.append(IconPath);
    const ChannelReply icon = co_await tray.call(QStringLiteral("setIcon"), iconArguments);
    // Without an icon there is nothing to hang a menu on, so the set-up ends here and no listener
    // is installed.
    if (!icon.ok) {
        reportTrayFailure(icon.error);
        co_return;
    }
    QVariantList menuArguments;
    // Wrapped in a QVariant so that the list goes in as a single argument. Appending the bare list
    // would join the two lists and send ten arguments, one per entry.
    menuArguments.append(QVariant(menuEntries()));
    const ChannelReply menu = co_await tray.call(QStringLiteral("setMenu"), menuArguments);
    if (!menu.ok)
        reportTrayFailure(menu.error);

    // Also reached when the menu was refused: the icon is there by then, and a right click can
    // still bring up the window.
    listenToTray();
}

void SystemTray::handleEvent(const QString& eventName)
{
    // Every event is printed, including those that lead to no action below.
    trayConsole(QStringLiteral("eventName: ") + eventName);
    if (eventName == QStringLiteral("click"))
        PluginChannel(plugin::SystemTray).invoke(QStringLiteral("popUpContextMenu"), {}, [](const ChannelReply&) {});
    else if (eventName == QStringLiteral("right-click"))
        WindowService::show();
}

void SystemTray::handleMenuItem(const QString& key)
{
    if (key == QStringLiteral("show_window")) {
        WindowService::show();
        return;
    }
    if (key == QStringLiteral("exit_app")) {
        // The host ends the run when its last window closes.
        PluginChannel(plugin::WindowFrame).invoke(QStringLiteral("close"), {}, [](const ChannelReply&) {});
        return;
    }
    // Separators have an empty key, so an empty key from the host matches them; the test of the
    // label keeps that from printing blank lines.
    for (const MenuEntry& e : Menu) {
        if (key == QLatin1String(e.key) && *e.label)
            trayConsole(QString::fromUtf8(e.label));
    }
}

void SystemTray::resetForTest() { trayEvents().reset(); }
