#include "services/order/GetOrderInfoServe.h"

#include "models/order/SimpleOrderInfoModel.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/order/OrderReplyToken.h"

using Json = nlohmann::ordered_json;

QCoro::Task<std::optional<SimpleOrderInfoData>> GetOrderInfoServe::simple(qint64 orderId)
{
    HttpsClient client;
    Json query = Json::object();
    query["order_id"] = orderId;
    const std::optional<Json> reply = co_await client.get(SimplePath, query);
    if (!reply || !reply->is_object())
        co_return std::nullopt;
    co_await OrderReplyToken::renew(*reply);
    try {
        co_return SimpleOrderInfoModel::fromJson(*reply).data;
    } catch (const std::exception& e) {
        LoggerManager::warning(QStringLiteral("订单摘要无法读取: %1").arg(QString::fromStdString(e.what())));
        co_return std::nullopt;
    }
}
