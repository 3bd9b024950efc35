#include "TestPluginHost.h"

#include "GeneratedPluginRegistrant.h"
#include "TestTasks.h"
#include "Waits.h"
#include "platform/channels/PluginChannel.h"
#include "services/core/CredentialStore.h"
#include "services/core/Storage.h"

TestPluginHost::TestPluginHost()
    : m_window(std::make_unique<MainWindow>())
    , m_registry(std::make_unique<PluginRegistry>())
{
    registerGeneratedPlugins(*m_registry, m_window.get());
    kolvane::channels::PluginChannel::setMessenger(m_registry.get());
}

TestPluginHost::~TestPluginHost()
{
    if (kolvane::channels::PluginChannel::messenger() == m_registry.get())
        kolvane::channels::PluginChannel::setMessenger(nullptr);
}

void TestPluginHost::replace(const kolvane::channels::PluginId& id, kolvane::channels::ChannelHandler* handler)
{
    m_registry->setHandler(kolvane::channels::channelOf(id), handler);
}

std::unique_ptr<TestPluginHost> TestPluginHost::withStorage(
    kolvane::channels::ChannelHandler* preferences, const QString& credentialService)
{
    auto host = std::make_unique<TestPluginHost>();
    host->replace(kolvane::channels::plugin::Preferences, preferences);
    // In a sanitizer build the keyring's answers come as slowly as the rest: one
    // late past the usual limit would make the store give the keyring up for the run.
    CredentialStore::timeout = std::chrono::milliseconds(waits::ms(5000));
    Storage::resetForTest(credentialService);
    runTask(Storage::init());
    return host;
}
