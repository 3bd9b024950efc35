/*
 * Saves and reads back the configuration as one JSON value in Storage, under a single key.
 */
#include "services/core/ConstantAppConfig.h"

#include "services/core/Storage.h"

QCoro::Task<> ConstantAppConfig::setData(nlohmann::ordered_json config) { co_await Storage::setData(Key, config); }

QCoro::Task<std::optional<nlohmann::ordered_json>> ConstantAppConfig::getData()
{
    std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    // Callers can look up members without checking the type first.
    if (!stored || !stored->is_object())
        co_return std::nullopt;
    co_return stored;
}
