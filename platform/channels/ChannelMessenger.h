#pragma once

// The only thing the host and the App library share: named channels on which a
// call is a method name with arguments, answered later on the event loop.
// Header-only on purpose: the host and the library are built separately and
// neither links the other, so the contract is a pure interface.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kolvane::channels {

struct MethodCall {
    QString method;
    QVariantList arguments;
};

struct ChannelReply {
    bool ok = false;
    QVariant value;
    QString error;

    static ChannelReply success(const QVariant& v = {}) { return {true, v, {}}; }
    static ChannelReply failure(const QString& message) { return {false, {}, message}; }
};

using ReplyHandler = std::function<void(const ChannelReply&)>;

// What answers on one channel. The handler may reply at once or later, but it
// must reply exactly once.
class ChannelHandler {
public:
    virtual ~ChannelHandler() = default;
    virtual void handle(const MethodCall& call, ReplyHandler reply) = 0;
};

class ChannelMessenger {
public:
    virtual ~ChannelMessenger() = default;

    // Delivers the call to the channel's handler on a later turn of the event
    // loop; `reply` therefore never runs before send() has returned. An unknown
    // channel is answered with an error, never silently dropped.
    virtual void send(const QString& channel, const MethodCall& call, ReplyHandler reply) = 0;

    // Puts a handler on a channel, replacing the one there (tests put scripted
    // plug-ins in place this way). The messenger does not own the handler.
    virtual void setHandler(const QString& channel, ChannelHandler* handler) = 0;
    virtual ChannelHandler* handler(const QString& channel) const = 0;
};

} // namespace kolvane::channels
