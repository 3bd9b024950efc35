/*
 * Fetches an order's summary and the access token for its seller's drive. fetchSimple keeps apart
 * "no reply" and "a reply without a usable summary", and simple reduces both to an empty result.
 * getSellerBaiduDiskAccess decrypts the reply's data, parses it and hands back the token inside.
 * Unreadable content is logged and ends as an empty value.
 */
#include "services/order/GetOrderInfoServe.h"

#include "models/order/SimpleOrderInfoModel.h"
#include "platform/json/JsonText.h"
#include "services/core/DecryptServe.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/order/OrderReplyToken.h"

using Json = nlohmann::ordered_json;

QCoro::Task<GetOrderInfoServe::SimpleReply> GetOrderInfoServe::fetchSimple(qint64 orderId)
{
    SimpleReply outcome;
    HttpsClient client;
    Json query = Json::object();
    query["order_id"] = orderId;
    const std::optional<Json> reply = co_await client.get(SimplePath, query);
    if (!reply || !reply->is_object())
        co_return outcome;
    // Set before the body is parsed, so a refusal or an unreadable summary still reports replied
    // as true with summary empty. A body that is not a JSON object counts as no reply.
    outcome.replied = true;
    co_await OrderReplyToken::renew(*reply);
    try {
        SimpleOrderInfoModel model = SimpleOrderInfoModel::fromJson(*reply);
        // A refusal that still carries a record does not describe the order.
        if (model.code == 0)
            outcome.summary = std::move(model.data);
    } catch (const std::exception& e) {
        LoggerManager::warning(QStringLiteral("订单摘要无法读取: %1").arg(QString::fromStdString(e.what())));
    }
    co_return outcome;
}

QCoro::Task<std::optional<SimpleOrderInfoData>> GetOrderInfoServe::simple(qint64 orderId)
{
    SimpleReply outcome = co_await fetchSimple(orderId);
    co_return std::move(outcome.summary);
}

QCoro::Task<std::optional<QString>> GetOrderInfoServe::getSellerBaiduDiskAccess(qint64 orderId)
{
    HttpsClient client;
    Json query = Json::object();
    query["order_id"] = orderId;
    const std::optional<Json> reply = co_await client.get(SellerDriveAccessPath, query);
    // The order matters: contains must hold before the const lookup of "data", which may not be
    // used on a missing key.
    if (!reply || !reply->is_object() || !reply->contains("data") || !(*reply)["data"].is_string())
        co_return std::nullopt;
    try {
        const QString plain = DecryptServe::decryptAES(QString::fromStdString((*reply)["data"].get<std::string>()));
        // Parsed without exceptions: a parse error's text would quote the payload.
        const Json access = JsonText::read(plain).value_or(Json());
        // Text that did not parse has become a null Json by now, so it fails the object test and
        // takes the same path as a missing token.
        if (!access.is_object() || !access.contains("access_token") || !access["access_token"].is_string())
            throw std::runtime_error("the access holds no token");
        const QString token = QString::fromStdString(access["access_token"].get<std::string>());
        // An empty token is treated as a failure, so a caller that receives a value has a
        // non-empty one.
        if (token.isEmpty())
            throw std::runtime_error("the access token is empty");
        co_return token;
    } catch (const std::exception& e) {
        // The message names the fault only; the payload never reaches the log.
        LoggerManager::warning(QStringLiteral("卖家网盘授权无法读取: %1").arg(QString::fromStdString(e.what())));
        co_return std::nullopt;
    }
}
