#include "router/SimpleRouteService.h"

#include "router/Router.h"
#include "services/txim/tximService.h"
#include "widgets/CustomSnackbar.h"

#include <QUrl>

namespace {
// The chat service opens the customer-service chat through this route.
[[maybe_unused]] const bool chatPageOpenerSet
    = (tximService::setChatPageOpener(&SimpleRouteService::routeToChatPage), true);
// The toasts of added transfers open the list through this route.
[[maybe_unused]] const bool transferListOpenerSet
    = (setTransferListOpener(&SimpleRouteService::routeToTransferList), true);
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

void SimpleRouteService::routeToTransferList(bool keepHistory)
{
    // A task just added waits or already runs: the list of those two holds it,
    // where the list of waiting tasks alone would be empty once it has started.
    const RouteQuery addedTasks { { QStringLiteral("status"), QStringLiteral("1,2") } };
    if (keepHistory)
        router().push(QStringLiteral("transferList"), addedTasks);
    else
        router().go(QStringLiteral("transferList"), addedTasks);
}
