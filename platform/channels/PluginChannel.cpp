#include "platform/channels/PluginChannel.h"

#include <memory>

namespace kolvane::channels {

namespace {
ChannelMessenger*& currentMessenger()
{
    static ChannelMessenger* messenger = nullptr;
    return messenger;
}

// Suspends the awaiting coroutine until the plug-in answers. The messenger
// guarantees the answer comes on a later turn of the loop, so resuming from the
// reply callback never re-enters the caller.
struct ReplyAwaiter {
    ChannelMessenger* messenger;
    QString channel;
    QString method;
    QVariantList arguments;
    std::shared_ptr<ChannelReply> result = std::make_shared<ChannelReply>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto answered = std::make_shared<bool>(false);
        messenger->send(channel, MethodCall{method, arguments}, [result = result, handle, answered](const ChannelReply& reply) {
            if (*answered)
                return; // a second answer from a faulty plug-in must not resume twice
            *answered = true;
            *result = reply;
            handle.resume();
        });
    }
    ChannelReply await_resume() const { return *result; }
};
} // namespace

PluginChannel::PluginChannel(const PluginId& id) : m_channel(channelOf(id)) {}

PluginChannel::PluginChannel(QString channel) : m_channel(std::move(channel)) {}

void PluginChannel::setMessenger(ChannelMessenger* messenger) { currentMessenger() = messenger; }

ChannelMessenger* PluginChannel::messenger() { return currentMessenger(); }

void PluginChannel::invoke(const QString& method, const QVariantList& arguments, ReplyHandler reply) const
{
    ChannelMessenger* m = currentMessenger();
    if (!m) {
        reply(ChannelReply::failure(QStringLiteral("no plug-in host for channel %1").arg(m_channel)));
        return;
    }
    m->send(m_channel, MethodCall{method, arguments}, std::move(reply));
}

QCoro::Task<ChannelReply> PluginChannel::call(QString method, QVariantList arguments) const
{
    ChannelMessenger* m = currentMessenger();
    if (!m)
        co_return ChannelReply::failure(QStringLiteral("no plug-in host for channel %1").arg(m_channel));
    // A named awaiter: g++ 12 mishandles the lifetime of temporary awaiters
    // with non-trivial members inside co_await.
    ReplyAwaiter awaiter{m, m_channel, std::move(method), std::move(arguments)};
    ChannelReply reply = co_await awaiter;
    co_return reply;
}

} // namespace kolvane::channels
