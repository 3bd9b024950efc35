#pragma once

#include "MainWindow.h"
#include "PluginRegistry.h"
#include "platform/channels/PluginKeys.h"

#include <QString>

#include <memory>

// The host's window and real plug-ins, in-process, wired to the library's
// channels; single plug-ins can be swapped for scripted ones.
class TestPluginHost {
public:
    TestPluginHost();
    ~TestPluginHost();

    MainWindow& window() { return *m_window; }
    PluginRegistry& registry() { return *m_registry; }
    void replace(const kolvane::channels::PluginId& id, kolvane::channels::ChannelHandler* handler);

    // A host whose preferences are `preferences`, with the app's storage
    // opened afresh on them and on the credential store under `credentialService`.
    static std::unique_ptr<TestPluginHost> withStorage(
        kolvane::channels::ChannelHandler* preferences, const QString& credentialService);

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PluginRegistry> m_registry;
};
