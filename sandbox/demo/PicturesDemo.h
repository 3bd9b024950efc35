#pragma once

#include "DriveDemo.h"
#include "OrderPicturesEndpoint.h"

#include <QByteArray>
#include <QList>

class DriveDouble;
class PlatformDouble;

// The demo world's order pictures as the platform knows them: each seeded
// order folder's seller access, one refined picture shown publicly and one
// as the life photo, a refining quota with added pictures and a re-refine
// limit. Call after the drive has been seeded.
class PicturesDemo {
public:
    static std::shared_ptr<OrderPicturesEndpoint::Book> install(PlatformDouble& platform, DriveDouble& drive,
        const QByteArray& configKey, const QList<DriveDemo::OrderFolder>& folders);
};
