/*
 * Answers preference calls from a map before `handle` returns: reads first, then the write failure
 * switch, then the writes by method name.
 */
#include "MemoryPreferences.h"

using kolvane::channels::ChannelReply;

void MemoryPreferences::handle(const kolvane::channels::MethodCall& call, kolvane::channels::ReplyHandler reply)
{
    // Recorded first, so calls that are made to fail are listed too.
    methodsCalled.append(call.method);
    if (call.method == QLatin1String("getAll")) {
        reply(failReads ? ChannelReply::failure(QStringLiteral("preferences unreadable")) : ChannelReply::success(values));
        return;
    }
    // Tested before the method name: with `failWrites` set, even an unknown method gets "disk
    // full".
    if (failWrites) {
        reply(ChannelReply::failure(QStringLiteral("disk full")));
        return;
    }
    if (call.method == QLatin1String("set")) {
        values.insert(call.arguments.value(0).toString(), call.arguments.value(1));
    } else if (call.method == QLatin1String("remove")) {
        values.remove(call.arguments.value(0).toString());
    } else if (call.method == QLatin1String("clear")) {
        values.clear();
    } else {
        reply(ChannelReply::failure(QStringLiteral("no method ") + call.method));
        return;
    }
    reply(ChannelReply::success());
}
