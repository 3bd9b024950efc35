#pragma once

#include "platform/channels/ChannelMessenger.h"

#include <QHash>
#include <QList>

#include <functional>

// A plug-in whose answers a test writes; it records every call it gets.
class ScriptedPlugin : public kolvane::channels::ChannelHandler {
public:
    using Answer = std::function<kolvane::channels::ChannelReply(const QVariantList&)>;

    void on(const QString& method, Answer answer) { m_answers.insert(method, std::move(answer)); }
    void handle(const kolvane::channels::MethodCall& call, kolvane::channels::ReplyHandler reply) override;

    QList<kolvane::channels::MethodCall> calls;
    QStringList methodsCalled() const;

private:
    QHash<QString, Answer> m_answers;
};
