/*
 * Keeps which pictures are recorded with which orders in a SQLite table, answering from memory
 * where it can. The first call to `opening` queues one job on the single worker thread that makes
 * the file ready and moves the old stored value in; later calls share its future. Additions enter
 * the in-memory set at once and queue their row behind that job. Lookups try the set, await the
 * opening, then query through a connection of their own. The old key is removed only after the
 * move has committed.
 */
#include "services/transfer/RecordedOriginals.h"

#include "platform/json/JsonText.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace {
using Json = nlohmann::ordered_json;

// The lookups' one lasting connection. The worker's jobs take numbered names instead, so the two
// never share a connection across threads.
const QString ReaderName = QStringLiteral("recorded-originals-reader");
// Another copy of the client writing the file waits this long at most; on
// the worker, it holds up no upload.
const QString ConnectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");

// User 7, order 42 and "ab" give "7/42/ab". The MD5 must already be lower case, or the same
// picture would get two keys.
QString recordKey(qint64 userId, qint64 orderId, const QString& md5)
{
    return QStringLiteral("%1/%2/%3").arg(userId).arg(orderId).arg(md5);
}

// `md5` is lower case in each row made here: the table compares text by case, so "AB" and "ab"
// would count as two pictures.
struct Row {
    qint64 userId = 0;
    qint64 orderId = 0;
    QString md5;
};

// The old value, each account's part read on its own.
struct LegacyValue {
    QList<Row> rows;
    // The parts (or the whole) that did not read, and why.
    QStringList unread;
};

// Reads the old value { user id: { order id: [ md5, … ] } } as it streams
// by, without building it: a part nested however deep costs no stack, and
// the parts before a break still count.
class LegacyReader {
public:
    explicit LegacyReader(LegacyValue& out)
        : m_out(out)
    {
    }

    // Every kind of value but a string is out of place wherever it stands, so all of these go to
    // `scalar`, which judges by depth.
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool string(Json::string_t& value)
    {
        // Depth 1 is inside the outer object, 2 inside an account's object, 3 inside an order's
        // list. For {"7":{"42":["AB"]}} the string arrives at depth 3 and gives the row 7, 42,
        // "ab". An empty string, or one at another depth, goes to `scalar` instead.
        if (m_depth == 3 && m_partWhole && !value.empty())
            m_rows.append(Row { m_userId, m_orderId, QString::fromStdString(value).toLower() });
        else
            return scalar();
        return true;
    }
    bool key(Json::string_t& value)
    {
        bool ok = false;
        const qint64 id = QString::fromStdString(value).toLongLong(&ok);
        // A key at depth 1 starts a new account, so the state of the part before it is reset here.
        // A key that is no number leaves the part spoiled from the start, and its rows are never
        // gathered. Keys deeper than 2 need no check: the object holding them has spoiled the part
        // already.
        if (m_depth == 1) {
            m_account = QString::fromStdString(value);
            m_userId = id;
            m_partWhole = ok;
            m_why = ok ? QString() : QStringLiteral("not an account id");
            m_rows.clear();
        } else if (m_depth == 2) {
            m_orderId = id;
            if (!ok)
                spoil(QStringLiteral("not an order id"));
        }
        return true;
    }
    bool start_object(std::size_t) { return opening(true); }
    bool start_array(std::size_t) { return opening(false); }
    bool end_object() { return closing(); }
    bool end_array() { return closing(); }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&)
    {
        const QString why = QStringLiteral("breaks off at byte %1").arg(at);
        // At depth 2 or more the break is inside an account's part, whose gathered rows are lost
        // because `closing` never hands them over. In {"7":{"42":["ab"]},"8":{"43":["cd" account 7
        // keeps its row and account 8 is noted as unread.
        if (m_depth >= 2)
            m_out.unread.append(QStringLiteral("%1: %2").arg(m_account, why));
        else
            m_out.unread.append(QStringLiteral("the value %1").arg(why));
        return false;
    }

private:
    // A value where none of its kind belongs spoils the part holding it.
    bool scalar()
    {
        // Returning false ends the parse: without an outer object there are no accounts to read.
        if (m_depth == 0) {
            m_out.unread.append(QStringLiteral("the value is no object of accounts"));
            return false;
        }
        // Noted straight away rather than through `spoil`: a plain value opens nothing, so no
        // `closing` would follow to report this account. The parse goes on to the next one.
        if (m_depth == 1) {
            m_out.unread.append(QStringLiteral("%1: no orders").arg(m_account));
            return true;
        }
        spoil(QStringLiteral("not a list of pictures"));
        return true;
    }
    bool opening(bool object)
    {
        if (m_depth == 0 && !object) {
            m_out.unread.append(QStringLiteral("the value is no object of accounts"));
            return false;
        }
        if ((m_depth == 1 && !object) || (m_depth == 2 && object) || m_depth >= 3)
            spoil(QStringLiteral("not a list of pictures"));
        // The depth is counted even in a spoiled part, so that the closings still match and the
        // next account is found at depth 1. This reason replaces an earlier one, unlike those
        // given to `spoil`.
        if (++m_depth > JsonText::MaxDepth && m_why != QStringLiteral("nested too deep")) {
            m_partWhole = false;
            m_why = QStringLiteral("nested too deep");
        }
        return true;
    }
    bool closing()
    {
        // Back at depth 1 an account's part has ended. Only here do its rows reach the result, all
        // of them or none, so a part spoiled in its last order gives no rows from its first.
        if (--m_depth == 1) {
            if (m_partWhole)
                m_out.rows.append(m_rows);
            else
                m_out.unread.append(QStringLiteral("%1: %2").arg(m_account, m_why));
            m_rows.clear();
        }
        return true;
    }
    void spoil(const QString& why)
    {
        // The first reason stays; later faults in the same part are mostly consequences of it.
        if (m_partWhole)
            m_why = why;
        m_partWhole = false;
    }

    LegacyValue& m_out;
    int m_depth = 0;
    QString m_account;
    qint64 m_userId = 0;
    qint64 m_orderId = 0;
    bool m_partWhole = false;
    QString m_why;
    QList<Row> m_rows;
};

LegacyValue readLegacy(const QString& text)
{
    LegacyValue value;
    LegacyReader reader(value);
    // Held in a variable because the parser reads through pointers into it. The byte named in a
    // break counts in this UTF-8 form, not in the string's characters.
    const QByteArray bytes = text.toUtf8();
    // What it answers, the reader has noted.
    static_cast<void>(Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reader));
    return value;
}

// One job's own connection: a connection belongs to the thread that opened it.
class Connection {
public:
    // A failed opening does not throw: it leaves its reason in `error`, which must be checked
    // before the connection is used. The counter keeps names unique, as adding a connection under
    // a name in use would replace the other.
    explicit Connection(const QString& file)
        : m_name(QStringLiteral("recorded-originals-%1").arg(++s_made))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(ConnectOptions);
        if (!db.open())
            error = db.lastError().text();
        else
            // Written ahead: a row costs an append, never a wait for the disk.
            run(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    ~Connection()
    {
        // Queries and copies of the database handle must be gone by now, since Qt removes a
        // connection properly only when nothing uses it. That is why they live in inner scopes or
        // in functions that have returned.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // On failure the reason stays in `error`; a later success does not clear it.
    bool run(const QString& statement)
    {
        QSqlQuery query(db());
        if (query.exec(statement))
            return true;
        error = query.lastError().text();
        return false;
    }

    QString error;

private:
    static inline std::atomic<int> s_made = 0;
    QString m_name;
};

// The opening's result, carried from the worker to the loop. `usable` and `moved` are separate:
// the tables may be ready while the old rows failed to go in. The set is shared, so each awaiting
// caller copies a pointer and not the records.
struct Opened {
    bool usable = false;
    QString error;
    // The old value was there, and its rows (and what was kept aside) are in.
    bool hadLegacy = false;
    bool moved = false;
    qsizetype movedRows = 0;
    QStringList unread;
    // Old records that could not be written: this run knows them all the same.
    std::shared_ptr<const QSet<QString>> unwritten = std::make_shared<QSet<QString>>();
};

// A row already there is ignored and counts as written, so adding a picture twice or repeating the
// move does no harm.
bool insertRow(Connection& connection, const Row& row)
{
    QSqlQuery insert(connection.db());
    insert.prepare(
        QStringLiteral("INSERT OR IGNORE INTO recorded_originals (user_id, order_id, content_md5) VALUES (?, ?, ?)"));
    insert.addBindValue(row.userId);
    insert.addBindValue(row.orderId);
    insert.addBindValue(row.md5);
    if (insert.exec())
        return true;
    connection.error = insert.lastError().text();
    return false;
}

bool keepAside(Connection& connection, const QString& value, const QString& why)
{
    // The old value is offered again at each run for as long as its key could not be removed;
    // looking for the same text first keeps one copy of it instead of one per run.
    QSqlQuery known(connection.db());
    known.prepare(QStringLiteral("SELECT 1 FROM kept_aside WHERE name = ? AND value = ?"));
    known.addBindValue(RecordedOriginals::Key);
    known.addBindValue(value);
    if (!known.exec()) {
        connection.error = known.lastError().text();
        return false;
    }
    if (known.next())
        return true;
    QSqlQuery keep(connection.db());
    keep.prepare(QStringLiteral("INSERT INTO kept_aside (kept_at, name, reason, value) VALUES (?, ?, ?, ?)"));
    keep.addBindValue(QDateTime::currentSecsSinceEpoch());
    keep.addBindValue(RecordedOriginals::Key);
    keep.addBindValue(why);
    keep.addBindValue(value);
    if (keep.exec())
        return true;
    connection.error = keep.lastError().text();
    return false;
}

// On the worker: the file made ready, the old value moved in.
Opened openAndMove(QString file, std::optional<QString> legacy)
{
    Opened opened;
    LegacyValue old;
    // Parsed before the file is touched, because the rows are needed even when the file cannot be
    // used: they then answer lookups from memory.
    if (legacy) {
        opened.hadLegacy = true;
        old = readLegacy(*legacy);
        opened.unread = old.unread;
    }
    const auto unwritten = [&old, &opened] {
        auto all = std::make_shared<QSet<QString>>();
        for (const Row& row : std::as_const(old.rows))
            all->insert(recordKey(row.userId, row.orderId, row.md5));
        opened.unwritten = std::move(all);
    };
    // SQLite creates a missing file but not a missing folder.
    if (!QDir().mkpath(QFileInfo(file).path())) {
        opened.error = QStringLiteral("cannot make the folder of %1").arg(file);
        unwritten();
        return opened;
    }
    Connection connection(file);
    // The chain stops at the first failure, so `error` names the step that broke. The WAL mode is
    // stored in the file and holds for later connections, whereas `synchronous` belongs to a
    // connection and is set in each constructor.
    opened.usable = connection.error.isEmpty() && connection.run(QStringLiteral("PRAGMA journal_mode=WAL"))
        && connection.run(QStringLiteral("CREATE TABLE IF NOT EXISTS recorded_originals (user_id INTEGER NOT NULL, "
                                         "order_id INTEGER NOT NULL, content_md5 TEXT NOT NULL, "
                                         "PRIMARY KEY (user_id, order_id, content_md5)) WITHOUT ROWID"))
        && connection.run(QStringLiteral("CREATE TABLE IF NOT EXISTS kept_aside (kept_at INTEGER NOT NULL, "
                                         "name TEXT NOT NULL, reason TEXT NOT NULL, value TEXT NOT NULL)"));
    if (opened.usable && legacy) {
        QSqlDatabase db = connection.db();
        // Rows and the kept value go in together or not at all, so that `moved` is reason enough
        // to remove the old key. With 500 rows and a failure at the 300th, none stays and the key
        // is kept.
        bool written = db.transaction();
        for (qsizetype i = 0; written && i < old.rows.size(); ++i)
            written = insertRow(connection, old.rows.at(i));
        if (written && !old.unread.isEmpty())
            written = keepAside(connection, *legacy, old.unread.join(QStringLiteral("; ")));
        written = written && db.commit();
        if (!written) {
            // Beginning and committing report to the database handle, not to `connection.error`.
            // The reason is taken before the rollback, which could replace it.
            if (connection.error.isEmpty())
                connection.error = db.lastError().text();
            db.rollback();
        }
        opened.moved = written;
        // Counts the rows read from the old value, including those the table already had.
        opened.movedRows = written ? old.rows.size() : 0;
    }
    if (!connection.error.isEmpty())
        opened.error = connection.error;
    // Covers both an unusable file and a move rolled back. Without this, pictures known to the old
    // value would look unrecorded for the whole run.
    if (legacy && !opened.moved)
        unwritten();
    return opened;
}

// On the worker: one record; the reason when it was not written.
QString writeRow(QString file, Row row)
{
    // An empty result means written. The table is not created here: `openAndMove` must have run
    // before on the same thread.
    Connection connection(file);
    if (connection.error.isEmpty())
        insertRow(connection, row);
    return connection.error;
}

QThreadPool& worker()
{
    // One thread: the rows go in the order they were handed over.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// No lock guards this: the worker's jobs get what they need as arguments and must not touch it.
struct State {
    std::optional<QFuture<Opened>> opening;
    // This run's records, known before (and whether or not) their rows are in.
    QSet<QString> known;
    // Raised by `closeForTest`, so that an opening begun before it can be told from the current
    // one.
    quint64 generation = 0;
    bool quitHooked = false;
};

State& state()
{
    static State s;
    return s;
}

// The end of the opening on the loop: the log, and the old key gone once its rows are in.
QCoro::Task<> finishOpening(QFuture<Opened> opening, quint64 generation)
{
    const Opened opened = co_await opening;
    // The state was reset while this waited; going on would log and remove the key on behalf of a
    // run that is over.
    if (generation != state().generation)
        co_return;
    if (!opened.usable)
        LoggerManager::warning(QStringLiteral("已记录的原图无法保存到 %1：%2，本次运行结束后不再保留")
                                   .arg(RecordedOriginals::path(), opened.error));
    if (!opened.hadLegacy)
        co_return;
    if (!opened.unread.isEmpty())
        LoggerManager::warning(QStringLiteral("已记录的原图的旧存储值未能完整读取（%1），原值已另存：%2 kept_aside")
                                   .arg(opened.unread.join(QStringLiteral("; ")), RecordedOriginals::FileName));
    // The key stays, so the next run tries the move again; until then `unwritten` answers for its
    // records.
    if (!opened.moved) {
        LoggerManager::warning(
            QStringLiteral("已记录的原图未能移入 %1：%2，旧存储值保留").arg(RecordedOriginals::FileName, opened.error));
        co_return;
    }
    LoggerManager::info(
        QStringLiteral("已记录的原图已移入 %1：%2 条").arg(RecordedOriginals::FileName).arg(opened.movedRows));
    auto removing = Storage::remove(RecordedOriginals::Key);
    const bool removed = co_await removing;
    if (!removed)
        LoggerManager::warning(QStringLiteral("已记录的原图的旧存储值未能删除，下次启动时再试"));
}

QFuture<Opened> opening()
{
    State& s = state();
    // A failed opening is kept as well and is not tried again in this run.
    if (!s.opening) {
        if (!s.quitHooked && QCoreApplication::instance()) {
            s.quitHooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                [] { RecordedOriginals::waitForWrites(5000); });
        }
        // The old value is read here, before the job is queued, so the worker never calls
        // `Storage`.
        s.opening = QtConcurrent::run(
            &worker(), openAndMove, RecordedOriginals::path(), Storage::getText(RecordedOriginals::Key));
        // The task is not kept: a QCoro task starts at once and runs to its end without its
        // handle.
        finishOpening(*s.opening, s.generation);
    }
    return *s.opening;
}

// Looked up on the loop: an indexed row in a file the worker writes ahead of it.
std::optional<bool> lookUp(qint64 userId, qint64 orderId, const QString& md5, QString* error)
{
    // Registered once and kept for later lookups, which must come from the same thread. If it
    // fails to open, the next lookup tries again. An empty optional means the answer is unknown,
    // while false means the row is not there.
    if (!QSqlDatabase::contains(ReaderName)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ReaderName);
        db.setDatabaseName(RecordedOriginals::path());
        db.setConnectOptions(ConnectOptions);
    }
    QSqlDatabase db = QSqlDatabase::database(ReaderName, false);
    if (!db.isOpen() && !db.open()) {
        *error = db.lastError().text();
        return std::nullopt;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT 1 FROM recorded_originals WHERE user_id = ? AND order_id = ? AND content_md5 = ?"));
    query.addBindValue(userId);
    query.addBindValue(orderId);
    query.addBindValue(md5);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    return query.next();
}
} // namespace

QString RecordedOriginals::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + FileName;
}

QCoro::Task<bool> RecordedOriginals::open()
{
    QFuture<Opened> opened = opening();
    const Opened outcome = co_await opened;
    co_return outcome.usable;
}

QCoro::Task<bool> RecordedOriginals::contains(qint64 userId, qint64 orderId, QString contentMd5)
{
    if (contentMd5.isEmpty())
        co_return false;
    const QString md5 = contentMd5.toLower();
    const QString key = recordKey(userId, orderId, md5);
    // Asked before any waiting, so a picture added in this run is found even while the opening is
    // still under way.
    if (state().known.contains(key))
        co_return true;
    QFuture<Opened> opened = opening();
    const Opened outcome = co_await opened;
    // Asked again because `add` may have run during the wait, and its row may still be queued
    // where the query cannot see it.
    if (state().known.contains(key) || outcome.unwritten->contains(key))
        co_return true;
    if (!outcome.usable)
        co_return false;
    QString error;
    const std::optional<bool> found = lookUp(userId, orderId, md5, &error);
    if (!found) {
        // Not known either way: a second record is the lesser harm than none.
        LoggerManager::warning(QStringLiteral("已记录的原图无法读取：%1").arg(error));
        co_return false;
    }
    co_return *found;
}

QCoro::Task<bool> RecordedOriginals::add(qint64 userId, qint64 orderId, QString contentMd5)
{
    if (contentMd5.isEmpty())
        co_return true;
    const QString md5 = contentMd5.toLower();
    // Done before the first suspension, so a lookup made right after the call finds the picture.
    // It stays known even if the write fails.
    state().known.insert(recordKey(userId, orderId, md5));
    // Behind the opening on the one worker thread.
    opening();
    // The pool has one thread and takes jobs in order, so the table exists, if it can, before this
    // row is tried.
    QFuture<QString> writing = QtConcurrent::run(&worker(), writeRow, path(), Row { userId, orderId, md5 });
    const QString failure = co_await writing;
    if (failure.isEmpty())
        co_return true;
    LoggerManager::warning(QStringLiteral("已记录的原图未能保存：订单 %1：%2").arg(orderId).arg(failure));
    co_return false;
}

// Blocks the calling thread; an opening still running is waited for too.
void RecordedOriginals::waitForWrites(int ms) { worker().waitForDone(ms); }

void RecordedOriginals::closeForTest()
{
    // The worker is emptied first: a job left over could write to the file after the reset.
    worker().waitForDone();
    if (QSqlDatabase::contains(ReaderName)) {
        QSqlDatabase::database(ReaderName, false).close();
        QSqlDatabase::removeDatabase(ReaderName);
    }
    State& s = state();
    s.opening.reset();
    s.known.clear();
    ++s.generation;
}

void RecordedOriginals::resetForTest()
{
    closeForTest();
    // Rows may still sit in the "-wal" file, so removing the main file alone would not clear
    // everything.
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(path() + suffix);
}
