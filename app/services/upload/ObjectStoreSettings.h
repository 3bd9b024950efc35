#pragma once

#include "app_export.h"
#include "platform/objectstore/ObjectStoreLocation.h"

#include <QString>

// The platform's bucket: its name is fixed, its region host is the
// `oss_endpoint` setting and `oss_connect` optionally points its connections
// elsewhere (the loopback double).
class APP_EXPORT ObjectStoreSettings {
public:
    static inline const QString Bucket = QStringLiteral("kolvane-brenmo");

    static ObjectStoreLocation location();
};
