/*
 * Keeps the user id in storage and mirrors it in GlobalData::userId, where 0 stands for no user.
 */
#include "services/ConstantUserId.h"

#include "models/common/JsonReadError.h"
#include "services/GlobalData.h"
#include "services/Storage.h"

QCoro::Task<qint64> ConstantUserId::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    qint64 userId = 0;
    if (stored && !stored->is_null()) {
        // Thrown before the assignment below, so a malformed entry leaves GlobalData::userId as it
        // was.
        if (!stored->is_number_integer())
            throw JsonReadError("MyUserId does not hold an integer");
        userId = stored->get<qint64>();
    }
    GlobalData::userId = userId;
    co_return userId;
}

QCoro::Task<> ConstantUserId::setData(qint64 userId)
{
    // Set before the await, so code running meanwhile already sees the new id.
    GlobalData::userId = userId;
    co_await Storage::setData(Key, userId);
}

QCoro::Task<> ConstantUserId::clearData()
{
    GlobalData::userId = 0;
    co_await Storage::remove(Key);
}
