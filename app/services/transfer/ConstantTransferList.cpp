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

// Where the JSON value starting at `at` ends (one past its last character);
// npos when the text ends first. Counts brackets outside strings without
// descending, so that a part nested too deep to read costs no stack.
size_t valueEnd(std::string_view text, size_t at)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                if (depth == 0)
                    return i + 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
            break;
        case ',':
            if (depth == 0)
                return i;
            break;
        default:
            break;
        }
    }
    return std::string_view::npos;
}

size_t skipSpace(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
        ++at;
    return at;
}

// Of a value that does not read whole, what does: every account's list, of
// it the tasks that read as JSON, up to where the text breaks off. A part
// that is no list, or a task that does not read (too deep, malformed), is
// left out; the rest of the value is still read. Nothing when the value is
// not an object of accounts at all (the legacy one-list form).
std::optional<Json> readableLists(std::string_view text)
{
    size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{')
        return std::nullopt;
    Json lists = Json::object();
    at = skipSpace(text, at + 1);
    while (at < text.size() && text[at] == '"') {
        const size_t keyEnd = valueEnd(text, at);
        if (keyEnd == std::string_view::npos)
            break;
        const std::optional<Json> key = JsonText::read<Json>(text.substr(at, keyEnd - at));
        at = skipSpace(text, keyEnd);
        if (!key || !key->is_string() || at >= text.size() || text[at] != ':')
            break;
        at = skipSpace(text, at + 1);
        if (at < text.size() && text[at] == '[') {
            Json tasks = Json::array();
            at = skipSpace(text, at + 1);
            bool cut = false;
            while (!cut && at < text.size() && text[at] != ']') {
                const size_t end = valueEnd(text, at);
                cut = end == std::string_view::npos;
                if (cut)
                    break;
                if (std::optional<Json> task = JsonText::read<Json>(text.substr(at, end - at)))
                    tasks.push_back(std::move(*task));
                at = skipSpace(text, end);
                if (at < text.size() && text[at] == ',')
                    at = skipSpace(text, at + 1);
                else if (at < text.size() && text[at] != ']')
                    cut = true;
            }
            lists[key->get<std::string>()] = std::move(tasks);
            if (cut || at >= text.size())
                break;
            at = skipSpace(text, at + 1);
        } else {
            const size_t end = valueEnd(text, at);
            if (end == std::string_view::npos)
                break;
            at = skipSpace(text, end);
        }
        if (at < text.size() && text[at] == ',')
            at = skipSpace(text, at + 1);
        else
            break;
    }
    return lists;
}

std::optional<Json> readableLists(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return readableLists(std::string_view(bytes.constData(), size_t(bytes.size())));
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
        // The other accounts' tasks that do read stay theirs.
        if (!lists)
            lists = readableLists(*stored);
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
    std::optional<Json> lists = storedLists(*text);
    if (!lists) {
        keepAside(*text, QStringLiteral("no list per account"));
        // Damage elsewhere in the value (another account's part) leaves this
        // account's tasks that read.
        lists = readableLists(*text);
        if (!lists)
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
