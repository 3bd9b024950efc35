#include "models/init/AppConfigData.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

namespace {
AppConfigData read(const Json& j)
{
    AppConfigData c;
    c.AMapAndroidKey = JsonFields::requireText(j, "AMapAndroidKey");
    c.AMapIosKey = JsonFields::requireText(j, "AMapIosKey");
    c.AMapWebKey = JsonFields::requireText(j, "AMapWebKey");
    c.CdnReferer = JsonFields::requireText(j, "CdnReferer");
    c.Encrypt = JsonFields::requireText(j, "Encrypt");
    c.TximAppId = JsonFields::requireText(j, "TximAppId");
    c.OssEndpoint = JsonFields::requireText(j, "OssEndpoint");
    c.OssBucketName = JsonFields::requireText(j, "OssBucketName");
    c.WxAppId = JsonFields::requireText(j, "WxAppId");
    c.WxCorpId = JsonFields::requireText(j, "WxCorpId");
    c.WxCustomerServiceUrl = JsonFields::requireText(j, "WxCustomerServiceUrl");
    c.QQAppId = JsonFields::requireText(j, "QQAppId");
    c.WbAppId = JsonFields::requireText(j, "WbAppId");
    c.AlipayAndroidAppId = JsonFields::requireText(j, "AlipayAndroidAppId");
    c.AlipayIosAppId = JsonFields::requireText(j, "AlipayIosAppId");
    c.AssistantPrice = JsonFields::lenientReal(j, "AssistantPrice");
    c.CreatorPortion = JsonFields::lenientReal(j, "CreatorPortion");
    c.DistributorPortion = JsonFields::lenientReal(j, "DistributorPortion");
    c.CloudPricePerGB = JsonFields::requireInteger(j, "CloudPricePerGB");
    c.AppleStoreId = JsonFields::requireText(j, "AppleStoreId");
    c.AllowPay = JsonFields::requireBool(j, "AllowPay");
    c.BaiduDiskAppKey = JsonFields::requireText(j, "BaiduDiskAppKey");
    c.BaiduDiskAppSecret = JsonFields::requireText(j, "BaiduDiskAppSecret");
    return c;
}
} // namespace

AppConfigData AppConfigData::fromJson(const Json& json) { return read(json); }

AppConfigData AppConfigData::fromMap(const Json& json) { return read(json); }

Json AppConfigData::toJson() const
{
    const auto s = [](const QString& v) { return v.toStdString(); };
    Json j = Json::object();
    j["AMapAndroidKey"] = s(AMapAndroidKey);
    j["AMapIosKey"] = s(AMapIosKey);
    j["AMapWebKey"] = s(AMapWebKey);
    j["CdnReferer"] = s(CdnReferer);
    j["Encrypt"] = s(Encrypt);
    j["TximAppId"] = s(TximAppId);
    j["OssEndpoint"] = s(OssEndpoint);
    j["OssBucketName"] = s(OssBucketName);
    j["WxAppId"] = s(WxAppId);
    j["WxCorpId"] = s(WxCorpId);
    j["WxCustomerServiceUrl"] = s(WxCustomerServiceUrl);
    j["QQAppId"] = s(QQAppId);
    j["WbAppId"] = s(WbAppId);
    j["AlipayAndroidAppId"] = s(AlipayAndroidAppId);
    j["AlipayIosAppId"] = s(AlipayIosAppId);
    j["AssistantPrice"] = AssistantPrice;
    j["CreatorPortion"] = CreatorPortion;
    j["DistributorPortion"] = DistributorPortion;
    j["CloudPricePerGB"] = CloudPricePerGB;
    j["AppleStoreId"] = s(AppleStoreId);
    j["AllowPay"] = AllowPay;
    j["BaiduDiskAppKey"] = s(BaiduDiskAppKey);
    j["BaiduDiskAppSecret"] = s(BaiduDiskAppSecret);
    return j;
}
