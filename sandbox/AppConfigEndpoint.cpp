/*
 * Serves a sealed application configuration from a test platform and builds a sample of it. The
 * handler checks the requested app, dumps the JSON to text, encrypts that under the given key and
 * puts the result in a success envelope with a fixed token.
 */
#include "AppConfigEndpoint.h"

#include "PayloadCipher.h"
#include "PlatformDouble.h"

using Json = nlohmann::ordered_json;

void AppConfigEndpoint::install(PlatformDouble& platform, const QByteArray& key, const Json& config)
{
    // The lambda keeps its own copies of key and configuration because it runs after install has
    // returned. Later changes to the caller's objects therefore do not reach the answers.
    platform.on("GET", Path, [key, config](const RecordedRequest& request) {
        if (request.queryValues(QStringLiteral("app")) != QStringList { QStringLiteral("kolvane") })
            return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, QStringLiteral("未知的应用")));
        // Encryption happens anew for each accepted request.
        const QByteArray sealed = PayloadCipher::encrypt(QByteArray::fromStdString(config.dump()), key);
        // A token of the configuration's own, as a server may hand one to
        // anybody: it must never start or renew a session.
        return PlatformDouble::json(
            PlatformDouble::envelope(0, sealed.toStdString(), {}, QStringLiteral("sandbox-configuration-token")));
    });
}

Json AppConfigEndpoint::sample(const QString& salt, const QString& referer, qint64 chatAppId)
{
    // The ordered JSON type keeps insertion order, so these lines also fix the key order of the
    // dumped text.
    Json c = Json::object();
    c["AMapAndroidKey"] = "sandbox-amap-android";
    c["AMapIosKey"] = "sandbox-amap-ios";
    c["AMapWebKey"] = "sandbox-amap-web";
    c["CdnReferer"] = referer.toStdString();
    c["Encrypt"] = salt.toStdString();
    // Sent as text, not as a number: 1400 becomes "1400".
    c["TximAppId"] = std::to_string(chatAppId);
    c["OssEndpoint"] = "oss.sandbox.invalid";
    c["OssBucketName"] = "sandbox";
    c["WxAppId"] = "sandbox-wx";
    c["WxCorpId"] = "sandbox-corp";
    c["WxCustomerServiceUrl"] = "https://kf.sandbox.invalid/";
    c["QQAppId"] = "sandbox-qq";
    c["WbAppId"] = "sandbox-wb";
    c["AlipayAndroidAppId"] = "sandbox-alipay-android";
    c["AlipayIosAppId"] = "sandbox-alipay-ios";
    c["AssistantPrice"] = "12.5";
    c["CreatorPortion"] = 0.7;
    c["DistributorPortion"] = 0.1;
    c["CloudPricePerGB"] = 5;
    c["AppleStoreId"] = "0";
    c["AllowPay"] = false;
    c["BaiduDiskAppKey"] = "sandbox-drive-key";
    c["BaiduDiskAppSecret"] = "sandbox-drive-secret";
    return c;
}
