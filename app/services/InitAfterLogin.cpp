/*
 * Publishes the given user id in GlobalData and completes without suspending.
 */
#include "services/InitAfterLogin.h"

#include "services/GlobalData.h"

QCoro::Task<> InitAfterLogin::init(qint64 userId)
{
    GlobalData::userId = userId;
    co_return;
}
