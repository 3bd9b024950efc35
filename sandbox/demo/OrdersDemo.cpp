/*
 * Builds a fixed set of 102 orders from the loop index and a few tables, so each call gives the
 * same rows, and serves the pictures those rows name. orders() is the common source:
 * driveFolders() picks a few of its orders, and install() hands the whole list to OrdersEndpoint.
 * A row refers to a picture by path only; coverPath() and avatarPath() build that path for the row
 * and for the GET handler alike, which keeps the two in step. The tables are read by remainders of
 * the index, so their lengths and the divisors in orders() must change together.
 */
#include "OrdersDemo.h"

#include "PlatformDouble.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using Json = nlohmann::ordered_json;

namespace {
constexpr int CoverCount = 12;
constexpr int AvatarCount = 8;
constexpr qint64 FirstDay = 1764547200; // 2025-12-01 00:00 UTC

const char* const People[] = { "林小满", "周以安", "陈可", "王知夏", "赵一鸣", "孙悦", "Lena Park", "欧阳青" };
const char* const Themes[] = { "西湖边的毕业照", "秋日森系写真", "城市夜景人像", "婚纱外景", "亲子家庭照", "汉服古风",
    "咖啡馆日常", "海边旅拍", "证件形象照", "情侣纪念日", "宠物与主人", "胶片风街拍" };
const char* const Places[] = { "杭州西湖断桥", "上海外滩", "苏州平江路", "杭州良渚文化村", "宁波东钱湖", "南京玄武湖" };
const char* const Types[] = { "人像写真", "活动跟拍", "模特约拍" };
// Buyer and seller guides of the phases 1 to 9.
const char* const BuyerGuides[] = { "待付款", "待卖家确认", "待拍摄", "拍摄中", "等待上传原图", "请挑选精修照片",
    "等待精修", "请确认精修照片", "已完成" };
// Both guide tables are read at phase - 1 and so need nine entries each: phase 5 gives 等待上传原图 to
// the buyer and 请上传原图 to the seller.
const char* const SellerGuides[] = { "等待买家付款", "请确认订单", "请准时赴约", "拍摄中", "请上传原图", "等待买家选片",
    "请上传精修照片", "等待买家确认", "已完成" };
const int Stopped[] = { 2, 10, 11, 12, 110, 111, 112 };
const char* const Prices[] = { "1280.50", "399", "2600.00", "88.8", "0.00", "15800", "面议", "", "720.25", "1999.99" };

QByteArray orderJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// A landscape of hills under a sky, in the colours of its number.
QImage cover(int n)
{
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor sky = QColor::fromHsv((n * 29) % 360, 90, 235);
    QLinearGradient g(0, 0, 0, 360);
    g.setColorAt(0, sky);
    g.setColorAt(1, sky.darker(160));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 244, 200));
    p.drawEllipse(QPointF(90 + n * 27 % 300, 80), 34, 34);
    // Layers are painted back to front, each 45 pixels lower and darker than the last. The
    // remainder shifts the ridge by -45 to 44: for n = 0, layer 0 and x = 40 the height is 200 +
    // 120 % 90 - 45 = 185.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, 360);
        for (int x = 0; x <= 480; x += 40)
            hill.lineTo(x, 200 + layer * 45 + ((x * (n + 3) + layer * 70) % 90) - 45);
        hill.lineTo(480, 360);
        p.setBrush(QColor::fromHsv((n * 29 + 120 + layer * 15) % 360, 120, 150 - layer * 35));
        p.drawPath(hill);
    }
    return image;
}

// Head and shoulders on a coloured disc.
QImage avatar(int n)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 45 + 200) % 360, 110, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(30, 16, 36, 36));
    // This ellipse reaches down to y = 118, past the 96 pixels of the image, so only its upper
    // part shows, as the shoulders.
    p.drawEllipse(QRectF(14, 58, 68, 60));
    return image;
}

QString coverPath(int n) { return QStringLiteral("/demo/orders/cover-%1.jpg").arg(n); }
QString avatarPath(int n) { return QStringLiteral("/demo/orders/avatar-%1.jpg").arg(n); }
} // namespace

QList<OrdersEndpoint::Order> OrdersDemo::orders()
{
    QList<OrdersEndpoint::Order> out;
    // 70 in progress (three pages), 18 completed, 14 stopped.
    for (int i = 0; i < 102; ++i) {
        const qint64 id = 20251201 + i;
        const bool demoIsBuyer = i % 3 == 1;
        const int other = i % 8;
        // When i % 4 is 0, i % 8 can only be 0 or 4, so the other party is 10100, 10104 or the
        // second account.
        const qint64 otherId = i % 4 == 0 ? 10100 + other : SecondUser;
        const qint64 buyerId = demoIsBuyer ? DemoUser : otherId;
        const qint64 sellerId = demoIsBuyer ? otherId : DemoUser;
        Json row = OrdersEndpoint::sampleRow(id, buyerId, sellerId);

        int status = 0;
        int phase = 1 + i % 8; // 1..8 while in progress
        if (i >= 70 && i < 88) {
            status = 1;
            phase = 9;
        } else if (i >= 88) {
            // i = 88 to 101 goes through the seven stopped states twice.
            status = Stopped[(i - 88) % 7];
            phase = 1 + (i - 88) % 5;
        }
        const std::string otherName = otherId == SecondUser ? "沙盒买家" : People[other];
        const std::string demoName = demoIsBuyer ? "沙盒顾客" : "沙盒摄影师";
        row["buyer_name"] = demoIsBuyer ? demoName : otherName;
        row["seller_name"] = demoIsBuyer ? otherName : demoName;
        row["buyer_avatar_url"] = avatarPath(demoIsBuyer ? 7 : other).toStdString();
        row["seller_avatar_url"] = avatarPath(demoIsBuyer ? other : 7).toStdString();
        // Cover and theme both follow i modulo 12, so a cover comes with the same theme in every
        // order.
        row["cover_url"] = coverPath(i % CoverCount).toStdString();
        row["theme"] = Themes[i % 12];
        row["location_name"] = Places[i % 6];
        row["type_name"] = Types[i % 3];
        row["goods_title"] = std::string(Types[i % 3]) + "套餐";
        // Every seventh order is of a kind without pictures to manage.
        row["goods_type_id"] = i % 7 == 3 ? 2 + i % 2 : 1;
        row["status"] = status;
        row["buyer_phase_sort"] = phase;
        row["seller_phase_sort"] = phase;
        row["buyer_phase_guide"] = BuyerGuides[phase - 1];
        row["seller_phase_guide"] = SellerGuides[phase - 1];
        row["total_price"] = Prices[i % 10];
        // 37 and 102 have no common factor, so every order gets a day of its own, scattered over
        // 102 days: i = 1 falls on day 37, i = 2 on day 74 and i = 3 on day 111 % 102 = 9.
        row["begin_time"] = FirstDay + (i * 37 % 102) * 86400 + 9 * 3600;
        row["end_time"] = FirstDay + (i * 37 % 102) * 86400 + 12 * 3600;
        // Falls by an hour and a half per order, so the first order is the one updated last.
        row["updatetime"] = FirstDay + (102 - i) * 5400;
        row["comment_content"] = status == 1 ? "拍得很用心，推荐！" : "";

        OrdersEndpoint::Order order;
        // Completed and stopped orders pass through the clean-up states:
        // none yet, in the buffer period, cleaned.
        if (status != 0) {
            // i % 3 also decides who buys, so the orders in the buffer period are exactly the
            // closed ones that 10001 bought. The cleaned state is kept on the order itself, not in
            // its row.
            const int stage = i % 3;
            row["is_clearing"] = stage == 1;
            order.isCleared = stage == 2;
            row["time_after_close"] = (i % 30) * 86400;
        }
        if (status == 110 || status == 111) {
            row["refund"] = "300.00";
            row["cancel_asker_id"] = buyerId;
            row["vote_info"] = Json { { "id", id * 10 }, { "refund", "300.00" }, { "support_buyer_count", 3 },
                { "total_vote_count", 5 }, { "updatetime", FirstDay + i * 3600 } };
        }
        order.row = row;
        out.append(order);
    }
    return out;
}

QList<DriveDemo::OrderFolder> OrdersDemo::driveFolders()
{
    QList<DriveDemo::OrderFolder> folders;
    int asSeller = 0;
    int asBuyer = 0;
    for (const OrdersEndpoint::Order& order : orders()) {
        // The row is const here, and operator[] on a const JSON object must not be given a missing
        // key; "id" and "seller_id" have to come from sampleRow().
        const Json& row = order.row;
        if (row["goods_type_id"] != 1 || row["status"] != 0 || row["buyer_phase_sort"].get<int>() < 5)
            continue;
        const bool seller = row["seller_id"] == DemoUser;
        // The first matches win: i = 4 (order 20251205) fills the buyer's place, then i = 5 and 6
        // (20251206 and 20251207) the two seller places.
        if ((seller && asSeller >= 2) || (!seller && asBuyer >= 1))
            continue;
        (seller ? asSeller : asBuyer)++;
        folders.append(DriveDemo::OrderFolder { row["id"].get<qint64>(), row["seller_id"].get<qint64>(),
            QString::fromStdString(row["buyer_name"].get<std::string>()) });
    }
    return folders;
}

std::shared_ptr<OrdersEndpoint::Book> OrdersDemo::install(PlatformDouble& platform)
{
    for (int n = 0; n < CoverCount; ++n) {
        const QByteArray bytes = orderJpeg(cover(n));
        // The handler holds its own copy of the bytes, as it runs long after this loop; each
        // picture is drawn once, not per request.
        platform.server().on("GET", coverPath(n),
            [bytes](const RecordedRequest&) { return SandboxResponse::bytes(bytes, "image/jpeg"); });
    }
    for (int n = 0; n < AvatarCount; ++n) {
        const QByteArray bytes = orderJpeg(avatar(n));
        platform.server().on("GET", avatarPath(n),
            [bytes](const RecordedRequest&) { return SandboxResponse::bytes(bytes, "image/jpeg"); });
    }
    return OrdersEndpoint::install(platform, orders());
}
