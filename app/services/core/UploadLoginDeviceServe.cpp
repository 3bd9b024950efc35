/*
 * Gathers what the host knows about the machine and the build, adds user, platform and location,
 * and posts it as one report. The host's answers are optional: a failed query gives an empty map,
 * and the fields fall back to "unknown" or empty text. A token in an accepted reply goes to
 * `TokenService::renewData` together with the session mark taken at the start.
 */
#include "services/core/UploadLoginDeviceServe.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/channels/PluginChannel.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/InitDeviceInfo.h"
#include "services/core/TokenService.h"

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using nlohmann::ordered_json;

namespace {
QCoro::Task<QVariantMap> readInfo(kolvane::channels::PluginId id)
{
    const ChannelReply reply = co_await PluginChannel(id).call(QStringLiteral("info"));
    co_return reply.ok ? reply.value.toMap() : QVariantMap();
}

std::string textOr(const QVariantMap& map, const char* key, const QString& fallback)
{
    // Trimmed before the test, so a value of nothing but blanks also gets the fallback.
    const QString value = map.value(QString::fromLatin1(key)).toString().trimmed();
    return (value.isEmpty() ? fallback : value).toStdString();
}

std::string mapTextOf(const QVariantMap& map, const char* key) { return textOr(map, key, QString()); }
} // namespace

ordered_json UploadLoginDeviceServe::_readMacOsDeviceInfo(const QVariantMap& deviceInfo)
{
    const QString unknown = QStringLiteral("unknown");
    // Made an object explicitly; the ordered type then keeps the fields in the order they are
    // added, here and in `call`.
    ordered_json fields = ordered_json::object();
    fields["brand"] = textOr(deviceInfo, "vendor", unknown);
    fields["is_physical_device"] = true;
    fields["uuid"] = ConstConfig::deviceId.toStdString();
    fields["model"] = textOr(deviceInfo, "productName", unknown);
    return fields;
}

QCoro::Task<ordered_json> UploadLoginDeviceServe::getDeviceInfo()
{
    co_return _readMacOsDeviceInfo(co_await readInfo(kolvane::channels::plugin::DeviceInfo));
}

QCoro::Task<bool> UploadLoginDeviceServe::call()
{
    // Taken before the first wait, so a sign-out during any of the waits below makes `renewData`
    // refuse the token.
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    const QVariantMap device = co_await readInfo(kolvane::channels::plugin::DeviceInfo);
    ordered_json report = _readMacOsDeviceInfo(device);
    const QVariantMap package = co_await readInfo(kolvane::channels::plugin::PackageInfo);
    co_await InitDeviceInfo::call();

    report["user_id"] = GlobalData::userId;
    report["platform"] = ConstConfig::platform.toStdString();
    // Missing texts are sent as empty strings, not left out, so the report has the same fields
    // each time.
    report["platform_version"] = mapTextOf(device, "osVersion");
    report["app_version"] = mapTextOf(package, "version");
    report["app_build_number"] = mapTextOf(package, "buildNumber");
    report["app_name"] = mapTextOf(package, "appName");
    report["app_package_name"] = mapTextOf(package, "packageName");
    // Province and city with one blank between them; if both are empty, the blank alone is sent.
    report["location"] = (GlobalData::province().value() + QLatin1Char(' ') + GlobalData::city().value()).toStdString();

    const std::optional<ResponseEnvelope> reply = ResponseEnvelope::read(co_await client.post(Path, report));
    // No readable reply and a refusal look the same to the caller, and nothing is shown.
    if (!reply || !reply->ok())
        co_return false;
    // Not waited for: the result tells whether the report was accepted, whatever becomes of the
    // token.
    TokenService::renewData(reply->token, session);
    co_return true;
}
