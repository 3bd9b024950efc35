#pragma once

#include "platform/channels/ChannelMessenger.h"
#include "platform/channels/PluginKeys.h"

#include <QHash>
#include <QObject>

#include <functional>

class PluginRegistrar;

// A native plug-in: answers the calls of its channel from a table of methods.
class HostPlugin : public QObject, public kolvane::channels::ChannelHandler {
    Q_OBJECT
public:
    using ChannelReply = kolvane::channels::ChannelReply;
    using ReplyHandler = kolvane::channels::ReplyHandler;

    explicit HostPlugin(const kolvane::channels::PluginId& id, QObject* parent = nullptr);

    QString key() const { return m_key; }
    QString channel() const { return m_channel; }
    QStringList methods() const;

    virtual void registerWith(PluginRegistrar& registrar);
    void handle(const kolvane::channels::MethodCall& call, ReplyHandler reply) override;

protected:
    using Method = std::function<void(const QVariantList& arguments, ReplyHandler reply)>;
    using SyncMethod = std::function<ChannelReply(const QVariantList& arguments)>;

    void addMethod(const QString& name, Method method);
    void addSyncMethod(const QString& name, SyncMethod method);

    // Sends an event to the library on this plug-in's event channel
    // (the channel name + "/events"); dropped when nobody listens.
    void emitEvent(const QString& name, const QVariantList& arguments = {});

    static ChannelReply missingArguments(const QString& method, int expected);

private:
    QString m_key;
    QString m_channel;
    QHash<QString, Method> m_methods;
    kolvane::channels::ChannelMessenger* m_messenger = nullptr;
};
