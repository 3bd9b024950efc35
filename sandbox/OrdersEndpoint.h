#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>

class PlatformDouble;

// The platform's order calls over a book of orders held in memory: the order
// list (filtered by party, status, keywords and clean-up state, sorted and
// paged as the platform does), the summary and phase of one order, phase
// writes and the record of an uploaded original. Every call needs a session
// token and hands it back as the renewed one; a user sees only the orders in
// which they are buyer or seller.
class OrdersEndpoint {
public:
    static inline const QString ListPath = QStringLiteral("/mobileapp/order/order_info/get_order_list");
    static inline const QString SimplePath = QStringLiteral("/mobileapp/order/orderlifecycle/get_simple_order_info");
    static inline const QString PhasePath = QStringLiteral("/mobileapp/order/orderlifecycle/get_only_order_phase");
    static inline const QString UpdatePath = QStringLiteral("/mobileapp/order/orderlifecycle/post_update_order_info");
    static inline const QString OriginalPicPath = QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic");

    // One order: its list row (the keys of the order list) and whether the
    // platform has cleaned its pictures up already.
    struct Order {
        nlohmann::ordered_json row;
        bool isCleared = false;
    };

    struct Book {
        QList<Order> orders;
        // Pictures recorded through the original-picture call, in order.
        QList<nlohmann::ordered_json> recordedOriginals;
        qint64 nextPictureId = 1;
        // Pictures (by "name") whose record is made but whose reply is lost
        // on the way back, as a dropped connection would lose it.
        QStringList lostRecordReplies;
        // Off only for measurements that run without a session.
        bool requireSession = true;
    };

    // Picture addresses in rows that start with "/" are the double's own and
    // go out with its address in front.
    static std::shared_ptr<Book> install(PlatformDouble& platform, QList<Order> orders = {});

    // A complete list row with plausible values; tests change what they need.
    static nlohmann::ordered_json sampleRow(qint64 id, qint64 buyerId, qint64 sellerId);
    // The summary of an order as the summary call gives it.
    static nlohmann::ordered_json summaryOf(const nlohmann::ordered_json& row);
};
