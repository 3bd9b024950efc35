#include "services/transfer/RecordedOriginals.h"

#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

// { user id: { order id: [ md5, … ] } }; a value of another form reads as none.
Json recordedLists()
{
    const std::optional<Json> stored = Storage::getData(RecordedOriginals::Key);
    return stored && stored->is_object() ? *stored : Json::object();
}

const Json* orderList(const Json& all, qint64 userId, qint64 orderId)
{
    const auto user = all.find(std::to_string(userId));
    if (user == all.end() || !user->is_object())
        return nullptr;
    const auto order = user->find(std::to_string(orderId));
    return order == user->end() || !order->is_array() ? nullptr : &*order;
}
} // namespace

bool RecordedOriginals::contains(qint64 userId, qint64 orderId, const QString& contentMd5)
{
    if (contentMd5.isEmpty())
        return false;
    const Json all = recordedLists();
    const Json* list = orderList(all, userId, orderId);
    if (!list)
        return false;
    const std::string wanted = contentMd5.toLower().toStdString();
    return std::any_of(
        list->begin(), list->end(), [&wanted](const Json& item) { return item.is_string() && item == wanted; });
}

QCoro::Task<bool> RecordedOriginals::add(qint64 userId, qint64 orderId, QString contentMd5)
{
    if (contentMd5.isEmpty() || contains(userId, orderId, contentMd5))
        co_return true;
    Json all = recordedLists();
    Json& user = all[std::to_string(userId)];
    if (!user.is_object())
        user = Json::object();
    Json& list = user[std::to_string(orderId)];
    if (!list.is_array())
        list = Json::array();
    list.push_back(contentMd5.toLower().toStdString());
    const bool stored = co_await Storage::setData(Key, std::move(all));
    if (!stored)
        LoggerManager::warning(QStringLiteral("已记录的原图未能保存：订单 %1").arg(orderId));
    co_return stored;
}
