#include "router/SignOutRoute.h"

#include "chat/startup/InitTxim.h"
#include "provider/TransfersProvider.h"
#include "router/Router.h"
#include "services/core/GlobalData.h"
#include "services/core/Logout.h"
#include "services/core/WindowService.h"
#include "widgets/DialogManager.h"
#include "widgets/dialogManager/SimpleAlert.h"

#include <QPointer>

namespace {
// The chat service ends the session through this route.
[[maybe_unused]] const bool chatSignOutSet = (InitTxim::setSignOut(&SignOutRoute::endedByService), true);
} // namespace

QCoro::Task<> SignOutRoute::leave()
{
    if (Logout::isRunning())
        co_return;
    // The stored token must be gone before sign-in is opened, or sign-in
    // would send the user straight back to the order list.
    co_await Logout::call();
    // Small and centred, as at start without a session.
    co_await WindowService::resizeFixedMinimum(WindowService::SignedOutSize);
    // The session is gone: nobody is asked. What could be kept for the
    // account was kept before (endedByService), or let go by the user.
    Router::instance().go(QStringLiteral("login"), {}, Router::Leave::Discard);
}

QCoro::Task<> SignOutRoute::endedByService()
{
    if (Logout::isRunning())
        co_return;
    Router::instance().keepUnsavedWork(GlobalData::userId);
    co_await leave();
}

QCoro::Task<> SignOutRoute::endTransfers()
{
    TransfersProvider& queue = TransfersProvider::instance();
    // Up to ten seconds with nothing changing on screen would read as a
    // sign-out that did nothing.
    QPointer<QWidget> notice;
    if (queue.isCommitting()) {
        notice = new SimpleAlert(Logout::WaitingForTransfersText);
        DialogManager::open(nullptr, notice, DialogManager::Closing::ByContentOnly);
    }
    co_await queue.endSession();
    if (notice)
        DialogManager::dismiss(notice);
}
