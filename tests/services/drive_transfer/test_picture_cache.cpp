/*
 * Runs the picture cache, the image widget that shows from it and downloads to a local path
 * against a drive double, so that requests can be counted as well as results compared. A case
 * stores a file on the double with put() and hands the returned entry to the cache, the widget or
 * the manager. Records are cleared just before the step whose traffic matters: two accepted
 * requests mean a fetch, none means that the local copy answered. The boxes are wiped and opened
 * anew before each case, so no cached entry carries over.
 */
#include "DriveDouble.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestTasks.h"
#include "demo/DriveDemo.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/core/GlobalData.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/HiveServe.h"
#include "services/drive/PictureCache.h"
#include "widgets/baidu/CachedBaiduImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString CacheToken = QStringLiteral("121.picture-cache-token");
const QString Order = QStringLiteral("/apps/Ostrela/20251201_周以安");

// A short write counts as a failure too. The file is closed when the function returns, so the
// content is on disk by the time the caller goes on.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that can't be opened reads like an empty one. Comparisons therefore need non-empty
// expected bytes, which initTestCase() checks for m_jpeg.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The local picture cache, its view and drive downloads to a local file.
class TestPictureCache : public QObject {
    Q_OBJECT
    DriveDouble m_drive;
    // Holds saved files and the files that ordinary box entries name. It isn't wiped between
    // cases, so each case uses file names of its own.
    QTemporaryDir m_dir;
    // The boxes live under Documents, and ctest runs other suites in parallel
    // under the same HOME; this suite wipes the folder before each case, so it
    // keeps a home of its own.
    QTemporaryDir m_home;
    // Read while the suite object is built, before initTestCase() points HOME elsewhere.
    QByteArray m_savedHome = qgetenv("HOME");
    std::shared_ptr<BaiduDiskManager> m_manager;
    QByteArray m_jpeg;

    // Stores content on the double and builds the entry for it. The id is read back after storing,
    // because a second file put at the same path gets another one and the cache tells the two
    // apart by it. The name is the last part of the path, so ".../已精修/IMG_1.JPG" gives
    // "IMG_1.JPG".
    DriveFileEntry put(const QString& path, const QByteArray& content)
    {
        m_drive.putFile(CacheToken, path, content);
        DriveFileEntry entry;
        entry.fsId = m_drive.node(CacheToken, path)->fsId;
        entry.path = path;
        entry.serverFilename = path.section(QLatin1Char('/'), -1);
        return entry;
    }

    // Plays a restart: the boxes are closed and opened again without wiping the folder, so
    // whatever is found afterwards was read from disk.
    void reopenBoxes()
    {
        HiveServe::closeForTest();
        QVERIFY(runTask(HiveServe(1024).init()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        // If set, this variable could lead the Documents folder away from the temporary home.
        qunsetenv("XDG_DOCUMENTS_DIR");
        // init() removes this folder with all its content, so it has to be proved to lie in the
        // temporary home first. When this check fails, QTest runs none of the cases.
        QVERIFY(HiveServe::folder().startsWith(m_home.path()));
        QString error;
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
        m_jpeg = DriveDemo::picture(3, QSize(640, 480));
        QVERIFY(!m_jpeg.isEmpty());
    }

    void init()
    {
        // Both the files and the open boxes must go before init() runs, or entries of the case
        // before would still be found.
        QDir(HiveServe::folder()).removeRecursively();
        HiveServe::closeForTest();
        QVERIFY(runTask(HiveServe(1024).init()));
        m_drive.addAccount(CacheToken);
        m_drive.clearRecords();
        // The double is shared by the whole suite, so a failure mode set by one case would
        // otherwise last into the next.
        m_drive.setDownloadMode(DriveDouble::DownloadMode::Normal);
        m_manager = std::make_shared<BaiduDiskManager>(CacheToken);
        GlobalData::resetForTest();
    }

    void cleanupTestCase()
    {
        // The boxes are closed while their folder still exists; m_home removes it when the suite
        // object is destroyed.
        HiveServe::closeForTest();
        qputenv("HOME", m_savedHome);
    }

    void aPictureIsFetchedOnceAndShownFromTheCacheAfterARestart()
    {
        const DriveFileEntry entry = put(Order + "/压缩/已精修/IMG_1.JPG", m_jpeg);
        CachedBaiduImage view(entry, m_manager);
        view.resize(200, 150);
        // The widget gets its picture asynchronously, so the state is polled while events are
        // processed.
        QTRY_COMPARE(view.state(), CachedBaiduImage::State::Shown);
        QVERIFY(!view.image().isNull());
        QCOMPARE(view.localPath(), PictureCache::localPathFor(entry));
        QVERIFY(view.localPath().endsWith(".JPG"));
        QCOMPARE(m_drive.accepted().size(), 2); // metadata and download

        reopenBoxes();
        // With the records emptied here, a request seen below could come only from the second
        // view.
        m_drive.clearRecords();
        CachedBaiduImage again(entry, m_manager);
        QTRY_COMPARE(again.state(), CachedBaiduImage::State::Shown);
        QVERIFY(m_drive.accepted().isEmpty());

        // A double click is taken by the picture.
        QMouseEvent click(
            QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The event is delivered before sendEvent() returns. QWidget's own handler would ignore
        // it, so an accepted event shows that the view handled it.
        QApplication::sendEvent(&again, &click);
        QVERIFY(click.isAccepted());
    }

    void anOriginalAndItsCopyNeverShareAFile()
    {
        DriveFileEntry original;
        original.fsId = 5;
        original.path = Order + "/原图/已精修/IMG_1.jpg";
        // The copy keeps the id 5 on purpose: only the path differs, so the local name has to
        // depend on the path as well as on the id.
        DriveFileEntry copy = original;
        copy.path = Order + "/压缩/已精修/IMG_1.jpg";
        QVERIFY(PictureCache::localPathFor(original) != PictureCache::localPathFor(copy));
        QCOMPARE(PictureCache::keyFor(copy.path), "kolvanebaidupan" + copy.path);
    }

    // A picture shown at a path, moved away, and another file of the same
    // name stored there since: the path's entry is the first picture's, and
    // the second is fetched and shown (and saved as a sample) as itself. The
    // first one's file goes with its entry.
    void anotherFileAtAShownPathIsShownAsItself()
    {
        const QString path = Order + "/压缩/未处理原图/IMG_7001.jpg";
        const DriveFileEntry first = put(path, m_jpeg);
        const auto shown = runTask(PictureCache::getImagePath(m_manager, first));
        QVERIFY(shown);
        QCOMPARE(readFile(*shown), m_jpeg);

        // Another number and another size give other bytes, so comparing content tells which of
        // the two pictures was stored.
        const QByteArray other = DriveDemo::picture(9, QSize(480, 640));
        const DriveFileEntry second = put(path, other);
        QVERIFY(second.fsId != first.fsId);
        // The box key is made from the path alone, so an entry does exist here; it must not be
        // taken for the second file, whose id differs.
        QCOMPARE(PictureCache::cached(second), std::nullopt);
        m_drive.clearRecords();
        const auto again = runTask(PictureCache::getImagePath(m_manager, second));
        QVERIFY(again);
        QCOMPARE(readFile(*again), other);
        // The metadata request and the download, as for a picture that was never cached.
        QCOMPARE(m_drive.accepted().size(), 2);
        QVERIFY(!QFile::exists(*shown));
        QCOMPARE(PictureCache::cached(second), again);

        const QString sample = m_dir.filePath("sample-7001.jpg");
        // A sample goes through the manager instead of the widget, and has to respect the id in
        // the same way.
        QVERIFY(runTask(m_manager->downloadBaiduDiskFileToLocal(second, false, {}, sample, 10001)));
        QCOMPARE(readFile(sample), other);
    }

    // Entries kept before files were told apart by their drive id name
    // no id: the path's file is fetched once more, in place of the old one.
    void anEntryWithoutTheFilesIdIsFetchedAgain_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("everlasting") << HiveServe::EverlastingBox;
        QTest::newRow("ordinary") << HiveServe::OrdinaryBox;
    }

    void anEntryWithoutTheFilesIdIsFetchedAgain()
    {
        QFETCH(QString, box);
        const DriveFileEntry entry = put(Order + "/压缩/已推荐原图/IMG_7002.jpg", m_jpeg);
        QVERIFY(QDir().mkpath(HiveServe::folder()));
        // The name is the MD5 of the path alone, with no drive id in it. The content is no
        // picture, so a wrong hit would show in the comparison below.
        const QString earlier = HiveServe::folder() + "/"
            + QCryptographicHash::hash(entry.path.toUtf8(), QCryptographicHash::Md5).toHex() + ".jpg";
        QVERIFY(writeFile(earlier, "another picture"));
        QVERIFY(HiveServe::put(box, HiveServe::CachedImage { PictureCache::keyFor(entry.path), earlier }));
        // The entry exists and so does its file, yet without an id it doesn't count as a hit.
        QCOMPARE(PictureCache::cached(entry), std::nullopt);
        const auto shown = runTask(PictureCache::getImagePath(m_manager, entry));
        QVERIFY(shown);
        QCOMPARE(readFile(*shown), m_jpeg);
        // Whichever box held the old entry, the new one is kept in the everlasting box.
        QCOMPARE(HiveServe::get(HiveServe::EverlastingBox, PictureCache::keyFor(entry.path))->path, *shown);
        // The everlasting box's old file is the cache's own and goes; what
        // the other box names stays as it is.
        QCOMPARE(QFile::exists(earlier), box == HiveServe::OrdinaryBox);
        reopenBoxes();
        m_drive.clearRecords();
        // The replacement has to survive a restart: the same local path comes back and nothing is
        // requested.
        QCOMPARE(runTask(PictureCache::getImagePath(m_manager, entry)), shown);
        QVERIFY(m_drive.accepted().isEmpty());
    }

    void aDeletedCacheFileIsFetchedAgain()
    {
        const DriveFileEntry entry = put(Order + "/压缩/未处理原图/a.jpg", m_jpeg);
        const auto first = runTask(PictureCache::getImagePath(m_manager, entry));
        QVERIFY(first);
        // Only the file goes; its box entry stays. The cache must therefore look for the file
        // itself before it answers with the path.
        QVERIFY(QFile::remove(*first));
        m_drive.clearRecords();
        const auto second = runTask(PictureCache::getImagePath(m_manager, entry));
        QVERIFY(second);
        QCOMPARE(readFile(*second), m_jpeg);
        QCOMPARE(m_drive.accepted().size(), 2);
    }

    void aFailedFetchShowsTheErrorIcon()
    {
        const DriveFileEntry entry = put(Order + "/压缩/未处理原图/b.jpg", m_jpeg);
        m_drive.setDownloadMode(DriveDouble::DownloadMode::NotFound);
        CachedBaiduImage view(entry, m_manager);
        QTRY_COMPARE(view.state(), CachedBaiduImage::State::Failed);
        QVERIFY(view.errorText().startsWith("Failed to download image: "));
        // The text is shown to the user, so the access token must not appear in it.
        QVERIFY(!view.errorText().contains(CacheToken));
        // A failed fetch must leave nothing at the cache path that a later look-up could take for
        // the picture.
        QVERIFY(!QFile::exists(PictureCache::localPathFor(entry)));
    }

    void theOrdinaryBoxIsTrimmedInKeyOrder()
    {
        // Four files of 400 bytes against a limit of 1000: "a" and "b" go, "c" and "d" stay;
        // "0" has no file any more and stays.
        QStringList keys { "kolvanebaidupan/0", "kolvanebaidupan/a", "kolvanebaidupan/b", "kolvanebaidupan/c",
            "kolvanebaidupan/d" };
        for (const QString& key : keys) {
            const QString path = m_dir.filePath(key.section('/', -1));
            // Removed explicitly, so that the entry "0" names a path with nothing behind it.
            if (key.endsWith("/0"))
                QFile::remove(path);
            else
                QVERIFY(writeFile(path, QByteArray(400, 'x')));
            QVERIFY(HiveServe::put(HiveServe::OrdinaryBox, HiveServe::CachedImage { key, path }));
        }
        // Four files of 400 bytes make 1600; the entry without a file adds nothing.
        QCOMPARE(HiveServe::calculateStorageSize(HiveServe::OrdinaryBox), 1600.0);
        // Going up the keys, "0" frees nothing, dropping "a" leaves 1200, still over 1000, and
        // dropping "b" leaves 800, which fits, so "c" and "d" are kept.
        runTask(HiveServe::manageStorage(HiveServe::OrdinaryBox, 1000));
        QCOMPARE(HiveServe::keys(HiveServe::OrdinaryBox),
            QStringList({ "kolvanebaidupan/0", "kolvanebaidupan/c", "kolvanebaidupan/d" }));
        QVERIFY(!QFile::exists(m_dir.filePath("a")));
        QVERIFY(QFile::exists(m_dir.filePath("d")));
    }

    void aCachedPictureIsCopiedWithoutARequest()
    {
        const DriveFileEntry entry = put(Order + "/原图/已精修/c.jpg", m_jpeg);
        const auto cached = runTask(PictureCache::getImagePath(m_manager, entry));
        QVERIFY(cached);
        m_drive.clearRecords();
        const QString destination = m_dir.filePath("saved-c.jpg");
        QVERIFY(runTask(m_manager->downloadBaiduDiskFileToLocal(entry, false, {}, destination, 10001)));
        QCOMPARE(readFile(destination), m_jpeg);
        // The picture is copied out, not moved: the cache still owns its file.
        QVERIFY(QFile::exists(*cached));
        QVERIFY(m_drive.accepted().isEmpty());
        // getBaiduDiskFile answers the cached file, also without a request.
        QCOMPARE(runTask(m_manager->getBaiduDiskFile(entry)), cached);
        QVERIFY(m_drive.accepted().isEmpty());
    }

    void aFailedDownloadLeavesTheDestinationAlone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("arrived");
        // The second column is the share of the file that the last report should name: nothing for
        // a 404, about half when the transfer breaks off.
        QTest::newRow("404") << int(DriveDouble::DownloadMode::NotFound) << 0.0;
        QTest::newRow("cut short") << int(DriveDouble::DownloadMode::CutShort) << 0.5;
    }

    void aFailedDownloadLeavesTheDestinationAlone()
    {
        QFETCH(int, mode);
        QFETCH(double, arrived);
        const DriveFileEntry entry = put(Order + "/原图/已精修/d.jpg", m_jpeg);
        const QString destination = m_dir.filePath("existing.jpg");
        QVERIFY(writeFile(destination, "what was there"));
        m_drive.setDownloadMode(static_cast<DriveDouble::DownloadMode>(mode));
        QList<QPair<double, bool>> reports;
        // Compared again after the download, to show that a failure leaves no temporary folder
        // behind.
        const int temporaries = PrivateTempFolder::madeCount();
        QVERIFY(!runTask(m_manager->downloadBaiduDiskFileToLocal(
            entry, false, [&](double f, bool r) { reports.append(qMakePair(f, r)); }, destination, 10001)));
        QCOMPARE(readFile(destination), QByteArray("what was there"));
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries);
        // Over, with the share that truly arrived: never a full one.
        QVERIFY2(qAbs(reports.last().first - arrived) < 0.01, qPrintable(QString::number(reports.last().first)));
        // The flag of the last report is false, which tells the listener that the transfer has
        // ended.
        QVERIFY(!reports.last().second);
    }

    void aDownloadWithoutLengthReportsZeroUntilDone()
    {
        const DriveFileEntry entry = put(Order + "/原图/已精修/e.jpg", QByteArray(200000, 'e'));
        // Without a length there is no total to divide by, so no share between 0 and 1 can be
        // worked out.
        m_drive.setDownloadMode(DriveDouble::DownloadMode::WithoutLength);
        QList<double> fractions;
        const QString destination = m_dir.filePath("e.jpg");
        const int temporaries = PrivateTempFolder::madeCount();
        QVERIFY(runTask(m_manager->downloadBaiduDiskFileToLocal(
            entry, false, [&](double f, bool) { fractions.append(f); }, destination, 10001)));
        QCOMPARE(readFile(destination), QByteArray(200000, 'e'));
        // The download's own folder went once the file was at its destination.
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries);
        QVERIFY(!fractions.isEmpty());
        // Checks every report but the last, which is compared on its own below. A 1.0 may come
        // more than once, but a value in between may not.
        for (qsizetype i = 0; i + 1 < fractions.size(); ++i)
            QVERIFY(fractions.at(i) == 0.0 || fractions.at(i) == 1.0);
        QCOMPARE(fractions.last(), 1.0);
    }
};

KOLVANE_TEST_CLASS(TestPictureCache)
#include "test_picture_cache.moc"
