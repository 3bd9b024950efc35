#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The decrypted application configuration. Most values are kept only: they
// travel in the record and its saved copy, and nothing else reads them.
struct APP_EXPORT AppConfigData {
    QString AMapAndroidKey;
    QString AMapIosKey;
    QString AMapWebKey;
    QString CdnReferer;
    QString Encrypt;
    QString TximAppId;
    QString OssEndpoint;
    QString OssBucketName;
    QString WxAppId;
    QString WxCorpId;
    QString WxCustomerServiceUrl;
    QString QQAppId;
    QString WbAppId;
    QString AlipayAndroidAppId;
    QString AlipayIosAppId;
    double AssistantPrice = 0.0;
    double CreatorPortion = 0.0;
    double DistributorPortion = 0.0;
    qint64 CloudPricePerGB = 0;
    QString AppleStoreId;
    bool AllowPay = false;
    QString BaiduDiskAppKey;
    QString BaiduDiskAppSecret;

    // The server's form: texts, the integer and the truth value are required
    // with their types (JsonReadError otherwise); the three reals are lenient.
    static AppConfigData fromJson(const nlohmann::ordered_json& json);
    // The saved form, as toJson writes it.
    static AppConfigData fromMap(const nlohmann::ordered_json& json);
    // All 23 keys in order; the reals as JSON reals.
    nlohmann::ordered_json toJson() const;

    bool operator==(const AppConfigData&) const = default;
};
