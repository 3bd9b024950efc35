/*
 * Serves the order calls from one in-memory book that install() shares among the handlers it
 * registers on the PlatformDouble. A handler checks the session header, reads the query or JSON
 * body, finds its order or filters the list, and wraps the result in an envelope. Refusals go out
 * as HTTP 200 too; the envelope's code tells them apart. Phase writes change the rows in the book,
 * so later list, summary and phase calls show them.
 */
#include "OrdersEndpoint.h"

#include "PlatformDouble.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// The token handed back as the renewed one is the request's own Authorization value, so a session
// keeps its token across these calls.
SandboxResponse answer(const RecordedRequest& request, qint64 code, const Json& data, const QString& message = {})
{
    return PlatformDouble::json(
        PlatformDouble::envelope(code, data, message, QString::fromUtf8(request.header("Authorization"))));
}

// The 401 stands only in the envelope, the HTTP status stays 200, and the token is left empty
// because the request brought none.
SandboxResponse notSignedIn()
{
    return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
}

bool signedIn(const RecordedRequest& request) { return !request.header("Authorization").isEmpty(); }

// The price is text in the row: "1280.00" becomes 1280.0. Missing or unparsable text counts as 0
// and sorts among the free orders.
double price(const Json& row)
{
    bool ok = false;
    const double d = QString::fromStdString(row.value("total_price", std::string())).toDouble(&ok);
    return ok ? d : 0.0;
}

// A missing key reads as empty, but a key that is present must hold a string, since value() throws
// on another type.
QString rowText(const Json& row, const char* key) { return QString::fromStdString(row.value(key, std::string())); }

// An absent parameter gives nullopt, which leaves the filter off. When present, the last value
// wins and any text but "true" means false, so "1" is false.
std::optional<bool> truthOf(const RecordedRequest& request, const QString& key)
{
    const QStringList values = request.queryValues(key);
    if (values.isEmpty())
        return std::nullopt;
    return values.last() == QStringLiteral("true");
}

// The fallback stands in for a missing value or one that is no number: page=abc gives 1. An
// explicit 0 is kept and reaches the caller's range check.
qint64 integerOf(const RecordedRequest& request, const QString& key, qint64 fallback)
{
    const QStringList values = request.queryValues(key);
    bool ok = false;
    const qint64 v = values.isEmpty() ? 0 : values.last().toLongLong(&ok);
    return ok ? v : fallback;
}

// Works on a copy, so the book keeps its short addresses. The leading slash is dropped before
// joining, so base has to end with one: "/a.png" becomes base followed by "a.png". Empty and full
// addresses pass unchanged.
Json withAddresses(Json row, const QString& base)
{
    for (const char* key : { "cover_url", "buyer_avatar_url", "seller_avatar_url" }) {
        const QString value = rowText(row, key);
        if (value.startsWith(QLatin1Char('/')))
            row[key] = (base + value.mid(1)).toStdString();
    }
    return row;
}

SandboxResponse list(const OrdersEndpoint::Book& book, const RecordedRequest& request, const QString& base)
{
    // Only the list heeds requireSession; the other handlers insist on a session whatever the book
    // says.
    if (book.requireSession && !signedIn(request))
        return notSignedIn();
    // The party is the user named in the query, not the token's user. Without user_id it is 0,
    // which matches rows whose buyer or seller id is 0 or absent.
    const qint64 userId = integerOf(request, QStringLiteral("user_id"), 0);
    const qint64 page = integerOf(request, QStringLiteral("page"), 1);
    const qint64 pageSize = integerOf(request, QStringLiteral("pageSize"), 30);
    // Checked before the paging below, where page 0 with size 30 would start at index -30.
    if (page < 1 || pageSize < 1 || pageSize > 100)
        return answer(request, 1, nullptr, QStringLiteral("分页参数错误"));
    // The parameter may be repeated, and an order matches if its status is among the values.
    // Without any, the list stays empty and no order is found; text that is no number counts as
    // status 0.
    QList<int> statuses;
    for (const QString& s : request.queryValues(QStringLiteral("status")))
        statuses.append(s.toInt());
    const QString keywords = request.queryValues(QStringLiteral("keywords")).value(0);
    const std::optional<bool> cleared = truthOf(request, QStringLiteral("is_cleared"));
    const std::optional<bool> clearing = truthOf(request, QStringLiteral("is_clearing"));

    QList<OrdersEndpoint::Order> found;
    for (const OrdersEndpoint::Order& order : book.orders) {
        const Json& row = order.row;
        if (row.value("buyer_id", qint64(0)) != userId && row.value("seller_id", qint64(0)) != userId)
            continue;
        if (!statuses.contains(static_cast<int>(row.value("status", qint64(-1)))))
            continue;
        // The cleaned-up state is kept beside the row and so never reaches the client, while
        // is_clearing is part of the row.
        if (cleared && order.isCleared != *cleared)
            continue;
        if (clearing && row.value("is_clearing", false) != *clearing)
            continue;
        // One hit in any of the four fields is enough; the keywords are matched as one literal
        // piece of text, ignoring case.
        if (!keywords.isEmpty()) {
            bool hit = false;
            for (const char* key : { "buyer_name", "seller_name", "theme", "location_name" })
                hit = hit || rowText(row, key).contains(keywords, Qt::CaseInsensitive);
            if (!hit)
                continue;
        }
        found.append(order);
    }

    const QString field = request.queryValues(QStringLiteral("sort_field")).value(0);
    const bool ascending = request.queryValues(QStringLiteral("sort_type")).value(0) == QStringLiteral("asc");
    // An unknown or absent sort field falls back to the update time, and any direction but "asc"
    // means descending. Integers pass through double, which is exact up to 2^53, far beyond times
    // in seconds.
    const auto key = [&field](const Json& row) -> double {
        if (field == QStringLiteral("total_price"))
            return price(row);
        if (field == QStringLiteral("begin_time"))
            return static_cast<double>(row.value("begin_time", qint64(0)));
        return static_cast<double>(row.value("updatetime", qint64(0)));
    };
    std::stable_sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        const double ka = key(a.row);
        const double kb = key(b.row);
        if (ka != kb)
            return ascending ? ka < kb : ka > kb;
        // Ties put the higher id first in both directions, so the order is the same for each page
        // request. Of two orders at 1280.00 with ids 4 and 9, 9 comes first even when ascending.
        return a.row.value("id", qint64(0)) > b.row.value("id", qint64(0));
    });

    Json rows = Json::array();
    // Page 2 of size 30 covers indexes 30 to 59; with 45 orders found it holds 15 rows. A page
    // past the end is an empty array with code 0, not an error.
    for (qsizetype i = (page - 1) * pageSize; i < found.size() && i < page * pageSize; ++i)
        rows.push_back(withAddresses(found.at(i).row, base));
    return answer(request, 0, rows);
}

// The pointer leads into the book's list, so use it before the list changes. Null means no such
// order.
const OrdersEndpoint::Order* findOrder(const OrdersEndpoint::Book& book, qint64 id)
{
    for (const OrdersEndpoint::Order& order : book.orders) {
        if (order.row.value("id", qint64(0)) == id)
            return &order;
    }
    return nullptr;
}

// Parsing without exceptions turns bad JSON into a discarded value, for which is_object() is
// false. Callers must test that before value(), which throws on anything but an object.
Json orderBodyOf(const RecordedRequest& request) { return Json::parse(request.body.toStdString(), nullptr, false); }
} // namespace

// Times grow with the id, so a higher id is both later to begin and more recently updated. For id
// 3, begin_time is 1767236400, end_time two hours later, and updatetime 1767225780.
Json OrdersEndpoint::sampleRow(qint64 id, qint64 buyerId, qint64 sellerId)
{
    return Json { { "begin_time", 1767225600 + id * 3600 }, { "buyer_avatar_url", "" }, { "buyer_id", buyerId },
        { "buyer_name", "买家" + std::to_string(buyerId) }, { "buyer_phase_guide", "等待拍摄" },
        { "buyer_phase_sort", 5 }, { "comment_content", "" }, { "cover_url", "" },
        { "end_time", 1767225600 + id * 3600 + 7200 }, { "goods_id", 300 + id }, { "goods_title", "写真拍摄" },
        { "goods_type_id", 1 }, { "goods_type_pid", 1 }, { "type_name", "人像写真" }, { "id", id },
        { "location_name", "西湖" }, { "seller_avatar_url", "" }, { "seller_id", sellerId },
        { "seller_name", "卖家" + std::to_string(sellerId) }, { "seller_phase_guide", "等待拍摄" },
        { "seller_phase_sort", 5 }, { "theme", "订单" + std::to_string(id) }, { "total_price", "1280.00" },
        { "txim_group_id", "@KWDX#" + std::to_string(id) }, { "cancel_asker_id", 0 }, { "status", 0 },
        { "refund", "0" }, { "vote_info", nullptr }, { "is_clearing", false }, { "time_after_close", 0 },
        { "updatetime", 1767225600 + id * 60 } };
}

// The row must hold each key read with [] below, because nlohmann requires a key to exist when the
// value is const. The phase fields alone have defaults.
Json OrdersEndpoint::summaryOf(const Json& row)
{
    // The side is the key prefix: "buyer" reads buyer_phase_guide and writes buyer_guide.
    const auto phaseInfo = [&row](const char* side) {
        const std::string s(side);
        Json info = Json::object();
        info[s + "_action"] = "查看";
        info[s + "_guide"] = row.value(s + "_phase_guide", std::string());
        info[s + "_phase_sort"] = row.value(s + "_phase_sort", qint64(0));
        info[s + "_route"] = "/manageImage";
        return info;
    };
    return Json { { "begin_time", row["begin_time"] }, { "buyer_id", row["buyer_id"] },
        { "buyer_phase_info", phaseInfo("buyer") }, { "end_time", row["end_time"] }, { "goods_id", row["goods_id"] },
        { "cover_url", row["cover_url"] }, { "goods_type_id", row["goods_type_id"] },
        { "goods_type_pid", row["goods_type_pid"] }, { "location_id", 1 }, { "location_name", row["location_name"] },
        { "num_buyer", 1 }, { "seller_id", row["seller_id"] }, { "seller_phase_info", phaseInfo("seller") },
        { "total_price", row["total_price"] }, { "refund", row["refund"] }, { "base_price", row["total_price"] },
        { "add_expense_people", "0" }, { "add_expense_trans", "0" }, { "add_expense_service", "0" },
        { "add_expense_assistant", "0" }, { "discount", "0" }, { "type_name", row["type_name"] },
        { "goods_title", row["goods_title"] }, { "theme", row["theme"] }, { "location_address", "浙江省杭州市西湖区" },
        { "location_city", "杭州" }, { "waitting_require_id", 0 }, { "store_choice", "" }, { "status", row["status"] },
        { "cancel_asker_id", row["cancel_asker_id"] }, { "buyer_name", row["buyer_name"] },
        { "seller_name", row["seller_name"] }, { "buyer_avatar_url", row["buyer_avatar_url"] },
        { "seller_avatar_url", row["seller_avatar_url"] }, { "txim_group_id", row["txim_group_id"] },
        { "is_public_open", 0 } };
}

// The handlers share ownership of the book, so it stays alive even if the caller drops the
// returned pointer. Installing again replaces the handlers, and the earlier book is no longer
// served.
std::shared_ptr<OrdersEndpoint::Book> OrdersEndpoint::install(PlatformDouble& platform, QList<Order> orders)
{
    auto book = std::make_shared<Book>();
    book->orders = std::move(orders);
    PlatformDouble* p = &platform;
    // Read at each request, so rows carry the address the server has at that moment. The raw
    // pointer holds because the platform itself stores the handlers.
    const auto base = [p] { return p->baseUrl().toString(); };

    platform.on("GET", ListPath, [book, base](const RecordedRequest& r) { return list(*book, r, base()); });

    platform.on("GET", SimplePath, [book, base](const RecordedRequest& r) {
        if (!signedIn(r))
            return notSignedIn();
        const Order* order = findOrder(*book, integerOf(r, QStringLiteral("order_id"), 0));
        if (!order)
            return answer(r, 1, nullptr, QStringLiteral("订单不存在"));
        // Addresses are completed first, since the summary copies them from the row.
        return answer(r, 0, summaryOf(withAddresses(order->row, base())));
    });

    platform.on("GET", PhasePath, [book](const RecordedRequest& r) {
        if (!signedIn(r))
            return notSignedIn();
        const Order* order = findOrder(*book, integerOf(r, QStringLiteral("order_id"), 0));
        if (!order)
            return answer(r, 1, nullptr, QStringLiteral("订单不存在"));
        return answer(r, 0,
            Json { { "buyer_phase_sort", order->row["buyer_phase_sort"] },
                { "seller_phase_sort", order->row["seller_phase_sort"] }, { "status", order->row["status"] } });
    });

    platform.on("POST", UpdatePath, [book](const RecordedRequest& r) {
        if (!signedIn(r))
            return notSignedIn();
        const Json body = orderBodyOf(r);
        // All three fields are checked before anything is written, so a refused request changes
        // nothing. A missing field reads as null and a phase sent as the text "5" is no integer;
        // both are refused.
        if (!body.is_object() || !body.value("order_id", Json()).is_number_integer()
            || !body.value("buyer_phase_sort", Json()).is_number_integer()
            || !body.value("seller_phase_sort", Json()).is_number_integer())
            return answer(r, 1, nullptr, QStringLiteral("参数错误"));
        for (Order& order : book->orders) {
            // Compared as JSON numbers, so a parsed unsigned 7 equals a stored signed 7.
            if (order.row["id"] == body["order_id"]) {
                order.row["buyer_phase_sort"] = body["buyer_phase_sort"];
                order.row["seller_phase_sort"] = body["seller_phase_sort"];
                return answer(r, 0, nullptr, QStringLiteral("修改成功"));
            }
        }
        return answer(r, 1, nullptr, QStringLiteral("订单不存在"));
    });

    platform.on("POST", OriginalPicPath, [book](const RecordedRequest& r) {
        if (!signedIn(r))
            return notSignedIn();
        const Json body = orderBodyOf(r);
        // Order id 0 records a file the file page uploaded on its own, outside any order.
        const Json orderId = body.is_object() ? body.value("order_id", Json()) : Json();
        if (!orderId.is_number_integer() || (orderId.get<qint64>() != 0 && !findOrder(*book, orderId.get<qint64>())))
            return answer(r, 1, nullptr, QStringLiteral("订单不存在"));
        // The record and its id are made before the reply is decided, so a lost reply still leaves
        // both. If the first picture's reply is lost, it holds id 1, and sending it again adds a
        // second record with id 2.
        book->recordedOriginals.append(body);
        const qint64 id = book->nextPictureId++;
        if (book->lostRecordReplies.contains(QString::fromStdString(body.value("name", std::string())))) {
            SandboxResponse lost;
            lost.lost = true;
            return lost;
        }
        return answer(r, 0, id);
    });
    return book;
}
