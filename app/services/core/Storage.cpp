/*
 * Holds the preferences as JSON text in one state for the whole process and passes each change on
 * to the store its key belongs to. `init` has to finish first: until then reads give nothing and
 * writes and removals give false. Reads look in the map alone. `setData` turns a value into text
 * and hands it to `setText`, which updates the map, marks the key as unstored, waits for the store
 * and lifts the mark on success. A failure noted by `credentialStoreFailed` turns the credential
 * store off for the rest of the run, so later writes of protected keys fail without asking it.
 */
#include "services/core/Storage.h"

#include "platform/channels/PluginChannel.h"
#include "platform/json/JsonText.h"
#include "services/core/CredentialStore.h"
#include "services/core/LogRedactor.h"

#include <QDebug>
#include <QHash>
#include <QSet>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

namespace {
struct StorageState {
    // Set at the end of a successful `init`. When the preferences cannot be read it stays false,
    // and writes are refused rather than made on top of contents nobody has seen.
    bool opened = false;
    bool credentialsAvailable = true;
    // Limits the warning in `credentialStoreFailed` to one, however many protected keys fail
    // afterwards.
    bool warned = false;
    QString credentialService = Storage::DefaultCredentialService;
    QHash<QString, QString> texts; // key → JSON text
    QSet<QString> unstored; // keys whose value in memory is not the stored one
};

StorageState& storageState()
{
    // The coroutines below keep a reference to this object across their waits. That holds because
    // it lives as long as the process and `resetForTest` assigns into it instead of replacing it.
    static StorageState s;
    return s;
}

const QString GetAll = QStringLiteral("getAll");
const QString Set = QStringLiteral("set");
const QString Remove = QStringLiteral("remove");

PluginChannel preferences() { return PluginChannel(kolvane::channels::plugin::Preferences); }

void printWriteFailure(const QString& error)
{
    qWarning().noquote() << QStringLiteral("存储数据失败: ") + LogRedactor::scrub(error);
}
// A string that is not valid UTF-8 has no JSON form.
std::optional<QString> jsonText(const nlohmann::ordered_json& value)
{
    // `dump` throws on a string that is not valid UTF-8. Caught here, it becomes a refused write
    // instead of an exception that leaves through the caller's task.
    try {
        return QString::fromStdString(value.dump());
    } catch (const std::exception& e) {
        printWriteFailure(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
} // namespace

bool Storage::credentialStoreAvailable() { return storageState().credentialsAvailable; }

bool Storage::isOpen() { return storageState().opened; }

void Storage::credentialStoreFailed(const QString& error)
{
    StorageState& s = storageState();
    // Set before the check of `warned`, so the store counts as off even when the warning was
    // printed earlier.
    s.credentialsAvailable = false;
    if (s.warned)
        return;
    s.warned = true;
    qWarning().noquote() << QStringLiteral("凭据存储不可用 (%1): %2 只保存在内存中，本次运行结束后不再保留")
                                .arg(LogRedactor::scrub(error), ProtectedKeys.join(QStringLiteral(", ")));
}

QCoro::Task<> Storage::init()
{
    StorageState& s = storageState();
    const ChannelReply reply = co_await preferences().call(GetAll);
    if (!reply.ok) {
        qWarning().noquote() << "preferences could not be opened:" << reply.error;
        co_return;
    }
    // Collected apart from the state and moved in at the end, so nobody sees a half-loaded set of
    // keys between the waits.
    QHash<QString, QString> texts;
    const QVariantMap plain = reply.value.toMap();
    for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
        // A protected key never comes from the plain file, whatever it holds.
        if (isProtectedKey(it.key()))
            continue;
        if (it.value().typeId() == QMetaType::Bool)
            texts.insert(it.key(), it.value().toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else
            texts.insert(it.key(), it.value().toString());
    }
    for (const QString& key : ProtectedKeys) {
        // Asked again in each round because the round before may have turned the store off. If the
        // second key, "AppConfig", finds it unavailable, the remaining four are not tried. A key
        // with any other status than Ok is simply absent from memory.
        if (!s.credentialsAvailable)
            break;
        const CredentialStore::Result found = co_await CredentialStore::read(s.credentialService, key);
        if (found.status == CredentialStore::Status::Ok)
            texts.insert(key, found.value);
        else if (found.status == CredentialStore::Status::Unavailable)
            credentialStoreFailed(found.error);
    }
    s.texts = std::move(texts);
    s.opened = true;
}

std::optional<nlohmann::ordered_json> Storage::getData(const QString& key)
{
    const StorageState& s = storageState();
    if (!s.opened)
        return std::nullopt;
    const auto it = s.texts.constFind(key);
    if (it == s.texts.constEnd())
        return std::nullopt;
    return JsonText::read(*it);
}

std::optional<QString> Storage::getText(const QString& key)
{
    const StorageState& s = storageState();
    const auto it = s.texts.constFind(key);
    if (!s.opened || it == s.texts.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<bool> Storage::setData(QString key, nlohmann::ordered_json value)
{
    if (!storageState().opened) {
        printWriteFailure(QString::fromLatin1("the preferences store is not open"));
        co_return false;
    }
    // Converted before memory is touched: a value without a JSON form leaves the previous one in
    // place.
    const std::optional<QString> text = jsonText(value);
    if (!text)
        co_return false;
    co_return co_await setText(key, *text);
}

QCoro::Task<bool> Storage::setText(QString key, QString value)
{
    StorageState& s = storageState();
    if (!s.opened) {
        printWriteFailure(QString::fromLatin1("the preferences store is not open"));
        co_return false;
    }
    // This call's own value, compared with the map after the wait to see whether another write
    // came in between.
    const std::optional<QString> text = value;
    s.texts.insert(key, *text);
    // Until the store has answered, memory is ahead of it.
    s.unstored.insert(key);

    if (isProtectedKey(key)) {
        // Kept for this run only when the store is unavailable; never
        // written to a plain file.
        if (!s.credentialsAvailable) {
            // The value is already in the map and stays marked as unstored, so it can be read in
            // this run although the result is false.
            printWriteFailure(QStringLiteral("%1: the credential store is unavailable").arg(key));
            co_return false;
        }
        const CredentialStore::Result written = co_await CredentialStore::write(s.credentialService, key, *text);
        if (written.status != CredentialStore::Status::Ok) {
            // Here any status but Ok turns the store off, while `init` and `remove` do so for
            // Unavailable alone.
            credentialStoreFailed(written.error);
            printWriteFailure(QStringLiteral("%1: %2").arg(key, written.error));
            co_return false;
        }
    } else {
        // Named first: g++ 12 cannot keep an initializer list alive across co_await.
        QVariantList arguments { key, *text };
        const ChannelReply reply = co_await preferences().call(Set, std::move(arguments));
        if (!reply.ok) {
            printWriteFailure(reply.error);
            co_return false;
        }
    }
    // A later write of the same key may have overtaken this one.
    if (s.texts.value(key) == *text)
        s.unstored.remove(key);
    // Reports this write's own fate, not whether the key is settled. If "1" is being written and
    // "2" is set meanwhile, the answer for "1" still gives true, but the key stays unstored until
    // "2" has been answered.
    co_return true;
}

namespace {
// Deletes the stored copy and leaves memory and its marks alone; the callers look after those. For
// a protected key it gives false without asking when the credential store is off.
QCoro::Task<bool> removeStored(QString key)
{
    StorageState& s = storageState();
    if (Storage::isProtectedKey(key)) {
        if (!s.credentialsAvailable)
            co_return false;
        const CredentialStore::Result removed = co_await CredentialStore::remove(s.credentialService, key);
        co_return removed.status != CredentialStore::Status::Unavailable;
    }
    QVariantList arguments { key };
    const ChannelReply reply = co_await preferences().call(Remove, std::move(arguments));
    co_return reply.ok;
}
} // namespace

QCoro::Task<bool> Storage::keepForRun(QString key, nlohmann::ordered_json value)
{
    StorageState& s = storageState();
    if (!s.opened)
        co_return false;
    const std::optional<QString> text = jsonText(value);
    if (!text)
        co_return false;
    s.texts.insert(key, *text);
    // Marked and never unmarked here, because the store is not meant to hold this value;
    // `isStored` gives false until a later `setText` succeeds.
    s.unstored.insert(key);
    // False means an older copy may still be in the store. The value in memory is kept either way.
    co_return co_await removeStored(key);
}

bool Storage::isStored(const QString& key)
{
    const StorageState& s = storageState();
    return s.opened && s.texts.contains(key) && !s.unstored.contains(key);
}

QCoro::Task<bool> Storage::remove(QString key)
{
    StorageState& s = storageState();
    if (!s.opened)
        co_return false;
    // Memory goes first, so reads stop finding the key at once, even when the store then fails to
    // remove it.
    s.texts.remove(key);
    s.unstored.remove(key);
    if (isProtectedKey(key) && s.credentialsAvailable) {
        const CredentialStore::Result removed = co_await CredentialStore::remove(s.credentialService, key);
        if (removed.status == CredentialStore::Status::Unavailable) {
            credentialStoreFailed(removed.error);
            co_return false;
        }
        co_return true;
    }
    // Reached by plain keys, and by protected ones while the credential store is off; for those
    // `removeStored` gives false at once.
    co_return co_await removeStored(key);
}

void Storage::resetForTest(const QString& credentialService)
{
    StorageState& s = storageState();
    // `opened` is false again, so `init` must run before the next read or write. The stores
    // themselves are not touched.
    s = StorageState {};
    s.credentialService = credentialService;
}
