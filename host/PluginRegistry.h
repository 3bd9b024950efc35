#pragma once

#include "HostPlugin.h"
#include "PluginRegistrar.h"
#include "platform/channels/ChannelMessenger.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

// Owns the plug-ins and routes channel calls between them and the library.
class PluginRegistry : public QObject, public kolvane::channels::ChannelMessenger {
    Q_OBJECT
public:
    explicit PluginRegistry(QObject* parent = nullptr);
    ~PluginRegistry() override;

    // Takes the plug-in and lets it register under its own key.
    HostPlugin* add(std::unique_ptr<HostPlugin> plugin);
    PluginRegistrar registrarFor(const QString& key);

    QStringList registeredKeys() const { return m_keys; }
    HostPlugin* plugin(const QString& key) const;

    void send(const QString& channel, const kolvane::channels::MethodCall& call,
              kolvane::channels::ReplyHandler reply) override;
    void setHandler(const QString& channel, kolvane::channels::ChannelHandler* handler) override;
    kolvane::channels::ChannelHandler* handler(const QString& channel) const override;

private:
    QStringList m_keys;
    std::vector<std::unique_ptr<HostPlugin>> m_plugins;
    QHash<QString, kolvane::channels::ChannelHandler*> m_handlers;
};
