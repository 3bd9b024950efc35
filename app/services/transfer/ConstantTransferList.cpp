#include "services/transfer/ConstantTransferList.h"

#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace {
using Json = nlohmann::ordered_json;

std::string ownerKey(qint64 userId) { return std::to_string(userId); }

// Every account's list as stored, the legacy one-list form as none.
Json storedLists(const std::optional<QString>& text)
{
    if (!text)
        return Json::object();
    // Through the depth limit: a value nested deep enough would overflow the
    // stack when it is copied or written out again.
    std::optional<Json> stored = JsonText::read<Json>(*text);
    return stored && stored->is_object() ? std::move(*stored) : Json::object();
}

// The whole value as JSON text, with the account's list put in; nothing when
// a text of it has no JSON form.
std::optional<QString> listsText(
    const std::optional<QString>& stored, const std::string& owner, const QList<TransfersModel>& list)
{
    try {
        Json lists = storedLists(stored);
        Json out = Json::array();
        for (const TransfersModel& task : list)
            out.push_back(task.toMap());
        lists[owner] = std::move(out);
        return QString::fromStdString(lists.dump());
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("the transfer list has no stored form: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// A plain function starts the worker: g++ 12 destroys the captures of a
// lambda made inside a coroutine's co_await expression twice.
QFuture<std::optional<QString>> listsTextLater(
    const std::optional<QString>& stored, const std::string& owner, const QList<TransfersModel>& list)
{
    return QtConcurrent::run(listsText, stored, owner, list);
}
} // namespace

std::optional<QList<TransfersModel>> ConstantTransferList::getData(qint64 userId)
{
    const Json lists = storedLists(Storage::getText(Key));
    const auto it = lists.find(ownerKey(userId));
    if (it == lists.end() || !it->is_array())
        return std::nullopt;
    try {
        return TransfersModel::fromMapList(*it);
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("the stored transfer list does not read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QCoro::Task<bool> ConstantTransferList::setData(qint64 userId, QList<TransfersModel> list)
{
    // A list of a thousand tasks takes tens of milliseconds to write out:
    // done on a worker, so the window never waits for it.
    QFuture<std::optional<QString>> writing = listsTextLater(Storage::getText(Key), ownerKey(userId), list);
    const std::optional<QString> text = co_await writing;
    if (!text)
        co_return false;
    co_return co_await Storage::setText(Key, *text);
}

std::optional<QList<TransfersModel>> ConstantTransferList::getData() { return getData(GlobalData::userId); }

QCoro::Task<bool> ConstantTransferList::setData(QList<TransfersModel> list)
{
    return setData(GlobalData::userId, std::move(list));
}
