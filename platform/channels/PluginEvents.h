#pragma once

#include "app_export.h"
#include "platform/channels/ChannelMessenger.h"
#include "platform/channels/PluginKeys.h"

#include <functional>

namespace kolvane::channels {

// The library's listener for what a plug-in reports on its own initiative
// (tray clicks, dropped files …), on the plug-in's "<channel>/events" channel.
class APP_EXPORT PluginEvents : public ChannelHandler {
public:
    using Listener = std::function<void(const QString& event, const QVariantList& arguments)>;

    explicit PluginEvents(const PluginId& id, Listener listener);
    ~PluginEvents() override;

    PluginEvents(const PluginEvents&) = delete;
    PluginEvents& operator=(const PluginEvents&) = delete;

    void handle(const MethodCall& call, ReplyHandler reply) override;

private:
    QString m_channel;
    Listener m_listener;
};

} // namespace kolvane::channels
