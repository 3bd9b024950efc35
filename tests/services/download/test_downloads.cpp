/*
 * Runs the download services against an in-process object-store double and checks what ends up on
 * disk. A test puts objects into the store, builds an address from its bucket host, waits for the
 * service through runTask, then reads the target file and the requests the double recorded. The
 * store and the temporary directory are shared by all tests: the store is emptied before each one,
 * the directory is not, so a test that needs a known starting file sets it up itself. The failure
 * and cancel cases matter as much as success, since a file already at the target has to survive
 * both.
 */
#include "MessageCapture.h"
#include "ObjectStoreDouble.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestTasks.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/download/DownloadServe.h"
#include "services/download/UrlToFileServe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gives an empty array both for a file that cannot be opened and for one with no bytes, so a test
// that must tell these apart also checks that the file exists.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Saving public object-store addresses to disk.
class TestDownloads : public QObject {
    Q_OBJECT
    ObjectStoreDouble m_store;
    // Lives as long as the test object, so files saved by one test or data row are still there for
    // the next.
    QTemporaryDir m_dir;

    // The key goes in as it stands, with no percent-encoding, so keys used here must already be
    // valid in a URL path.
    QString publicUrl(const QString& key) const
    {
        return QStringLiteral("https://") + m_store.bucketHost() + QLatin1Char('/') + key;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check here makes Qt Test skip the test functions, so none of them runs without
        // the store double in place.
        QString error;
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
    }

    // Qt Test calls this before every test function and every data row, which is why a test can
    // read the first recorded request as its own.
    void init() { m_store.clear(); }

    void aPublicPictureIsSaved()
    {
        // 200 × 1024 is 204800 bytes, so the last progress report has to be (204800, 204800):
        // everything received, and the total known.
        const QByteArray bytes(200 * 1024, 'q');
        m_store.putObject("resource/uploads/20261216/a.jpg", bytes, "image/jpeg");
        const QString target = m_dir.filePath("saved.jpg");
        QList<QPair<qint64, qint64>> reports;
        QVERIFY(runTask(DownloadServe::saveFileToLocal(
            publicUrl("resource/uploads/20261216/a.jpg"), target, [&reports](qint64 received, qint64 total) {
                reports.append({ received, total });
            })));
        QCOMPARE(contentOf(target), bytes);
        QCOMPARE(reports.constLast(), (QPair<qint64, qint64>(bytes.size(), bytes.size())));
        // The request must still carry the public bucket host in its Host header, although the
        // double answers it.
        QCOMPARE(m_store.server().requests().constFirst().header("Host"), m_store.bucketHost().toUtf8());
    }

    void anEmptyBodyIsAnEmptyFile()
    {
        m_store.putObject("empty.txt", QByteArray(), "text/plain");
        const QString target = m_dir.filePath("empty.txt");
        QVERIFY(runTask(DownloadServe::saveFileToLocal(publicUrl("empty.txt"), target)));
        // Existence is checked apart from the size, because QFileInfo also gives size 0 for a file
        // that is missing.
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(QFileInfo(target).size(), 0);
    }

    void aFailedDownloadWritesNothing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("existing");
        QTest::newRow("404") << "https://kolvane-brenmo.oss-cn-sandbox.aliyuncs.com/missing.jpg" << false;
        QTest::newRow("404 over an existing file")
            << "https://kolvane-brenmo.oss-cn-sandbox.aliyuncs.com/missing.jpg" << true;
        QTest::newRow("plain http elsewhere") << "http://example.com/a.jpg" << false;
    }

    void aFailedDownloadWritesNothing()
    {
        QFETCH(QString, url);
        QFETCH(bool, existing);
        const QString target = m_dir.filePath("failed.jpg");
        // The rows share one target name. The second row leaves a file behind, and without this
        // removal the third would find it and fail its check for absence.
        QFile::remove(target);
        // The inner scope closes the file, so its four bytes are on disk before the download
        // starts.
        if (existing) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        QVERIFY(!runTask(DownloadServe::saveFileToLocal(url, target)));
        // The row's flag is also the expected result: no file before means none after, and a file
        // before means it is still there.
        QCOMPARE(QFileInfo::exists(target), existing);
        if (existing)
            QCOMPARE(contentOf(target), QByteArray("kept"));
    }

    void aCancelledDownloadEndsAndKeepsTheDestination_data()
    {
        QTest::addColumn<bool>("alreadyCancelled");
        QTest::newRow("called off before it went") << true;
        QTest::newRow("called off on its way") << false;
    }

    // Nothing more is taken in after the cancel, and what came before never
    // replaces the file that was there.
    void aCancelledDownloadEndsAndKeepsTheDestination()
    {
        QFETCH(bool, alreadyCancelled);
        m_store.putObject("slow.jpg", QByteArray(400, 's'), "image/jpeg");
        // Slows the reply to this path, so that progress is reported while part of the body is
        // still to come and the cancel can land in between.
        m_store.server().dripRepliesTo({ QStringLiteral("/slow.jpg") }, 20);
        const QString target = m_dir.filePath("kept.jpg");
        QFile::remove(target);
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        const auto cancellation = std::make_shared<kolvane::network::TransferCancellation>();
        if (alreadyCancelled)
            cancellation->cancel();
        // Below zero means the callback has not cancelled yet, which keeps the later reports from
        // moving the recorded point.
        qint64 atCancel = -1;
        qint64 last = 0;
        const DownloadServe::Progress progress = [&](qint64 received, qint64) {
            last = received;
            // Cancels from inside the progress callback at the first report of 3 bytes or more.
            // With reports of 1, 2 and 3, atCancel becomes 3, far short of the 400 bytes in the
            // object.
            if (received >= 3 && atCancel < 0) {
                atCancel = received;
                cancellation->cancel();
            }
        };
        QVERIFY(!runTask(DownloadServe::saveFileToLocal(publicUrl("slow.jpg"), target, progress, cancellation)));
        // An empty list ends the slow replies, so the setting does not carry over to later tests.
        m_store.server().dripRepliesTo({});
        QCOMPARE(contentOf(target), QByteArray("kept"));
        // The pattern also matches names that extend the target's, hidden ones included, so a
        // partial file left beside the destination under such a name would fail the test.
        QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral("kept.jpg*") }, QDir::Files | QDir::Hidden),
            QStringList { "kept.jpg" });
        // A cancellation made beforehand must stop the download before any request goes out, so
        // nothing is recorded and no progress moves last from 0.
        if (alreadyCancelled) {
            QVERIFY(m_store.server().requests().isEmpty());
            QCOMPARE(last, 0);
        } else {
            // The callback writes last on every report, so one more report with a higher count
            // after the cancel would make the two differ.
            QCOMPARE(last, atCancel);
        }
    }

    void addressesBecomeFilesAndFailuresAreLeftOut()
    {
        m_store.putObject("a/same.jpg", "first", "image/jpeg");
        m_store.putObject("b/same.jpg", "third", "image/jpeg");
        // The missing object sits in the middle, which shows that a failure neither stops the
        // addresses after it nor leaves a gap in the result.
        const QStringList urls { publicUrl("a/same.jpg"), publicUrl("gone.jpg"), publicUrl("b/same.jpg") };
        MessageCapture console;
        // Later counts are compared with this starting value, so folders made elsewhere in the
        // process do not disturb the check.
        const int temporaries = PrivateTempFolder::madeCount();
        const QList<UrlFilePatch> files = runTask(UrlToFileServe::call(urls));
        QCOMPARE(files.size(), 2);
        // A folder each for the two files; the failed one left none behind.
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries + 2);
        // Order is kept but positions close up: result 1 belongs to address 2, so a caller has to
        // match by url and not by index.
        QCOMPARE(files[0].url, urls[0]);
        QCOMPARE(files[1].url, urls[2]);
        // One base name, two downloads: each keeps its own file.
        QCOMPARE(QFileInfo(files[0].file).fileName(), QStringLiteral("same.jpg"));
        QVERIFY(files[0].file != files[1].file);
        QCOMPARE(contentOf(files[0].file), QByteArray("first"));
        QCOMPARE(contentOf(files[1].file), QByteArray("third"));
        // One failure is reported twice, once for the download and once for the address being
        // processed, and both messages name the address.
        QVERIFY(console.contains(QStringLiteral("Error downloading file from ") + urls[1] + ": "));
        QVERIFY(console.contains(QStringLiteral("Error processing URL ") + urls[1] + ": "));
        // The files belong to the caller once returned, and removing a file's folder takes the
        // file with it.
        for (const UrlFilePatch& patch : files)
            PrivateTempFolder::removeFolderOf(patch.file);
        QVERIFY(!QFileInfo::exists(files[0].file));
    }
};

KOLVANE_TEST_CLASS(TestDownloads)
#include "test_downloads.moc"
