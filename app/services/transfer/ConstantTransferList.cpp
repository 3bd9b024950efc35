#include "services/transfer/ConstantTransferList.h"

#include "platform/json/JsonText.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

#include <QCoroFuture>
#include <QtConcurrent>
#include <algorithm>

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

// How deep a task may lie when read on its own: in the stored value it sits
// two levels down (the object of accounts, the account's list), and a task
// kept from a damaged value is written back there.
constexpr int TaskDepth = JsonText::MaxDepth - 2;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the next account's part begins at or after `from`: its key (a user
// id, digits only) right after the value's opening brace or a comma, then
// ':' and '['; the index of the key's opening quote, or npos. No task has a
// key of digits and a quote inside a text is escaped, so damage in one part
// (a stray bracket, a text cut short) never hides where the next begins.
size_t nextPart(std::string_view text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] != '{' && text[i] != ',')
            continue;
        const size_t key = skipSpace(text, i + 1);
        size_t k = key + 1;
        while (k < text.size() && isDigit(text[k]))
            ++k;
        if (key >= text.size() || text[key] != '"' || k == key + 1 || k >= text.size() || text[k] != '"')
            continue;
        const size_t colon = skipSpace(text, k + 1);
        if (colon < text.size() && text[colon] == ':') {
            const size_t list = skipSpace(text, colon + 1);
            if (list < text.size() && text[list] == '[')
                return key;
        }
    }
    return std::string_view::npos;
}

// Where the next task begins after `from` and before `end`: an object after
// '[' or ',' whose first key is "id", as every stored task's is.
size_t nextTask(std::string_view text, size_t from, size_t end)
{
    for (size_t i = from; i < end; ++i) {
        if (text[i] != '[' && text[i] != ',')
            continue;
        const size_t open = skipSpace(text, i + 1);
        if (open >= end || text[open] != '{')
            continue;
        const size_t key = skipSpace(text, open + 1);
        if (key + 4 > end || text.substr(key, 4) != "\"id\"")
            continue;
        const size_t colon = skipSpace(text, key + 4);
        if (colon < end && text[colon] == ':')
            return open;
    }
    return end;
}

// The tasks of one account's list that read, the list starting at `at` (its
// '[') and the part ending at `end`. A task that does not read (malformed,
// cut short, too deep to be written back) is left out and the reading goes
// on at the next task.
Json readableTasks(std::string_view text, size_t at, size_t end)
{
    Json tasks = Json::array();
    at = skipSpace(text, at + 1);
    while (at < end) {
        // The list's end, or a stray bracket: any task after it is read still.
        if (text[at] == ']') {
            at = nextTask(text, at, end);
            continue;
        }
        const size_t length = valueEnd(text.substr(0, end), at);
        std::optional<Json> task;
        if (length != std::string_view::npos)
            task = JsonText::read<Json>(text.substr(at, length - at), TaskDepth);
        const size_t after = task ? skipSpace(text, length) : at;
        if (task)
            tasks.push_back(std::move(*task));
        if (task && after < end && (text[after] == ',' || text[after] == ']')) {
            at = text[after] == ',' ? skipSpace(text, after + 1) : after;
            continue;
        }
        // Damage: what follows it is read from the next task on.
        at = nextTask(text, task ? after : at + 1, end);
    }
    return tasks;
}

// Of a value that does not read whole, what does: every account's list read
// on its own, of it the tasks that read. A part that is no list is left out.
// Nothing when the value is not an object of accounts at all (the legacy
// one-list form).
std::optional<Json> readableLists(std::string_view text)
{
    const size_t open = skipSpace(text, 0);
    if (open >= text.size() || text[open] != '{')
        return std::nullopt;
    Json lists = Json::object();
    size_t part = nextPart(text, open);
    while (part != std::string_view::npos) {
        const size_t keyEnd = text.find('"', part + 1);
        const std::string owner(text.substr(part + 1, keyEnd - part - 1));
        const size_t list = text.find('[', keyEnd);
        const size_t next = nextPart(text, list + 1);
        const size_t end = next == std::string_view::npos ? text.size() : next;
        Json tasks = readableTasks(text, list, end);
        Json& kept = lists[owner];
        if (kept.is_null())
            kept = std::move(tasks);
        else
            kept.insert(kept.end(), tasks.begin(), tasks.end());
        part = next;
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
        std::string text = lists->dump();
        // What would not read back whole is not written: the next start
        // would find it damaged and put it aside again.
        if (!JsonText::withinDepth(text)) {
            LoggerManager::warning(QStringLiteral("the transfer list would not read back: not written"));
            return out;
        }
        out.text = QString::fromStdString(text);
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

namespace {
Json owedByAccount()
{
    std::optional<Json> stored = Storage::getData(OwedOrderNotices::Key);
    return stored && stored->is_object() ? std::move(*stored) : Json::object();
}

// The account's notices kept, through `change`, written at once (the store
// holds the value in memory as soon as it is given).
template <class Change> void changeOwed(qint64 userId, Change change)
{
    Json all = owedByAccount();
    Json& mine = all[ownerKey(userId)];
    if (!mine.is_array())
        mine = Json::array();
    change(mine);
    if (mine.empty())
        all.erase(ownerKey(userId));
    Storage::setData(OwedOrderNotices::Key, std::move(all));
}

// Each field read without throwing: a value damaged by hand reads as none.
qint64 integerOf(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it == entry.end() ? 0 : JsonText::integer<qint64>(*it).value_or(0);
}

bool flagOf(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

QString textOf(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool sameOrder(const Json& entry, qint64 orderId, bool refined)
{
    return entry.is_object() && integerOf(entry, "orderId") == orderId && flagOf(entry, "refined") == refined;
}
} // namespace

QList<OwedOrderNotices::Notice> OwedOrderNotices::of(qint64 userId)
{
    QList<Notice> owed;
    const Json all = owedByAccount();
    const auto mine = all.find(ownerKey(userId));
    if (mine == all.end() || !mine->is_array())
        return owed;
    for (const Json& entry : *mine) {
        if (!entry.is_object())
            continue;
        Notice notice;
        notice.orderId = integerOf(entry, "orderId");
        notice.refined = flagOf(entry, "refined");
        notice.count = integerOf(entry, "count");
        notice.id = textOf(entry, "id");
        notice.text = textOf(entry, "text");
        if (notice.orderId != 0 && (notice.count > 0 || !notice.id.isEmpty()))
            owed.append(notice);
    }
    return owed;
}

void OwedOrderNotices::owe(qint64 userId, qint64 orderId, bool refined, qint64 count)
{
    if (count <= 0)
        return;
    changeOwed(userId, [&](Json& mine) {
        for (Json& entry : mine) {
            if (sameOrder(entry, orderId, refined) && !entry.contains("id")) {
                entry["count"] = integerOf(entry, "count") + count;
                return;
            }
        }
        mine.push_back(Json { { "orderId", orderId }, { "refined", refined }, { "count", count } });
    });
}

qint64 OwedOrderNotices::takeCount(qint64 userId, qint64 orderId, bool refined)
{
    qint64 taken = 0;
    for (const Notice& notice : of(userId)) {
        if (notice.orderId == orderId && notice.refined == refined && notice.id.isEmpty())
            taken += notice.count;
    }
    if (taken == 0)
        return 0;
    changeOwed(userId, [&](Json& mine) {
        mine.erase(std::remove_if(mine.begin(), mine.end(),
                       [&](const Json& entry) { return sameOrder(entry, orderId, refined) && !entry.contains("id"); }),
            mine.end());
    });
    return taken;
}

void OwedOrderNotices::keepMade(qint64 userId, qint64 orderId, bool refined, QString id, QString text)
{
    changeOwed(userId, [&](Json& mine) {
        mine.push_back(Json { { "orderId", orderId }, { "refined", refined }, { "id", id.toStdString() },
            { "text", text.toStdString() } });
    });
}

void OwedOrderNotices::settle(qint64 userId, QString id)
{
    changeOwed(userId, [&](Json& mine) {
        mine.erase(std::remove_if(mine.begin(), mine.end(),
                       [&](const Json& entry) { return entry.is_object() && textOf(entry, "id") == id; }),
            mine.end());
    });
}
