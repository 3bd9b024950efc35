/*
 * Answers whatever method is called with a failure naming the plug-in key and the method.
 */
#include "UnsupportedPlugin.h"

UnsupportedPlugin::UnsupportedPlugin(const kolvane::channels::PluginId& id, QObject* parent) : HostPlugin(id, parent) {}

void UnsupportedPlugin::handle(const kolvane::channels::MethodCall& call, ReplyHandler reply)
{
    reply(ChannelReply::failure(message(key(), call.method)));
}

QString UnsupportedPlugin::message(const QString& key, const QString& method)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the key stays as it
    // is.
    return QStringLiteral("%1.%2: unsupported on this platform").arg(key, method);
}
