/*
 * Looks up the answer by method name, runs it on the arguments and replies before `handle`
 * returns; a method without one gets a failure naming it.
 */
#include "ScriptedPlugin.h"

using kolvane::channels::ChannelReply;

void ScriptedPlugin::handle(const kolvane::channels::MethodCall& call, kolvane::channels::ReplyHandler reply)
{
    // Recorded before the lookup, so unanswered calls are listed too.
    calls.append(call);
    const auto it = m_answers.constFind(call.method);
    if (it == m_answers.constEnd()) {
        reply(ChannelReply::failure(QStringLiteral("scripted plug-in has no answer for %1").arg(call.method)));
        return;
    }
    reply(it.value()(call.arguments));
}

QStringList ScriptedPlugin::methodsCalled() const
{
    QStringList names;
    for (const auto& c : calls)
        names.append(c.method);
    return names;
}
