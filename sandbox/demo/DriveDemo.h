#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class DriveDouble;

// The demo world's drive: each seller's order folders under "/apps/Ostrela/"
// with real small JPEG pictures drawn here, in a few sizes, some with a
// compressed copy and some without, spread over the picture folders.
class DriveDemo {
public:
    struct OrderFolder {
        qint64 orderId = 0;
        qint64 sellerId = 0;
        QString buyerName;
    };

    // A few orders of the demo account 10001 as seller, for a run without
    // other demo orders.
    static QList<OrderFolder> sampleFolders();
    // Seeds the sellers' drives (their accounts are made as needed) and returns
    // how many pictures were put.
    static int install(DriveDouble& drive, const QList<OrderFolder>& folders = sampleFolders());

    // One drawn picture of the given size, JPEG-encoded.
    static QByteArray picture(int seed, QSize size, int quality = 85);
};
