/*
 * Passes a reply's non-empty text token to TokenService; other replies have no effect, so callers
 * need not check first.
 */
#include "services/order/OrderReplyToken.h"

#include "services/core/TokenService.h"

QCoro::Task<> OrderReplyToken::renew(nlohmann::ordered_json reply)
{
    if (!reply.is_object())
        co_return;
    const auto it = reply.find("token");
    if (it == reply.end() || !it->is_string() || it->get<std::string>().empty())
        co_return;
    co_await TokenService::renewData(QString::fromStdString(it->get<std::string>()));
}
