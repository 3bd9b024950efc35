#pragma once

#include "app_export.h"
#include "models/order/BuyerPhaseInfo.h"
#include "models/order/SellerPhaseInfo.h"

#include <QString>

#include <nlohmann/json.hpp>

// The summary of one order. The chat page picks the signed-in user's side of
// the phase by `buyerId`; the order pictures page names the order's drive
// folder after the order id and `buyerName`. Prices stay texts here.
struct APP_EXPORT SimpleOrderInfoData {
    qint64 beginTime = 0;
    qint64 buyerId = 0;
    BuyerPhaseInfo buyerPhaseInfo;
    qint64 endTime = 0;
    qint64 goodsId = 0;
    QString coverUrl;
    qint64 goodsTypeId = 0;
    qint64 goodsTypePid = 0;
    qint64 locationId = 0;
    QString locationName;
    qint64 numBuyer = 0;
    qint64 sellerId = 0;
    SellerPhaseInfo sellerPhaseInfo;
    QString totalPrice;
    QString refund;
    QString basePrice;
    QString addExpensePeople;
    QString addExpenseTrans;
    QString addExpenseService;
    QString addExpenseAssistant;
    QString discount;
    QString typeName;
    QString goodsTitle;
    QString theme;
    QString locationAddress;
    QString locationCity;
    qint64 waittingRequireId = 0;
    QString storeChoice;
    qint64 status = 0;
    qint64 cancelAskerId = 0;
    QString buyerName;
    QString sellerName;
    QString buyerAvatarUrl;
    QString sellerAvatarUrl;
    QString tximGroupId;
    qint64 isPublicOpen = 0;

    // Every key required (JsonReadError otherwise).
    static SimpleOrderInfoData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const SimpleOrderInfoData&) const = default;
};
