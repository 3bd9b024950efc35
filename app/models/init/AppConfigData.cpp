#include "models/init/AppConfigData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using T = JsonRecord<AppConfigData>;
const T& table()
{
    using C = AppConfigData;
    static const T t {
        T::required("AMapAndroidKey", &C::AMapAndroidKey),
        T::required("AMapIosKey", &C::AMapIosKey),
        T::required("AMapWebKey", &C::AMapWebKey),
        T::required("CdnReferer", &C::CdnReferer),
        T::required("Encrypt", &C::Encrypt),
        T::required("TximAppId", &C::TximAppId),
        T::required("OssEndpoint", &C::OssEndpoint),
        T::required("OssBucketName", &C::OssBucketName),
        T::required("WxAppId", &C::WxAppId),
        T::required("WxCorpId", &C::WxCorpId),
        T::required("WxCustomerServiceUrl", &C::WxCustomerServiceUrl),
        T::required("QQAppId", &C::QQAppId),
        T::required("WbAppId", &C::WbAppId),
        T::required("AlipayAndroidAppId", &C::AlipayAndroidAppId),
        T::required("AlipayIosAppId", &C::AlipayIosAppId),
        T::lenient("AssistantPrice", &C::AssistantPrice),
        T::lenient("CreatorPortion", &C::CreatorPortion),
        T::lenient("DistributorPortion", &C::DistributorPortion),
        T::required("CloudPricePerGB", &C::CloudPricePerGB),
        T::required("AppleStoreId", &C::AppleStoreId),
        T::required("AllowPay", &C::AllowPay),
        T::required("BaiduDiskAppKey", &C::BaiduDiskAppKey),
        T::required("BaiduDiskAppSecret", &C::BaiduDiskAppSecret),
    };
    return t;
}
} // namespace

AppConfigData AppConfigData::fromJson(const Json& json) { return table().read(json); }

AppConfigData AppConfigData::fromMap(const Json& json) { return table().read(json); }

Json AppConfigData::toJson() const { return table().write(*this); }
