#pragma once

#include "app_export.h"

#include <QString>

// Files the client makes for a moment (compressed copies, downloads, watermark
// pictures) go into one folder of the run that only this user can open, each
// call in a sub-folder of its own, so that two calls never share a name and
// no other account can read or replace them.
class APP_EXPORT PrivateTemp {
public:
    // The run's folder in the system's temporary folder (mode 0700), made at
    // first use; empty when it cannot be made.
    static QString folder();
    // A new empty folder inside it, unique to this call; empty on failure.
    static QString uniqueFolder();

    static void resetForTest();
};
