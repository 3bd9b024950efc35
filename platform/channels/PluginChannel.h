#pragma once

#include "app_export.h"
#include "platform/channels/ChannelMessenger.h"
#include "platform/channels/PluginKeys.h"

#include <QCoroTask>

#include <coroutine>

namespace kolvane::channels {

// The library's end of one plug-in channel. The messenger is the host's; it is
// handed to the library once, at its entry.
class APP_EXPORT PluginChannel {
public:
    explicit PluginChannel(const PluginId& id);
    explicit PluginChannel(QString channel);

    static void setMessenger(ChannelMessenger* messenger);
    static ChannelMessenger* messenger();

    void invoke(const QString& method, const QVariantList& arguments, ReplyHandler reply) const;
    QCoro::Task<ChannelReply> call(QString method, QVariantList arguments = {}) const;

    const QString& name() const { return m_channel; }

private:
    QString m_channel;
};

} // namespace kolvane::channels
