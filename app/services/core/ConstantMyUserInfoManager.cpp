/*
 * Removes one leftover key from Storage and neither reads nor writes it.
 */
#include "services/core/ConstantMyUserInfoManager.h"

#include "services/core/Storage.h"

QCoro::Task<> ConstantMyUserInfoManager::removeData() { co_await Storage::remove(Key); }
