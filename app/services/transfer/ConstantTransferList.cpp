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

// Every account's list as stored; nothing when the value is not an object of
// lists (damaged, or the legacy one-list form).
std::optional<Json> storedLists(const QString& text)
{
    // Through the depth limit: a value nested deep enough would overflow the
    // stack when it is copied or written out again.
    std::optional<Json> stored = JsonText::read<Json>(text);
    if (!stored || !stored->is_object())
        return std::nullopt;
    return stored;
}

// The stored value, whole, under the aside key: what did not read may still
// be someone's list, and the next write would otherwise be its end. Not
// awaited by its callers: the store takes the value into memory at once.
QCoro::Task<> keepAside(QString text, QString why)
{
    if (Storage::getText(ConstantTransferList::UnreadableKey) == text)
        co_return;
    LoggerManager::warning(QStringLiteral("the stored transfer list does not read (%1): kept aside under %2")
                               .arg(why, ConstantTransferList::UnreadableKey));
    co_await Storage::setText(ConstantTransferList::UnreadableKey, text);
}

struct ListsText {
    std::optional<QString> text;
    // The value written over did not read as lists: it goes aside first.
    bool storedUnreadable = false;
};

// The whole value as JSON text, with the account's list put in; no text when
// a text of it has no JSON form.
ListsText listsText(const std::optional<QString>& stored, const std::string& owner, const QList<TransfersModel>& list)
{
    ListsText out;
    try {
        std::optional<Json> lists = stored ? storedLists(*stored) : Json::object();
        out.storedUnreadable = !lists;
        if (!lists)
            lists = Json::object();
        Json tasks = Json::array();
        for (const TransfersModel& task : list)
            tasks.push_back(task.toMap());
        (*lists)[owner] = std::move(tasks);
        out.text = QString::fromStdString(lists->dump());
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("the transfer list has no stored form: %1").arg(QString::fromUtf8(e.what())));
    }
    return out;
}

// A plain function starts the worker: g++ 12 destroys the captures of a
// lambda made inside a coroutine's co_await expression twice.
QFuture<ListsText> listsTextLater(
    const std::optional<QString>& stored, const std::string& owner, const QList<TransfersModel>& list)
{
    return QtConcurrent::run(listsText, stored, owner, list);
}

bool knownStatus(qint64 status) { return status >= TransfersModel::Waiting && status <= TransfersModel::Failed; }
} // namespace

std::optional<QList<TransfersModel>> ConstantTransferList::getData(qint64 userId)
{
    const std::optional<QString> text = Storage::getText(Key);
    if (!text)
        return std::nullopt;
    const std::optional<Json> lists = storedLists(*text);
    if (!lists) {
        keepAside(*text, QStringLiteral("no list per account"));
        return std::nullopt;
    }
    const auto it = lists->find(ownerKey(userId));
    if (it == lists->end())
        return std::nullopt;
    if (!it->is_array()) {
        keepAside(*text, QStringLiteral("the account's list is no list"));
        return std::nullopt;
    }
    QList<TransfersModel> tasks;
    int unreadable = 0;
    QString firstError;
    for (const Json& item : *it) {
        try {
            TransfersModel task = TransfersModel::fromMap(item);
            if (!knownStatus(task.status))
                task.status = TransfersModel::Failed;
            tasks.append(std::move(task));
        } catch (const std::exception& e) {
            if (unreadable++ == 0)
                firstError = QString::fromUtf8(e.what());
        }
    }
    if (unreadable > 0)
        keepAside(*text, QStringLiteral("%1 of %2 tasks left out: %3").arg(unreadable).arg(it->size()).arg(firstError));
    return tasks;
}

QCoro::Task<bool> ConstantTransferList::setData(qint64 userId, QList<TransfersModel> list)
{
    // A list of a thousand tasks takes tens of milliseconds to write out:
    // done on a worker, so the window never waits for it.
    const std::optional<QString> stored = Storage::getText(Key);
    QFuture<ListsText> writing = listsTextLater(stored, ownerKey(userId), list);
    const ListsText written = co_await writing;
    if (!written.text)
        co_return false;
    if (written.storedUnreadable && stored)
        co_await keepAside(*stored, QStringLiteral("no list per account"));
    co_return co_await Storage::setText(Key, *written.text);
}

std::optional<QList<TransfersModel>> ConstantTransferList::getData() { return getData(GlobalData::userId); }

QCoro::Task<bool> ConstantTransferList::setData(QList<TransfersModel> list)
{
    return setData(GlobalData::userId, std::move(list));
}
