#include "services/core/ConstantUserId.h"

#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

QCoro::Task<qint64> ConstantUserId::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    qint64 userId = 0;
    if (stored && !stored->is_null()) {
        // A broken value counts as nobody signed in; an exception thrown out
        // of a task would leave its awaiter waiting forever.
        if (stored->is_number_integer())
            userId = stored->get<qint64>();
        else
            LoggerManager::error(QStringLiteral("MyUserId does not hold an integer; treated as nobody signed in"));
    }
    GlobalData::userId = userId;
    co_return userId;
}

QCoro::Task<> ConstantUserId::setData(qint64 userId)
{
    GlobalData::userId = userId;
    co_await Storage::setData(Key, userId);
}

QCoro::Task<> ConstantUserId::clearData()
{
    GlobalData::userId = 0;
    co_await Storage::remove(Key);
}
