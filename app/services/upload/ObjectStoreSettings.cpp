/*
 * Builds the store's location afresh on each call, from the fixed bucket name and two settings
 * trimmed of surrounding blanks.
 */
#include "services/upload/ObjectStoreSettings.h"

#include "services/core/Settings.h"

ObjectStoreLocation ObjectStoreSettings::location()
{
    ObjectStoreLocation location;
    location.bucket = Bucket;
    location.endpoint = Settings::instance().value(Settings::OssEndpoint).trimmed();
    location.connect = Settings::instance().value(Settings::OssConnect).trimmed();
    return location;
}
