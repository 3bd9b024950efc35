/*
 * Answers channel calls from a table of functions that the subclasses here fill in their
 * constructors, and sends events the other way through the messenger. registerWith() supplies that
 * messenger, so no event leaves before it has run.
 */
#include "HostPlugin.h"

#include "PluginRegistrar.h"

#include <algorithm>

using kolvane::channels::ChannelReply;
using kolvane::channels::MethodCall;

HostPlugin::HostPlugin(const kolvane::channels::PluginId& id, QObject* parent)
    : QObject(parent), m_key(QString::fromLatin1(id.key)), m_channel(QString::fromLatin1(id.channel))
{
    setObjectName(m_key);
}

QStringList HostPlugin::methods() const
{
    // QHash has no stable order; sorting gives the same list on each run.
    QStringList names = m_methods.keys();
    std::sort(names.begin(), names.end());
    return names;
}

void HostPlugin::registerWith(PluginRegistrar& registrar)
{
    m_messenger = registrar.messenger();
    registrar.addChannel(m_channel, this);
}

void HostPlugin::handle(const MethodCall& call, ReplyHandler reply)
{
    const auto it = m_methods.constFind(call.method);
    if (it == m_methods.constEnd()) {
        // An unknown name is still answered, so the caller is not left waiting.
        reply(ChannelReply::failure(QStringLiteral("%1 has no method \"%2\"").arg(m_key, call.method)));
        return;
    }
    it.value()(call.arguments, std::move(reply));
}

// Adding a name twice replaces the earlier function.
void HostPlugin::addMethod(const QString& name, Method method) { m_methods.insert(name, std::move(method)); }

void HostPlugin::addSyncMethod(const QString& name, SyncMethod method)
{
    // Wrapped so that both kinds share one table; the reply is given before handle() returns.
    m_methods.insert(name, [method = std::move(method)](const QVariantList& arguments, ReplyHandler reply) {
        reply(method(arguments));
    });
}

void HostPlugin::emitEvent(const QString& name, const QVariantList& arguments)
{
    if (!m_messenger)
        return;
    const QString events = m_channel + QStringLiteral("/events");
    if (!m_messenger->handler(events))
        return;
    // The registry delivers later and looks the handler up again then. If the listener has gone by
    // that time, the failure reply ends in this empty function.
    m_messenger->send(events, MethodCall{name, arguments}, [](const ChannelReply&) {});
}

ChannelReply HostPlugin::missingArguments(const QString& method, int expected)
{
    return ChannelReply::failure(QStringLiteral("%1 needs %2 argument(s)").arg(method).arg(expected));
}
