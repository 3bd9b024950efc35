/*
 * Reads, writes and deletes a single authorisation record under one Storage key, converting it to
 * and from JSON on the way; a record that fails to convert is logged and then reported as absent.
 */
#include "services/drive/ConstantBaiduDiskAuth.h"

#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

std::optional<BaiduDiskAuthData> ConstantBaiduDiskAuth::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    if (!stored || !stored->is_object())
        return std::nullopt;
    try {
        return BaiduDiskAuthData::fromJson(*stored);
    } catch (const std::exception& e) {
        // The unreadable record is left in storage, so a later read meets it again.
        LoggerManager::warning(
            QStringLiteral("the stored drive authorisation does not read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QCoro::Task<bool> ConstantBaiduDiskAuth::setData(BaiduDiskAuthData data)
{
    co_return co_await Storage::setData(Key, data.toJson());
}

QCoro::Task<bool> ConstantBaiduDiskAuth::removeData() { co_return co_await Storage::remove(Key); }
