#include "router/SimpleRouteService.h"

#include "router/Router.h"
#include "services/txim/tximService.h"

#include <QUrl>

namespace {
// The chat service opens the customer-service chat through this route.
[[maybe_unused]] const bool chatPageOpenerSet
    = (tximService::setChatPageOpener(&SimpleRouteService::routeToChatPage), true);
} // namespace

void SimpleRouteService::routeToChatPage(const nlohmann::ordered_json& conversation)
{
    const QString text = QString::fromStdString(conversation.dump());
    router().push(QStringLiteral("chatPage"),
        { { QStringLiteral("selectedConversation"), QString::fromLatin1(QUrl::toPercentEncoding(text)) } });
}

void SimpleRouteService::routeToManageImagePage(bool isBuyer, qint64 orderId)
{
    router().push(QStringLiteral("manageImage"),
        { { QStringLiteral("order_id"), QString::number(orderId) },
            { QStringLiteral("is_buyer"), isBuyer ? QStringLiteral("true") : QStringLiteral("false") } });
}
