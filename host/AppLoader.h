#pragma once

#include "platform/channels/ChannelMessenger.h"

#include <QString>

// Finds libApp.so beside the program and loads it.
class AppLoader {
public:
    static constexpr const char* EntryName = "kolvane_app_main";
    using Entry = int (*)(kolvane::channels::ChannelMessenger*);
    // The program's status when the library is missing, cannot be loaded or
    // has no entry.
    static constexpr int LoadFailedStatus = 1;

    static QString libraryPath();
    // The library's entry; none, with `error` set, when it cannot be had.
    static Entry load(QString* error);
};
