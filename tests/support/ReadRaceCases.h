#pragma once

#include "SandboxServer.h"
#include "platform/network/SingleSend.h"

#include <QTest>

#include <functional>
#include <memory>

// A read on a kept connection that waits long for its first byte, raced by
// its copy on a new connection, as every client of the platform and of the
// drive meets it.
namespace readRace {
// How long the server takes to answer the first and the copy, which one's
// answer the caller gets (1 or 2), and how many new connections the read
// after it opens.
inline void addRows()
{
    QTest::addColumn<int>("firstMs"); // -1: never answered
    QTest::addColumn<int>("copyMs");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("connectionsAfter");
    const int slow = SingleSend::FirstByteMs + 1000;
    QTest::newRow("slow server, live connection") << slow << slow << 1 << 0;
    QTest::newRow("dead connection") << -1 << 0 << 2 << 1;
}

// Answers the n-th copy of a request (from 1) with `answer(n)`: the first
// after `firstMs` (never when negative), the others after `copyMs`.
inline SandboxServer::Handler handler(int firstMs, int copyMs, std::function<SandboxResponse(int)> answer)
{
    auto asked = std::make_shared<int>(0);
    return [asked, firstMs, copyMs, answer](const RecordedRequest&) {
        const int copy = ++*asked;
        const int delay = copy == 1 ? firstMs : copyMs;
        if (delay < 0)
            return SandboxResponse::silent();
        SandboxResponse r = answer(copy);
        r.delayMs = delay;
        return r;
    };
}
} // namespace readRace
