/*
 * Refuses to enable and reports the state as off, without keeping any state.
 */
#include "ScreenWakePlugin.h"

#include "UnsupportedPlugin.h"

ScreenWakePlugin::ScreenWakePlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::ScreenWake, parent)
{
    addSyncMethod(QStringLiteral("enable"), [this](const QVariantList&) {
        return ChannelReply::failure(UnsupportedPlugin::message(key(), QStringLiteral("enable")));
    });
    // Nothing can have been enabled, so this succeeds and callers may disable without asking
    // first.
    addSyncMethod(QStringLiteral("disable"), [](const QVariantList&) { return ChannelReply::success(); });
    addSyncMethod(QStringLiteral("isEnabled"), [](const QVariantList&) { return ChannelReply::success(false); });
}
