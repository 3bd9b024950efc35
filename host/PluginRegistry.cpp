#include "PluginRegistry.h"

#include <QTimer>

using kolvane::channels::ChannelHandler;
using kolvane::channels::ChannelReply;
using kolvane::channels::MethodCall;
using kolvane::channels::ReplyHandler;

PluginRegistry::PluginRegistry(QObject* parent) : QObject(parent) {}

PluginRegistry::~PluginRegistry()
{
    // Calls still queued must not reach plug-ins that are going away.
    m_handlers.clear();
}

HostPlugin* PluginRegistry::add(std::unique_ptr<HostPlugin> plugin)
{
    HostPlugin* raw = plugin.get();
    PluginRegistrar registrar = registrarFor(raw->key());
    raw->registerWith(registrar);
    m_plugins.push_back(std::move(plugin));
    return raw;
}

PluginRegistrar PluginRegistry::registrarFor(const QString& key)
{
    if (!m_keys.contains(key))
        m_keys.append(key);
    return PluginRegistrar(*this, key);
}

HostPlugin* PluginRegistry::plugin(const QString& key) const
{
    for (const auto& p : m_plugins) {
        if (p->key() == key)
            return p.get();
    }
    return nullptr;
}

void PluginRegistry::send(const QString& channel, const MethodCall& call, ReplyHandler reply)
{
    // Always a later turn of the loop, so no caller sees its answer before the
    // call has returned. The handler is looked up then, not now: a test may
    // have put a scripted one in place meanwhile.
    QTimer::singleShot(0, this, [this, channel, call, reply = std::move(reply)]() mutable {
        ChannelHandler* target = m_handlers.value(channel);
        if (!target) {
            reply(ChannelReply::failure(QStringLiteral("no plug-in answers on channel %1").arg(channel)));
            return;
        }
        target->handle(call, std::move(reply));
    });
}

void PluginRegistry::setHandler(const QString& channel, ChannelHandler* handler)
{
    if (handler)
        m_handlers.insert(channel, handler);
    else
        m_handlers.remove(channel);
}

ChannelHandler* PluginRegistry::handler(const QString& channel) const { return m_handlers.value(channel); }
