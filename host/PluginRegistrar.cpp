/*
 * Passes a plug-in's channels on to the registry, which also serves as its messenger.
 */
#include "PluginRegistrar.h"

#include "PluginRegistry.h"

// Holds a reference, so the registry must outlive it.
PluginRegistrar::PluginRegistrar(PluginRegistry& registry, QString key) : m_registry(registry), m_key(std::move(key)) {}

void PluginRegistrar::addChannel(const QString& channel, kolvane::channels::ChannelHandler* handler)
{
    m_registry.setHandler(channel, handler);
}

kolvane::channels::ChannelMessenger* PluginRegistrar::messenger() const { return &m_registry; }
