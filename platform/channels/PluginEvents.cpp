/*
 * Keeps one object registered as the handler of a plug-in's events channel for as long as it
 * lives, and passes each incoming call on to the listener.
 */
#include "platform/channels/PluginEvents.h"

#include "platform/channels/PluginChannel.h"

namespace kolvane::channels {

PluginEvents::PluginEvents(const PluginId& id, Listener listener)
    : m_channel(channelOf(id) + QStringLiteral("/events")), m_listener(std::move(listener))
{
    if (ChannelMessenger* messenger = PluginChannel::messenger())
        messenger->setHandler(m_channel, this);
}

PluginEvents::~PluginEvents()
{
    ChannelMessenger* messenger = PluginChannel::messenger();
    // Another object may have taken the channel over since; clearing it regardless would cut off
    // that newer handler.
    if (messenger && messenger->handler(m_channel) == this)
        messenger->setHandler(m_channel, nullptr);
}

void PluginEvents::handle(const MethodCall& call, ReplyHandler reply)
{
    if (m_listener)
        m_listener(call.method, call.arguments);
    // The reply is sent with or without a listener, so a caller waiting for it gets its answer.
    reply(ChannelReply::success());
}

} // namespace kolvane::channels
