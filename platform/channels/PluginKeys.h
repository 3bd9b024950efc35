/*
 * Ties the two strings of each native plug-in together at compile time and lists the pairs in one
 * fixed order. channelOf turns the channel half into a QString, to which PluginEvents adds
 * "/events": events of AudioSession arrive on "kolvane/audio_session/events".
 */
#pragma once

// Registration keys and channel names of the host's native plug-ins. The key is
// the plug-in's class name; the channel is what the library calls.

#include <QString>

#include <array>

namespace kolvane::channels {

// Holds two bare pointers and owns nothing, so the strings must outlive it, as string literals do.
struct PluginId {
    const char* key;
    const char* channel;
};

namespace plugin {
// Each constant also stands once in RegistrationOrder, whose size is written out. A new plug-in
// needs its constant, its entry and the size raised from 21 to 22; with the size raised and the
// entry forgotten, the last element would hold two null pointers.
inline constexpr PluginId AudioSession{"AudioSessionPlugin", "kolvane/audio_session"};
inline constexpr PluginId WindowFrame{"WindowFramePlugin", "kolvane/window_frame"};
inline constexpr PluginId Connectivity{"ConnectivityPlugin", "kolvane/connectivity"};
inline constexpr PluginId FileDrop{"FileDropPlugin", "kolvane/file_drop"};
inline constexpr PluginId DeviceInfo{"DeviceInfoPlugin", "kolvane/device_info"};
inline constexpr PluginId VideoThumbnail{"VideoThumbnailPlugin", "kolvane/video_thumbnail"};
inline constexpr PluginId FileDialog{"FileDialogPlugin", "kolvane/file_dialog"};
inline constexpr PluginId ClipboardImage{"ClipboardImagePlugin", "kolvane/clipboard_image"};
inline constexpr PluginId AudioPlayback{"AudioPlaybackPlugin", "kolvane/audio_playback"};
inline constexpr PluginId WindowEffects{"WindowEffectsPlugin", "kolvane/window_effects"};
inline constexpr PluginId PackageInfo{"PackageInfoPlugin", "kolvane/package_info"};
inline constexpr PluginId Pasteboard{"PasteboardPlugin", "kolvane/pasteboard"};
inline constexpr PluginId StandardFolders{"StandardFoldersPlugin", "kolvane/standard_folders"};
inline constexpr PluginId PhotoLibrary{"PhotoLibraryPlugin", "kolvane/photo_library"};
inline constexpr PluginId Preferences{"PreferencesPlugin", "kolvane/preferences"};
// The channel is not the constant's name in lower case here, so channel names cannot be derived
// from the constants.
inline constexpr PluginId SqliteDatabase{"SqliteDatabasePlugin", "kolvane/sqlite"};
inline constexpr PluginId SystemTray{"SystemTrayPlugin", "kolvane/system_tray"};
inline constexpr PluginId ChatSdk{"ChatSdkPlugin", "kolvane/chat_sdk"};
inline constexpr PluginId UrlOpener{"UrlOpenerPlugin", "kolvane/url_opener"};
inline constexpr PluginId VideoPlayback{"VideoPlaybackPlugin", "kolvane/video_playback"};
inline constexpr PluginId ScreenWake{"ScreenWakePlugin", "kolvane/screen_wake"};
} // namespace plugin

// The order in which the host registers them.
inline constexpr std::array<PluginId, 21> RegistrationOrder{
    plugin::AudioSession,  plugin::WindowFrame,   plugin::Connectivity,    plugin::FileDrop,
    plugin::DeviceInfo,    plugin::VideoThumbnail, plugin::FileDialog,     plugin::ClipboardImage,
    plugin::AudioPlayback, plugin::WindowEffects, plugin::PackageInfo,     plugin::Pasteboard,
    plugin::StandardFolders, plugin::PhotoLibrary, plugin::Preferences,    plugin::SqliteDatabase,
    plugin::SystemTray,    plugin::ChatSdk,       plugin::UrlOpener,       plugin::VideoPlayback,
    plugin::ScreenWake,
};

// Latin-1 turns each byte into one character, so a channel name must not contain UTF-8 sequences.
inline QString channelOf(const PluginId& id) { return QString::fromLatin1(id.channel); }

} // namespace kolvane::channels
