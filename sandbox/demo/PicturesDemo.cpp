#include "PicturesDemo.h"

#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"

std::shared_ptr<OrderPicturesEndpoint::Book> PicturesDemo::install(PlatformDouble& platform, DriveDouble& drive,
    const QByteArray& configKey, const QList<DriveDemo::OrderFolder>& folders)
{
    std::shared_ptr<OrderPicturesEndpoint::Book> book = OrderPicturesEndpoint::install(platform, configKey);
    qint64 nextId = 1;
    for (const DriveDemo::OrderFolder& folder : folders) {
        OrderPicturesEndpoint::OrderPictures order;
        order.sellerDriveToken = DriveAuthEndpoint::ensureAccount(drive, folder.sellerId);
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
    }
    return book;
}
