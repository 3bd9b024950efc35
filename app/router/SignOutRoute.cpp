#include "router/SignOutRoute.h"

#include "chat/startup/InitTxim.h"
#include "router/Router.h"
#include "services/core/Logout.h"
#include "services/core/WindowService.h"

namespace {
// The chat service ends the session through this route.
[[maybe_unused]] const bool chatSignOutSet = (InitTxim::setSignOut(&SignOutRoute::leave), true);
} // namespace

QCoro::Task<> SignOutRoute::leave()
{
    // The stored token must be gone before sign-in is opened, or sign-in
    // would send the user straight back to the order list.
    co_await Logout::call();
    // Small and centred, as at start without a session.
    co_await WindowService::resizeFixedMinimum(WindowService::SignedOutSize);
    // The session is gone: no page can keep its work, so none is asked.
    Router::instance().go(QStringLiteral("login"), {}, Router::Leave::Discard);
}
