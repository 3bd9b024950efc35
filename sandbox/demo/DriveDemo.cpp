/*
 * Fills the drive double with one folder tree per order and puts drawn JPEGs into it, full-size
 * ones under one branch and smaller copies under the other. install gets a token for the seller,
 * makes all the folders and then uploads the files. One seed runs through all orders and decides
 * each picture's look, name, size and time, so the same list of orders gives the same names and
 * times again.
 */
#include "DriveDemo.h"

#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Ends in a slash because the order's folder name is appended directly, as in
// /apps/Ostrela/20251201_周以安.
const QString AppFolder = QStringLiteral("/apps/Ostrela/");
// The order matters: install pairs these folders by position with its list of picture counts.
const QStringList PictureFolders { QStringLiteral("未处理原图"), QStringLiteral("已推荐原图"),
    QStringLiteral("顾客初选"), QStringLiteral("待精修"), QStringLiteral("已精修") };
const QList<QSize> Sizes { QSize(1600, 1067), QSize(1067, 1600), QSize(1200, 1200), QSize(2048, 1365) };
constexpr qint64 DriveFirstDay = 1764547200; // 2025-12-01 00:00 UTC
} // namespace

QList<DriveDemo::OrderFolder> DriveDemo::sampleFolders()
{
    return { { 20251201, 10001, QStringLiteral("周以安") }, { 20251203, 10001, QStringLiteral("陈可") },
        { 20251205, 10001, QStringLiteral("Lena Park") } };
}

// Seed and size alone decide the scene, with no random source. The width must be at least 12 and
// the height at least 4, or the hill loop below would not advance or would divide by zero.
QByteArray DriveDemo::picture(int seed, QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    const QColor sky = QColor::fromHsv((seed * 37) % 360, 80, 235);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, sky);
    g.setColorAt(1, sky.darker(170));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 190));
    // The sun stands at one of five places, from 0.2 to 0.8 of the width.
    p.drawEllipse(QPointF(w * (0.2 + (seed % 5) * 0.15), h * 0.22), w * 0.07, w * 0.07);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, h);
        for (int x = 0; x <= w; x += w / 12)
            hill.lineTo(x, h * (0.55 + layer * 0.12) + ((x * (seed + 3) + layer * 97) % (h / 4)) - h / 8.0);
        hill.lineTo(w, h);
        p.setBrush(QColor::fromHsv((seed * 37 + 110 + layer * 20) % 360, 120, 160 - layer * 40));
        p.drawPath(hill);
    }
    // A person standing in front, so that portraits look like portraits.
    p.setBrush(QColor::fromHsv((seed * 53) % 360, 150, 120));
    p.drawEllipse(QPointF(w * 0.6, h * 0.55), w * 0.05, w * 0.05);
    // The body starts at the lower edge of the head, one head radius below its centre.
    p.drawRoundedRect(QRectF(w * 0.53, h * 0.55 + w * 0.05, w * 0.14, h * 0.4), w * 0.03, w * 0.03);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

int DriveDemo::install(DriveDouble& drive, const QList<OrderFolder>& folders)
{
    int put = 0;
    // Not reset between orders, so file names do not repeat. An order uses 17 seeds: the first
    // starts at IMG_1000.jpg, the second at IMG_1017.jpg.
    int seed = 0;
    for (const OrderFolder& order : folders) {
        const QString token = DriveAuthEndpoint::ensureAccount(drive, order.sellerId);
        const QString orderFolder = AppFolder + QString::number(order.orderId) + QLatin1Char('_') + order.buyerName;
        for (const QString& copy : { QStringLiteral("原图"), QStringLiteral("压缩") }) {
            for (const QString& state : PictureFolders)
                drive.makeFolder(token, orderFolder + QLatin1Char('/') + copy + QLatin1Char('/') + state);
        }
        // Most pictures wait unprocessed; a few have moved on.
        const int counts[] = { 8, 3, 2, 2, 2 };
        // counts needs an entry for each picture folder, since both are read with the same index.
        for (int state = 0; state < PictureFolders.size(); ++state) {
            for (int i = 0; i < counts[state]; ++i, ++seed) {
                const QString name = QStringLiteral("IMG_%1.jpg").arg(1000 + seed);
                const QSize size = Sizes.at(seed % Sizes.size());
                // Pictures are one hour apart; seed 24 falls on midnight of the second day.
                const qint64 when = DriveFirstDay + seed * 3600;
                const QString tail = QLatin1Char('/') + PictureFolders.at(state) + QLatin1Char('/') + name;
                drive.putFile(token, orderFolder + QStringLiteral("/原图") + tail, picture(seed, size), when);
                ++put;
                // Every fifth picture lacks its compressed copy, as after an interrupted upload.
                if (seed % 5 == 4)
                    continue;
                // The copy has the same name, seed and time as the original, with its longer side
                // brought to 480: 1600 x 1067 becomes 480 x 320.
                drive.putFile(token, orderFolder + QStringLiteral("/压缩") + tail,
                    picture(seed, size.scaled(480, 480, Qt::KeepAspectRatio), 70), when);
                ++put;
            }
        }
    }
    // Counts originals and compressed copies alike. The three sample orders give 51 originals and
    // 41 copies, so 92.
    return put;
}
