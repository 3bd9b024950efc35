/*
 * Turns requests from lower layers into router navigations, passing ids, flags and JSON as query
 * text. The constants in the unnamed namespace hand over the chat and transfer-list openers during
 * static initialisation, so those layers reach the pages without calling the router themselves.
 * The transfer list opens on a status group worked out from the batch's tasks at the moment of the
 * call.
 */
#include "router/SimpleRouteService.h"

#include "platform/views/FullScreenGallery.h"
#include "provider/TransfersProvider.h"
#include "router/Router.h"
#include "services/txim/tximService.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/overlay/OverlayHost.h"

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
    // Percent-encoding leaves ASCII only, so the Latin-1 conversion loses nothing: {"a":1} travels
    // as %7B%22a%22%3A1%7D. dump() throws when a string in the record is not valid UTF-8.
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

QString SimpleRouteService::transferGroupOf(quint64 batch)
{
    // One waiting or running task decides at once; otherwise a failed or paused one outweighs the
    // done ones: Done, Failed, Done gives "4,5".
    bool failed = false;
    bool done = false;
    const QList<TransfersProvider::Task> tasks = TransfersProvider::instance().tasksOfBatch(batch);
    for (const TransfersProvider::Task& task : tasks) {
        switch (task->status) {
        case TransfersModel::Done:
            done = true;
            break;
        case TransfersModel::Paused:
        case TransfersModel::Failed:
            failed = true;
            break;
        default:
            // Still waiting or running: the list of those holds it.
            return QStringLiteral("1,2");
        }
    }
    if (failed)
        return QStringLiteral("4,5");
    return done ? QStringLiteral("3") : QStringLiteral("1,2");
}

void SimpleRouteService::routeToTransferList(bool keepHistory, quint64 batch)
{
    // The viewer lies over the pages; closed, it leaves the list in sight.
    if (QWidget* root = OverlayHost::root()) {
        for (auto* viewer : root->findChildren<kolvane::views::FullScreenGallery*>(Qt::FindDirectChildrenOnly))
            viewer->close();
    }
    const RouteQuery group { { QStringLiteral("status"), transferGroupOf(batch) } };
    // go() runs with its default Leave::Ask here, so pages holding unsaved work are asked for
    // first.
    if (keepHistory)
        router().push(QStringLiteral("transferList"), group);
    else
        router().go(QStringLiteral("transferList"), group);
}
