#pragma once

#include "app_export.h"

#include <QString>

// Files fetched from outside land in a folder of the system's temporary
// folder that only this user can enter (mode 0700), in a new sub-folder per
// call, so that two downloads of one name never meet and nobody else reads them.
class APP_EXPORT PrivateTempFolder {
public:
    // The new sub-folder's path, or empty when it cannot be made.
    static QString makeUnique();
    // The private folder itself (made when missing), or empty.
    static QString root();
};
