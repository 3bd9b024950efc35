/*
 * Builds the plug-ins one by one and hands each to the registry, which takes ownership and has it
 * register before the next is built. The order of the lines is therefore the order of the
 * registry's keys and of its plug-in list.
 */
#include "GeneratedPluginRegistrant.h"

#include "AudioPlaybackPlugin.h"
#include "AudioSessionPlugin.h"
#include "ChatSdkPlugin.h"
#include "ClipboardImagePlugin.h"
#include "ConnectivityPlugin.h"
#include "DeviceInfoPlugin.h"
#include "FileDialogPlugin.h"
#include "FileDropPlugin.h"
#include "PackageInfoPlugin.h"
#include "PasteboardPlugin.h"
#include "PhotoLibraryPlugin.h"
#include "PluginRegistry.h"
#include "PreferencesPlugin.h"
#include "ScreenWakePlugin.h"
#include "SqliteDatabasePlugin.h"
#include "StandardFoldersPlugin.h"
#include "SystemTrayPlugin.h"
#include "UrlOpenerPlugin.h"
#include "VideoPlaybackPlugin.h"
#include "VideoThumbnailPlugin.h"
#include "WindowEffectsPlugin.h"
#include "WindowFramePlugin.h"

// Meant to run once per registry. A second run would add a second set: plugin() would go on
// finding the first instance of a key, while a channel set again would lead to the newer one.
void registerGeneratedPlugins(PluginRegistry& registry, MainWindow* window)
{
    // No parent is passed here or below: the registry's unique_ptr must be the sole owner, or a
    // QObject parent could delete the plug-in a second time.
    registry.add(std::make_unique<AudioSessionPlugin>());
    registry.add(std::make_unique<WindowFramePlugin>(window));
    registry.add(std::make_unique<ConnectivityPlugin>());
    registry.add(std::make_unique<FileDropPlugin>(window));
    registry.add(std::make_unique<DeviceInfoPlugin>());
    registry.add(std::make_unique<VideoThumbnailPlugin>());
    registry.add(std::make_unique<FileDialogPlugin>());
    registry.add(std::make_unique<ClipboardImagePlugin>());
    registry.add(std::make_unique<AudioPlaybackPlugin>());
    registry.add(std::make_unique<WindowEffectsPlugin>());
    registry.add(std::make_unique<PackageInfoPlugin>());
    registry.add(std::make_unique<PasteboardPlugin>());
    registry.add(std::make_unique<StandardFoldersPlugin>());
    registry.add(std::make_unique<PhotoLibraryPlugin>());
    registry.add(std::make_unique<PreferencesPlugin>());
    registry.add(std::make_unique<SqliteDatabasePlugin>());
    registry.add(std::make_unique<SystemTrayPlugin>());
    registry.add(std::make_unique<ChatSdkPlugin>());
    registry.add(std::make_unique<UrlOpenerPlugin>());
    registry.add(std::make_unique<VideoPlaybackPlugin>());
    registry.add(std::make_unique<ScreenWakePlugin>());
}
