#include "services/core/Logout.h"

#include "chat/startup/InitTxim.h"
#include "chat/state/LoginUserInfo.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/chat/kit/ChatWaitingFiles.h"
#include "services/core/ConstantMyUserInfoManager.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"
#include "services/drive/ConstantBaiduDiskAuth.h"

#include <QCoroTimer>
#include <QScopeGuard>

namespace {
bool signingOut = false;
} // namespace

bool Logout::isRunning() { return signingOut; }

QCoro::Task<> Logout::whenEnded()
{
    // Its own waits are bounded (the transfers' wait, the stores' and the
    // chat client's time-outs), so this one is too.
    while (signingOut)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

QCoro::Task<> Logout::call()
{
    if (signingOut)
        co_return;
    signingOut = true;
    const auto ended = qScopeGuard([] { signingOut = false; });
    // Whose session this is, asked before anything is cleared: after the chat
    // service has put the user offline the chat answers that nobody is signed in.
    const qint64 leaving = GlobalData::userId;
    if (endTransfers)
        co_await endTransfers();
    // The token goes first: whoever navigates afterwards must find no session.
    co_await TokenService::clearData();
    co_await ConstantUserId::clearData();
    co_await ConstantMyUserInfoManager::removeData();
    // The next user must not inherit this one's profile, overdue pause included.
    GlobalData::myUserInfo.reset();
    GlobalData::isOverdue = false;
    GlobalData::isCloudSpaceFull = false;
    // Nor the drive access of this account.
    co_await ConstantBaiduDiskAuth::removeData();
    GlobalData::baiduDiskAuthData = {};

    kolvane::chat::ChatSdk& chat = kolvane::chat::ChatClientManager::instance().sdk();
    // A draft left in an open chat is the leaving account's: it is given to the
    // service before the chat signs out, and kept for the account if not taken.
    const auto signedIn = co_await chat.getLoginUser();
    const QString account
        = signedIn.ok() ? signedIn.data : (leaving != 0 ? InitTxim::chatUserId(leaving) : QString());
    auto keepingDrafts = kolvane::chat::ChatConversationModel::instance().keepDraftsAtSignOut(account);
    co_await keepingDrafts;
    const auto signedOut = co_await chat.logout();
    if (!signedOut.ok())
        LoggerManager::warning(
            QStringLiteral("chat sign-out refused (%1): %2").arg(signedOut.code).arg(signedOut.desc));
    kolvane::chat::ChatConversationModel::instance().clear();
    // Nor this account's friends and groups.
    kolvane::chat::ChatFriendshipModel::instance().clear();
    // Files dropped but not yet sent do not go out after the user has left.
    kolvane::chat::ChatWaitingFiles::instance().clearAll();
    // The chat views must not show this user's chat profile to the next one.
    if (const auto chatProfile = LoginUserInfo::registered())
        chatProfile->clear();
    GlobalData::tximTotalUnreadMessageCount().setValue(0);
    GlobalData::tximTotalUnreadFriendApplicationCount().setValue(0);
}
