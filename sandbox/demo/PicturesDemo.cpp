/*
 * Fills the book of order pictures in two passes: first a bare record with the seller's drive
 * token for every order of goods type 1, then a fuller record for the orders that have a seeded
 * drive folder. The refined pictures are read from the drive itself, so records name files that
 * are really there.
 */
#include "PicturesDemo.h"

#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "OrdersDemo.h"

#include <cstdio>

using Json = nlohmann::ordered_json;

std::shared_ptr<OrderPicturesEndpoint::Book> PicturesDemo::install(PlatformDouble& platform, DriveDouble& drive,
    const QByteArray& configKey, const QList<DriveDemo::OrderFolder>& folders)
{
    std::shared_ptr<OrderPicturesEndpoint::Book> book = OrderPicturesEndpoint::install(platform, configKey);
    // Every order whose pictures are managed opens; its folders are made on
    // first opening, so most start empty.
    for (const OrdersEndpoint::Order& order : OrdersDemo::orders()) {
        if (order.row["goods_type_id"] != 1)
            continue;
        OrderPicturesEndpoint::OrderPictures facts;
        facts.sellerDriveToken = DriveAuthEndpoint::ensureAccount(drive, order.row["seller_id"].get<qint64>());
        book->orders.insert(order.row["id"].get<qint64>(), facts);
    }
    // Counts on across the folders, so no two records share an id.
    qint64 nextId = 1;
    for (const DriveDemo::OrderFolder& folder : folders) {
        OrderPicturesEndpoint::OrderPictures order;
        order.sellerDriveToken = DriveAuthEndpoint::ensureAccount(drive, folder.sellerId);
        // This path has to match the seeded folder exactly, for example one starting with
        // 20251206_沙盒买家; otherwise the list of names is empty and the order gets no refined
        // records. The buyer's name is filled in last, so a percent sign in it is not taken for a
        // place marker.
        const QString refined
            = QStringLiteral("/apps/Ostrela/%1_%2/压缩/已精修").arg(folder.orderId).arg(folder.buyerName);
        const QStringList names = drive.children(order.sellerDriveToken, refined);
        // The platform names a public picture by its file and the life photo by its whole path.
        if (!names.isEmpty())
            order.refined.push_back(OrderPicturesEndpoint::refinedRecord(nextId++, names.first(), true, false));
        if (names.size() > 1)
            order.refined.push_back(
                OrderPicturesEndpoint::refinedRecord(nextId++, refined + QLatin1Char('/') + names.at(1), false, true));
        order.serviceLimit["add_service_num"] = "2.5";
        book->orders.insert(folder.orderId, order);
        QString theme;
        // Looks up the theme for the printed line only; it stays empty if no order has this id.
        for (const OrdersEndpoint::Order& o : OrdersDemo::orders()) {
            if (o.row["id"] == folder.orderId)
                theme = QString::fromStdString(o.row.value("theme", std::string()));
        }
        std::printf("kolvane-sandbox: pictures in every folder of order %lld \"%s\" (10001 as %s)\n",
            static_cast<long long>(folder.orderId), qPrintable(theme),
            folder.sellerId == OrdersDemo::DemoUser ? "seller" : "buyer");
    }
    return book;
}
