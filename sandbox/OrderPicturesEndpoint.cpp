/*
 * Adds four GET routes to the platform double that answer questions about an order's pictures.
 * Each handler first wants an Authorization header, then finds the order by the order_id in the
 * query, and only then reads that order's data. The handlers share one Book, which install also
 * returns, so changes the caller makes to it later show in the next answer.
 */
#include "OrderPicturesEndpoint.h"

#include "PayloadCipher.h"
#include "PlatformDouble.h"

using Json = nlohmann::ordered_json;

namespace {
SandboxResponse picturesAnswer(
    const RecordedRequest& request, qint64 code, const Json& data, const QString& message = {})
{
    return PlatformDouble::json(
        PlatformDouble::envelope(code, data, message, QString::fromUtf8(request.header("Authorization"))));
}

SandboxResponse picturesNotSignedIn()
{
    return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
}

// Any non-empty header counts as signed in; its value is not compared with anything.
bool picturesSignedIn(const RecordedRequest& request) { return !request.header("Authorization").isEmpty(); }

// The last value counts when a key is repeated. A missing or non-numeric one gives the fallback,
// while an explicit 0 is kept as 0.
qint64 pictureIntegerOf(const RecordedRequest& request, const QString& key, qint64 fallback)
{
    const QStringList values = request.queryValues(key);
    bool ok = false;
    const qint64 v = values.isEmpty() ? 0 : values.last().toLongLong(&ok);
    return ok ? v : fallback;
}

// Without a usable order_id this looks for order 0. The pointer leads into the book, so use it
// before the orders change.
const OrderPicturesEndpoint::OrderPictures* find(const OrderPicturesEndpoint::Book& book, const RecordedRequest& r)
{
    const auto it = book.orders.constFind(pictureIntegerOf(r, QStringLiteral("order_id"), 0));
    return it == book.orders.cend() ? nullptr : &*it;
}
} // namespace

Json OrderPicturesEndpoint::refinedRecord(qint64 id, const QString& name, bool enableDisplay, bool isLifePhoto)
{
    // The id is added to a fixed time, so a higher id also means a later record: id 5 gives
    // 1764547205 for both times.
    return Json { { "id", id }, { "name", name.toStdString() }, { "size", 2048 }, { "createtime", 1764547200 + id },
        { "updatetime", 1764547200 + id }, { "url", "" }, { "compressed_img_url", "" }, { "contrast_img_url", "" },
        { "is_multi_chosen", 0 }, { "enable_display", enableDisplay }, { "is_life_photo", isLifePhoto } };
}

std::shared_ptr<OrderPicturesEndpoint::Book> OrderPicturesEndpoint::install(
    PlatformDouble& platform, QByteArray configKey)
{
    // Each handler holds its own shared pointer, so the book lives as long as the routes do, even
    // if the caller drops the result.
    auto book = std::make_shared<Book>();

    platform.on("GET", AccessPath, [book, configKey](const RecordedRequest& r) {
        if (!picturesSignedIn(r))
            return picturesNotSignedIn();
        const OrderPictures* order = find(*book, r);
        if (!order)
            return picturesAnswer(r, 1, nullptr, QStringLiteral("订单不存在"));
        // A known order without a drive token gets the same code as an unknown order; only the
        // message tells them apart.
        if (order->sellerDriveToken.isEmpty())
            return picturesAnswer(r, 1, nullptr, QStringLiteral("卖家未授权百度网盘"));
        const Json access = { { "access_token", order->sellerDriveToken.toStdString() } };
        // The token's JSON object is turned into text and encrypted, so the answer's data is a
        // string that the client must decrypt with the same key before parsing it.
        const QByteArray sealed = PayloadCipher::encrypt(QByteArray::fromStdString(access.dump()), configKey);
        return picturesAnswer(r, 0, sealed.toStdString());
    });

    platform.on("GET", RefinedPath, [book](const RecordedRequest& r) {
        if (!picturesSignedIn(r))
            return picturesNotSignedIn();
        const OrderPictures* order = find(*book, r);
        if (!order)
            return picturesAnswer(r, 1, nullptr, QStringLiteral("订单不存在"));
        // 1 keeps only displayed records and 0 only hidden ones. The fallback -1, like other
        // numbers, applies no filter, which is why a missing value must not become 0.
        const qint64 display = pictureIntegerOf(r, QStringLiteral("enable_display"), -1);
        // Works one way only: 1 keeps just the life photos, while 0 or no value gives both kinds.
        const bool lifeOnly = pictureIntegerOf(r, QStringLiteral("is_life_photo"), 0) == 1;
        const qint64 page = pictureIntegerOf(r, QStringLiteral("page"), 1);
        const qint64 pageSize = pictureIntegerOf(r, QStringLiteral("pageSize"), 1000);
        // Both start at 1; this keeps the first index below from being negative before it is cast
        // to an unsigned type.
        if (page < 1 || pageSize < 1)
            return picturesAnswer(r, 1, nullptr, QStringLiteral("分页参数错误"));
        Json found = Json::array();
        for (const Json& record : order->refined) {
            if (display == 1 && !record.value("enable_display", false))
                continue;
            if (display == 0 && record.value("enable_display", false))
                continue;
            if (lifeOnly && !record.value("is_life_photo", false))
                continue;
            found.push_back(record);
        }
        Json rows = Json::array();
        // Pages are cut from the filtered records. With 5 found and a pageSize of 2, page 2 gives
        // indexes 2 and 3, page 3 gives index 4, and page 4 is an empty array with code 0.
        for (qint64 i = (page - 1) * pageSize; i < qint64(found.size()) && i < page * pageSize; ++i)
            rows.push_back(found[static_cast<size_t>(i)]);
        return picturesAnswer(r, 0, rows);
    });

    platform.on("GET", ServiceLimitPath, [book](const RecordedRequest& r) {
        if (!picturesSignedIn(r))
            return picturesNotSignedIn();
        const OrderPictures* order = find(*book, r);
        if (!order)
            return picturesAnswer(r, 1, nullptr, QStringLiteral("订单不存在"));
        return picturesAnswer(r, 0, order->serviceLimit);
    });

    platform.on("GET", AttrPath, [book](const RecordedRequest& r) {
        if (!picturesSignedIn(r))
            return picturesNotSignedIn();
        const OrderPictures* order = find(*book, r);
        if (!order)
            return picturesAnswer(r, 1, nullptr, QStringLiteral("订单不存在"));
        // Other attributes, or none, get an empty string with code 0, so the client sees an unset
        // value and not an error.
        if (pictureIntegerOf(r, QStringLiteral("attr_id"), 0) != 16)
            return picturesAnswer(r, 0, "");
        return picturesAnswer(r, 0, order->refineLimit.toStdString());
    });
    return book;
}
