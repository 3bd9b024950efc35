#include "services/core/ConstantUserId.h"

#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"

QCoro::Task<qint64> ConstantUserId::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    qint64 userId = 0;
    if (stored && !stored->is_null()) {
        // A broken value counts as nobody signed in; an exception thrown out
        // of a task would leave its awaiter waiting forever.
        if (const std::optional<qint64> stored_id = JsonText::integer<qint64>(*stored))
            userId = *stored_id;
        else
            LoggerManager::error(QStringLiteral("MyUserId does not hold an integer; treated as nobody signed in"));
    }
    GlobalData::userId = userId;
    co_return userId;
}

QCoro::Task<> ConstantUserId::setData(qint64 userId)
{
    GlobalData::userId = userId;
    // The id is stored only beside a stored token: a token that stayed in
    // memory for this run must not leave a later run with this id and the
    // token the credential store still holds, perhaps another user's.
    if (Storage::isStored(TokenService::TokenKey))
        co_await Storage::setData(Key, userId);
    else
        co_await Storage::keepForRun(Key, userId);
}

QCoro::Task<> ConstantUserId::clearData()
{
    GlobalData::userId = 0;
    co_await Storage::remove(Key);
}
