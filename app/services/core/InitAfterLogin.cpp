#include "services/core/InitAfterLogin.h"

#include "chat/startup/InitTxim.h"
#include "services/core/GlobalData.h"

QCoro::Task<> InitAfterLogin::init(qint64 userId)
{
    GlobalData::userId = userId;
    // A new start-up object initialises the chat kit afresh and, with the
    // session now stored, signs this user in to chat.
    InitTxim initTxim;
    co_await initTxim.initIMSDKAndAddIMListeners();
}
