#include "services/order/GetOrderInfoServe.h"

#include "models/order/SimpleOrderInfoModel.h"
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
