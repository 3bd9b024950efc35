/*
 * Removes the entry stored under Key, finishing once Storage has.
 */
#include "services/ConstantMyUserInfoManager.h"

#include "services/Storage.h"

QCoro::Task<> ConstantMyUserInfoManager::removeData() { co_await Storage::remove(Key); }
