/*
 * Fetches an order's script and parses it into shots. The read method keeps an unknown script
 * apart from an empty one, and orderScriptList builds on it.
 */
#include "services/script/GetScriptServe.h"

#include "models/common/JsonReadError.h"
#include "models/order/MovieScriptModel.h"
#include "services/core/HttpsClient.h"
#include "services/order/OrderReplyToken.h"

#include <QDebug>

using Json = nlohmann::ordered_json;

QCoro::Task<QList<MovieScriptData>> GetScriptServe::orderScriptList(qint64 orderId)
{
    auto reading = read(orderId);
    const std::optional<QList<MovieScriptData>> shots = co_await reading;
    // Here the difference is dropped: an unknown script and an empty one both become an empty
    // list.
    co_return shots.value_or(QList<MovieScriptData>());
}

QCoro::Task<std::optional<QList<MovieScriptData>>> GetScriptServe::read(qint64 orderId)
{
    Json query = Json::object();
    query["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(Path, std::move(query));
    if (!reply)
        co_return std::nullopt;
    // Comes before the parsing, so a refusal or a reply whose shots cannot be read still renews
    // the session.
    co_await OrderReplyToken::renew(*reply);
    try {
        const MovieScriptModel model = MovieScriptModel::fromJson(*reply);
        // A refusal's empty list says nothing of what is stored.
        if (model.code != 0 && model.data.isEmpty())
            co_return std::nullopt;
        co_return model.data;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("脚本数据无法读取: ") + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}
