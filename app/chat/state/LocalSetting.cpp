#include "chat/state/LocalSetting.h"

#include "services/core/Storage.h"

namespace {
std::optional<bool> readFlag(const QString& key)
{
    const std::optional<nlohmann::ordered_json> value = Storage::getData(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}
} // namespace

LocalSetting::LocalSetting() { loadSettingsFromLocal(); }

QCoro::Task<> LocalSetting::loadSettingsFromLocal()
{
    // The store is loaded once at start-up; reads are synchronous from then on.
    m_onlineStatus = readFlag(OnlineStatusKey);
    m_readingStatus = readFlag(ReadingStatusKey);
    m_loaded = true;
    Q_EMIT changed();
    co_return;
}
