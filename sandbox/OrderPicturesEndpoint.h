#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class PlatformDouble;

// What the platform knows about an order's pictures, which themselves lie on
// the seller's drive: the seller's drive access for the order (handed out
// encrypted with the configuration key), the refined pictures it records
// (public ones and the life photo), the refining quota and the re-refine
// limit. Every call needs a session token and hands it back renewed.
class OrderPicturesEndpoint {
public:
    static inline const QString AccessPath = QStringLiteral("/mobileapp/order/order_info/get_seller_baidu_disk_access");
    static inline const QString RefinedPath = QStringLiteral("/mobileapp/order/order_info/get_refined_pic_list");
    static inline const QString ServiceLimitPath = QStringLiteral("/mobileapp/order/order_info/get_service_limit");
    static inline const QString AttrPath = QStringLiteral("/mobileapp/order/order_info/get_order_attr");

    struct OrderPictures {
        // The seller's drive token; empty: the seller has not authorised a drive.
        QString sellerDriveToken;
        // Refined-picture records in the platform's form.
        nlohmann::ordered_json refined = nlohmann::ordered_json::array();
        nlohmann::ordered_json serviceLimit = { { "add_service_num", "0" }, { "add_service_price", "0.00" },
            { "add_service_unit", "张" }, { "original_limit", 10 } };
        // Attribute 16: how many re-refine requests one refined picture allows.
        QString refineLimit = QStringLiteral("2");
    };

    struct Book {
        QHash<qint64, OrderPictures> orders;
    };

    static std::shared_ptr<Book> install(PlatformDouble& platform, QByteArray configKey);

    // A refined-picture record named `name` (a drive path or a file name).
    static nlohmann::ordered_json refinedRecord(qint64 id, const QString& name, bool enableDisplay, bool isLifePhoto);
};
