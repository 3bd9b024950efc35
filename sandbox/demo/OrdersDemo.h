#pragma once

#include "DriveDemo.h"
#include "OrdersEndpoint.h"

#include <QList>

class PlatformDouble;

// The demo world's orders: user 10001 as seller and as buyer (mostly with the
// second demo account, 10002), in every status group, phase, clean-up state
// and goods type, enough for several pages of the order list; with cover and
// avatar pictures drawn here and served by the double.
class OrdersDemo {
public:
    static constexpr qint64 DemoUser = 10001;
    static constexpr qint64 SecondUser = 10002;

    // The orders of the demo world, the same on every run.
    static QList<OrdersEndpoint::Order> orders();
    // The drive folders of a few of these orders whose pictures are managed
    // (goods type 1, in progress, past the shoot): two with 10001 as seller
    // and one as buyer, each on its seller's drive.
    static QList<DriveDemo::OrderFolder> driveFolders();
    static std::shared_ptr<OrdersEndpoint::Book> install(PlatformDouble& platform);
};
