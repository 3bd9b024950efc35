/*
 * Brings the configuration and the stored session into memory at start. initEncrypt() first lets
 * fetchFresh() ask the server, and applyFresh() decrypts, applies and saves the answer; if that
 * gives false, applySaved() tries the copy an earlier run kept. The user id and token are loaded
 * into GlobalData after that, whichever way it went.
 */
#include "services/core/InitAppConfig.h"

#include "models/common/JsonFields.h"
#include "models/common/ResponseEnvelope.h"
#include "models/init/AppConfigData.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantAppConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/DecryptServe.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"

#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {
// Decrypts and applies a successful reply; throws on any fault so that the
// caller takes the saved copy instead.
void applyFresh(const ResponseEnvelope& reply)
{
    if (!reply.data.is_string())
        throw std::runtime_error("the configuration payload is not a text");
    const QString plain = DecryptServe::decryptAES(QString::fromStdString(reply.data.get<std::string>()));
    const Json json = JsonFields::fromText(plain);
    if (!json.is_object())
        throw std::runtime_error("the configuration is not a JSON object");
    const AppConfigData config = AppConfigData::fromJson(json);
    QString error;
    // Applied before it is saved: a configuration that is turned down throws here, so it never
    // replaces the saved copy that applySaved() is about to need.
    if (!ConstConfig::setAppConfig(config, &error))
        throw std::runtime_error(error.toStdString());
    // Saved without waiting: nothing reads it again in this run.
    ConstantAppConfig::setData(config.toJson());
}

QCoro::Task<> applySaved()
{
    try {
        const std::optional<Json> saved = co_await ConstantAppConfig::getData();
        // With nothing saved, ConstConfig keeps what it already holds and no error is logged.
        if (!saved)
            co_return;
        QString error;
        if (!ConstConfig::setAppConfig(AppConfigData::fromMap(*saved), &error))
            LoggerManager::error(InitAppConfig::ErrorPrefix + error);
    } catch (const std::exception& e) {
        LoggerManager::error(InitAppConfig::ErrorPrefix + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> fetchFresh()
{
    HttpsClient client;
    Json query = Json::object();
    query["app"] = "kolvane";
    const std::optional<ResponseEnvelope> reply = ResponseEnvelope::read(co_await client.get(InitAppConfig::Path, query));
    try {
        // A missing reply and a refusing code are thrown like the faults of applyFresh(), so one
        // handler logs them all under the same prefix.
        if (!reply)
            throw std::runtime_error("no reply from the server");
        if (!reply->ok())
            throw std::runtime_error("the server answered code " + std::to_string(reply->code));
        applyFresh(*reply);
        co_return true;
    } catch (const std::exception& e) {
        LoggerManager::error(InitAppConfig::ErrorPrefix + QString::fromUtf8(e.what()));
    }
    co_return false;
}
} // namespace

QCoro::Task<bool> InitAppConfig::initEncrypt()
{
    const bool fresh = co_await fetchFresh();
    // Awaited here and not where the fault is caught, since C++ allows no co_await inside a catch
    // block.
    if (!fresh)
        co_await applySaved();

    GlobalData::userId = co_await ConstantUserId::getData();
    const QString token = co_await TokenService::getData();
    // The optional holds a value from here on, even if the stored text is empty, so has_value()
    // alone does not prove a session.
    GlobalData::token = token;

    if (fresh)
        LoggerManager::info(QStringLiteral("InitAppConfig initEncrypt: the server's configuration is applied"));
    else
        LoggerManager::warning(QStringLiteral("InitAppConfig initEncrypt: using the saved configuration"));
    co_return fresh;
}
