/*
 * Keeps one phone number in Storage as a JSON string, which is replaced, read or removed under the
 * same key.
 */
#include "services/core/ConstantPhoneService.h"

#include "services/core/Storage.h"

QCoro::Task<> ConstantPhoneService::setData(QString phone) { co_await Storage::setData(Key, phone.toStdString()); }

QCoro::Task<std::optional<QString>> ConstantPhoneService::getData()
{
    const std::optional<nlohmann::ordered_json> stored = Storage::getData(Key);
    // The type is checked first because get<std::string> throws on any other JSON type.
    if (!stored || !stored->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(stored->get<std::string>());
}

QCoro::Task<> ConstantPhoneService::clearData() { co_await Storage::remove(Key); }
