#pragma once

#include "platform/channels/ChannelMessenger.h"

#include <QString>

// Finds libApp.so beside the program, loads it and calls its entry.
class AppLoader {
public:
    static constexpr const char* EntryName = "kolvane_app_main";
    using Entry = int (*)(kolvane::channels::ChannelMessenger*);

    static QString libraryPath();
    // 0 when the library runs; otherwise a non-zero status with `error` set.
    static int start(kolvane::channels::ChannelMessenger& messenger, QString* error);
};
