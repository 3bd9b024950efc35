/*
 * Checks how LoggerManager names, writes, prunes and scrubs daily log files, and what it prints to
 * the console. HOME is a temporary directory and the clock stands still, so paths, file names and
 * ages are predictable. Each test starts without a log folder, chooses development or release
 * behaviour by passing true or false to resetForTest(), and then reads the files back. cleanup()
 * undoes the logger mode and the clock afterwards.
 */
#include "MessageCapture.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "utils/DateUtil.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Local time shortly after midnight: in a zone more than half an hour ahead of UTC, the UTC date
// is still 29 June, so a mix-up of the two would show in the file names.
const QDateTime Now = QDateTime(QDate(2024, 6, 30), QTime(0, 30, 0));

// A failing QVERIFY leaves only this helper; the calling test is marked as failed but runs on.
void touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing or unreadable file also gives an empty array, so a test for an empty file must check
// its existence separately.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestLoggerManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME"); // so user-dirs.dirs is not read from elsewhere
        // Test mode would send the standard paths to a separate place instead of the HOME set
        // above.
        QStandardPaths::setTestModeEnabled(false);
    }

    void init()
    {
        Clock::setForTest([] { return Now; });
        QDir(LoggerManager::logFolder()).removeRecursively();
    }

    void cleanup()
    {
        LoggerManager::resetForTest();
        Clock::setForTest({});
    }

    void theFolderIsLogsUnderDocuments()
    {
        QCOMPARE(LoggerManager::logFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs"));
        // init() deletes this folder recursively, so it has to lie inside the temporary home.
        QVERIFY(LoggerManager::logFolder().startsWith(m_home.path()));
    }

    void onlyDailyLogsOlderThanNinetyDaysAreDeleted()
    {
        const QDir folder(LoggerManager::createDirectory());
        const QDate today = Now.date();
        // Counted from 30 June 2024, 91 days back is 31 March, which must go, and 90 days back is
        // 1 April, which must stay.
        const QString old = DateUtil::formatDate(today.addDays(-91).startOfDay()) + ".log";
        const QString kept = DateUtil::formatDate(today.addDays(-90).startOfDay()) + ".log";
        // Near misses of the daily name: another extension, extra text before or inside it, and
        // 20201301, whose month 13 is no date.
        const QStringList untouched{"notes.log", "20200101.txt", ".DS_Store", "2020.log0101.log", "20201301.log",
                                    "x20200101.log"};
        touch(folder.filePath(old));
        touch(folder.filePath(kept));
        for (const QString& name : untouched)
            touch(folder.filePath(name));
        QVERIFY(folder.mkdir("20200102.log")); // a folder with a log's name
        // The link has an old log's name but points at notes.log. The checks below want both the
        // link and its target left as they were.
        QVERIFY(QFile::link(folder.filePath("notes.log"), folder.filePath("20200103.log")));

        runTask(LoggerManager::deleteLogsOfBefore90Day());
        QVERIFY(!QFile::exists(folder.filePath(old)));
        QVERIFY(QFile::exists(folder.filePath(kept)));
        for (const QString& name : untouched)
            QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath("20200102.log")).isDir());
        QVERIFY(QFileInfo(folder.filePath("20200103.log")).isSymLink());
        QCOMPARE(contentOf(folder.filePath("notes.log")), QByteArray("x"));
    }

    void developmentBuildsWriteBoxedEventsToTheDaysFile()
    {
        LoggerManager::resetForTest(true);
        MessageCapture console;
        LoggerManager::info(QStringLiteral("配置已加载"));
        LoggerManager::error(QStringLiteral("upload failed"));
        const QString path = LoggerManager::logFolder() + "/20240630.log";
        QCOMPARE(LoggerManager::currentFilePath(), path);
        const QString text = QString::fromUtf8(contentOf(path));
        QVERIFY(text.contains("配置已加载"));
        QVERIFY(text.contains("ERROR"));
        // Measured on the decoded text, so characters outside ASCII count as QChars and not as
        // their several UTF-8 bytes.
        QCOMPARE(text.split('\n').first().size(), LoggerManager::LineLength);
        // Two events were written, but the creation line may appear just once.
        QCOMPARE(console.linesStartingWith("Logger：create log success, path: ").size(), 1);
        QVERIFY(console.contains("upload failed"));
    }

    void theDayChangesTheFileButNotTheCreationLine()
    {
        LoggerManager::resetForTest(true);
        MessageCapture console;
        LoggerManager::info("before midnight");
        // The clock moves on without a logger reset, so the file must be chosen anew at the time
        // of writing: 20240630 first, then 20240701.
        Clock::setForTest([] { return Now.addDays(1); });
        LoggerManager::info("after midnight");
        QVERIFY(contentOf(LoggerManager::logFolder() + "/20240630.log").contains("before midnight"));
        QVERIFY(contentOf(LoggerManager::logFolder() + "/20240701.log").contains("after midnight"));
        QCOMPARE(console.linesStartingWith("Logger：create log success, path: ").size(), 1);
    }

    void releaseBuildsKeepTheFolderButWriteNothing()
    {
        // This name is 181 days older than the fixed date. It is created before the release-mode
        // calls so that its disappearance shows old logs are pruned in that mode too.
        const QString old = LoggerManager::createDirectory() + "/20240101.log";
        touch(old);
        LoggerManager::resetForTest(false);
        MessageCapture console;
        LoggerManager::info("info line");
        LoggerManager::warning("warning line");
        LoggerManager::error("error line");
        const QString path = LoggerManager::logFolder() + "/20240630.log";
        // Needed beside the next check, because contentOf() returns the same empty array for a
        // file that does not exist.
        QVERIFY(QFile::exists(path));
        QCOMPARE(contentOf(path), QByteArray());
        QVERIFY(!QFile::exists(old));
        // All three messages contain this word, so one search covers them.
        QVERIFY(!console.contains("line"));
    }

    void secretsAreScrubbedFromEvents()
    {
        LoggerManager::resetForTest(true);
        // Each secret is recognised in its own way: this one as the current session token, the
        // next because it is registered, and drive-tok-1 just by its place after access_token= in
        // the address.
        GlobalData::token = QStringLiteral("session-token-4242");
        LogRedactor::addSecret(QStringLiteral("oss-secret-9999"));
        MessageCapture console;
        LoggerManager::info("token session-token-4242, key oss-secret-9999, "
                            "url https://pan.example/rest/2.0/xpan/file?method=list&access_token=drive-tok-1&dir=/a");
        const QByteArray file = contentOf(LoggerManager::currentFilePath());
        for (const char* secret : {"session-token-4242", "oss-secret-9999", "drive-tok-1"}) {
            QVERIFY2(!file.contains(secret), secret);
            QVERIFY2(!console.contains(secret), secret);
        }
        // The mask must end at the ampersand, leaving the following parameter readable.
        QVERIFY(file.contains("access_token=***&dir=/a"));
        // cleanup() resets neither of these, so the token and the registered secret would carry
        // over into later tests.
        GlobalData::resetForTest();
        LogRedactor::resetForTest();
    }
};

KOLVANE_TEST_CLASS(TestLoggerManager)
#include "tst_logger_manager.moc"
