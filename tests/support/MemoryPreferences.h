#pragma once

#include "platform/channels/ChannelMessenger.h"

#include <QStringList>
#include <QVariantMap>

// The preferences plug-in held in memory: what was written can be read back
// and inspected, and a test can make every write fail.
class MemoryPreferences : public kolvane::channels::ChannelHandler {
public:
    void handle(const kolvane::channels::MethodCall& call, kolvane::channels::ReplyHandler reply) override;

    QVariantMap values;
    bool failWrites = false;
    bool failReads = false;
    QStringList methodsCalled;
};
