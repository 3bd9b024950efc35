/*
 * Posts an order's two phase numbers and reduces the reply to a bool, renewing the session or
 * showing a toast on the way.
 */
#include "services/order/UpdateOrderServe.h"

#include "models/common/ResponseEnvelope.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/order/OrderReplyToken.h"

#include <QPointer>
#include <QWidget>

using Json = nlohmann::ordered_json;

QCoro::Task<bool> UpdateOrderServe::updateOrderInfo(
    int buyerPhaseSort, int sellerPhaseSort, qint64 orderId, QWidget* context)
{
    // The widget may be destroyed while the request is awaited. The guarded pointer is then null,
    // so the toast is skipped and false is still returned.
    QPointer<QWidget> view(context);
    Json body = Json::object();
    body["order_id"] = orderId;
    body["buyer_phase_sort"] = buyerPhaseSort;
    body["seller_phase_sort"] = sellerPhaseSort;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(Path, std::move(body));
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (envelope && envelope->ok()) {
        co_await OrderReplyToken::renew(*reply);
        co_return true;
    }
    QString message = envelope ? envelope->message : QString();
    // A missing envelope and an envelope without a message both end in the same fallback text.
    if (message.isEmpty())
        message = ResponseEnvelope::NoReplyMessage;
    if (view)
        ServiceNotifier::notify(view, ServiceNotifier::Kind::Error, message);
    co_return false;
}
