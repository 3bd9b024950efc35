#pragma once

#include "platform/channels/ChannelMessenger.h"

#include <QString>

class PluginRegistry;

// Handed to one plug-in while it registers: the channels it adds are recorded
// under its key.
class PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry& registry, QString key);

    const QString& key() const { return m_key; }
    void addChannel(const QString& channel, kolvane::channels::ChannelHandler* handler);
    kolvane::channels::ChannelMessenger* messenger() const;

private:
    PluginRegistry& m_registry;
    QString m_key;
};
