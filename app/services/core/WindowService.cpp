/*
 * Turns window requests into named calls on the host's window-frame plug-in and awaits each
 * answer. Requests that only succeed or fail share one helper, which reduces the reply to a bool
 * and logs a refusal; the size query reads the reply itself because it needs the value. No state
 * is kept between calls, so order matters only in the combined resize.
 */
#include "services/core/WindowService.h"

#include "platform/channels/PluginChannel.h"

#include <QDebug>
#include <QWidget>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

namespace {
QCoro::Task<bool> callFrame(QString method, QVariantList arguments = {})
{
    const ChannelReply reply = co_await PluginChannel(kolvane::channels::plugin::WindowFrame).call(method, arguments);
    if (!reply.ok)
        qWarning().noquote() << "window" << method << "failed:" << reply.error;
    co_return reply.ok;
}
} // namespace

QCoro::Task<bool> WindowService::setContent(QWidget* root)
{
    return callFrame(QStringLiteral("setContent"), {QVariant::fromValue<QObject*>(root)});
}

QCoro::Task<bool> WindowService::setSize(QSize size)
{
    return callFrame(QStringLiteral("setSize"), {size.width(), size.height()});
}

QCoro::Task<bool> WindowService::setMinimumSize(QSize size)
{
    return callFrame(QStringLiteral("setMinimumSize"), {size.width(), size.height()});
}

QCoro::Task<bool> WindowService::center() { return callFrame(QStringLiteral("center")); }

QCoro::Task<bool> WindowService::setTitle(QString title) { return callFrame(QStringLiteral("setTitle"), {title}); }

QCoro::Task<bool> WindowService::show() { return callFrame(QStringLiteral("show")); }

QCoro::Task<bool> WindowService::startDragging() { return callFrame(QStringLiteral("startDragging")); }

QCoro::Task<QSize> WindowService::size()
{
    const ChannelReply reply
        = co_await PluginChannel(kolvane::channels::plugin::WindowFrame).call(QStringLiteral("getSize"));
    // A failed call gives a default QSize, -1 by -1, so the caller can test isValid(); no warning
    // is logged here.
    co_return reply.ok ? reply.value.toSize() : QSize();
}

QCoro::Task<bool> WindowService::resizeFixedMinimum(QSize size)
{
    // The minimum first: shrinking below an old, larger minimum would be refused.
    const bool minimumSet = co_await setMinimumSize(size);
    const bool sizeSet = co_await setSize(size);
    const bool centred = co_await center();
    // All three steps run even when an earlier one was refused, because the results are combined
    // only here.
    co_return minimumSet && sizeSet && centred;
}
