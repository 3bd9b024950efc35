/*
 * Moves the application configuration between JSON and its record through one table of 23 entries.
 * Both readers and the writer use that table, so the server's form and the saved copy obey the
 * same key names and the same strictness.
 */
#include "models/init/AppConfigData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using AppConfigDataRecord = JsonRecord<AppConfigData>;
const AppConfigDataRecord& appConfigDataTable()
{
    using C = AppConfigData;
    // Key names match the members letter for letter, unlike the snake_case keys of the content
    // records. Only AssistantPrice and the two portions are lenient; CloudPricePerGB is also a
    // price, but an integer and required.
    static const AppConfigDataRecord t {
        AppConfigDataRecord::required("AMapAndroidKey", &C::AMapAndroidKey),
        AppConfigDataRecord::required("AMapIosKey", &C::AMapIosKey),
        AppConfigDataRecord::required("AMapWebKey", &C::AMapWebKey),
        AppConfigDataRecord::required("CdnReferer", &C::CdnReferer),
        AppConfigDataRecord::required("Encrypt", &C::Encrypt),
        AppConfigDataRecord::required("TximAppId", &C::TximAppId),
        AppConfigDataRecord::required("OssEndpoint", &C::OssEndpoint),
        AppConfigDataRecord::required("OssBucketName", &C::OssBucketName),
        AppConfigDataRecord::required("WxAppId", &C::WxAppId),
        AppConfigDataRecord::required("WxCorpId", &C::WxCorpId),
        AppConfigDataRecord::required("WxCustomerServiceUrl", &C::WxCustomerServiceUrl),
        AppConfigDataRecord::required("QQAppId", &C::QQAppId),
        AppConfigDataRecord::required("WbAppId", &C::WbAppId),
        AppConfigDataRecord::required("AlipayAndroidAppId", &C::AlipayAndroidAppId),
        AppConfigDataRecord::required("AlipayIosAppId", &C::AlipayIosAppId),
        AppConfigDataRecord::lenient("AssistantPrice", &C::AssistantPrice),
        AppConfigDataRecord::lenient("CreatorPortion", &C::CreatorPortion),
        AppConfigDataRecord::lenient("DistributorPortion", &C::DistributorPortion),
        AppConfigDataRecord::required("CloudPricePerGB", &C::CloudPricePerGB),
        AppConfigDataRecord::required("AppleStoreId", &C::AppleStoreId),
        AppConfigDataRecord::required("AllowPay", &C::AllowPay),
        AppConfigDataRecord::required("BaiduDiskAppKey", &C::BaiduDiskAppKey),
        AppConfigDataRecord::required("BaiduDiskAppSecret", &C::BaiduDiskAppSecret),
    };
    return t;
}
} // namespace

AppConfigData AppConfigData::fromJson(const Json& json) { return appConfigDataTable().read(json); }

// Does the same read as fromJson, so a saved copy has to satisfy each required entry too: once a
// required key is added to the table, a copy saved before that throws JsonReadError here.
AppConfigData AppConfigData::fromMap(const Json& json) { return appConfigDataTable().read(json); }

Json AppConfigData::toJson() const { return appConfigDataTable().write(*this); }
