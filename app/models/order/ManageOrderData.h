#pragma once

#include "app_export.h"
#include "models/order/VoteInfo.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One order as the order list shows it. The signed-in user is the buyer when
// `buyerId` is the run's user id, otherwise the seller's side is theirs (or
// neither: then the list treats them as the seller).
struct APP_EXPORT ManageOrderData {
    qint64 beginTime = 0; // whole seconds since the epoch
    QString buyerAvatarUrl;
    qint64 buyerId = 0;
    QString buyerName;
    QString buyerPhaseGuide;
    qint64 buyerPhaseSort = 0;
    QString commentContent;
    QString coverUrl;
    qint64 endTime = 0;
    qint64 goodsId = 0;
    QString goodsTitle;
    // Only orders of goods type 1 have pictures to manage.
    qint64 goodsTypeId = 0;
    qint64 goodsTypePid = 0;
    QString typeName;
    qint64 id = 0;
    QString locationName;
    QString sellerAvatarUrl;
    qint64 sellerId = 0;
    QString sellerName;
    QString sellerPhaseGuide;
    qint64 sellerPhaseSort = 0;
    QString theme;
    // Arrives as text; 0 when the text is not a number.
    double totalPrice = 0;
    QString tximGroupId;
    qint64 cancelAskerId = 0;
    qint64 status = 0;
    double refund = 0; // as totalPrice
    std::optional<VoteInfo> voteInfo;
    bool isClearing = false;
    qint64 timeAfterClose = 0;
    qint64 updatetime = 0;

    static constexpr qint64 PictureGoodsType = 1;

    // Every key required but "vote_info"; the prices must be texts.
    // JsonReadError when the object does not fit.
    static ManageOrderData fromJson(const nlohmann::ordered_json& json);
    // Keys in the order above; prices as numbers, a missing vote as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const ManageOrderData&) const = default;
};
