/*
 * Checks the sending of a picture as a pair, first itself and then its smaller copy, along with
 * the steps ahead of it: picking files and accepting them by name and size. The platform, the
 * store and the file dialog are doubles that record what they are asked, so a case can tell from
 * them whether requests went out, how many and in what order. They live as long as the class, and
 * init() clears their records and resets the upload service, so that counts start from nothing in
 * each case.
 */
#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "platform/files/PrivateTempFolder.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/OSSUploadService.h"

#include <QFileInfo>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using kolvane::channels::ChannelReply;

// The paired upload (picture, then its compressed copy) and the picker.
class TestPairedUpload : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    // The host holds the addresses of this and of m_preferences, and both are declared after it.
    // cleanupTestCase() drops the host first, while they still exist.
    ScriptedPlugin m_dialog;
    PlatformDouble m_platform { QStringLiteral("salt-pair") };
    ObjectStoreDouble m_store;
    QTemporaryDir m_dir;

    using Reports = QList<QPair<qint64, qint64>>;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-paired-upload"));
        // From here on a call to the file dialog channel lands in m_dialog, and no window opens.
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
    }

    void init()
    {
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        OSSUploadService::resetForTest();
        m_platform.clearRecords();
        m_store.clear();
        m_store.serveCredentials(m_platform);
        m_dialog.calls.clear();
        runTask(TokenService::setData(QStringLiteral("tok-session")));
    }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void aSmallPictureIsUploadedTwiceAsItself()
    {
        const QByteArray bytes = fixtures::picture(QSize(640, 480), "jpeg");
        const QString path = fixtures::write(m_dir.filePath("small.jpg"), bytes);
        Reports reports;
        const auto urls = runTask(
            ImageUploader::uploadHighDefiAndCompressedImages(nullptr, path, [&reports](qint64 sent, qint64 total) {
                reports.append({ sent, total });
            }));
        QVERIFY(urls);
        QCOMPARE(urls->originalImageUrl, urls->compressedImageUrl);
        // Both halves are sent although they are the same file; the second put lands on the key of
        // the first.
        QCOMPARE(m_store.acceptedPuts().size(), 2);
        // The progress runs over both uploads together: for a file of 50,000 bytes each report
        // names 100,000 as the total, from the first one on.
        const qint64 total = 2 * bytes.size();
        QVERIFY(!reports.isEmpty());
        for (const auto& [sent, all] : reports) {
            QCOMPARE(all, total);
            QVERIFY(sent <= total);
        }
        // The last report has to reach the total, so a caller's progress display ends full.
        QCOMPARE(reports.constLast().first, total);
    }

    void aLargePictureIsUploadedWithItsCopy()
    {
        const QString path = fixtures::write(m_dir.filePath("big.jpg"), fixtures::picture(QSize(3000, 2000), "jpeg"));
        // Counted before the upload and compared after it, so folders left by other cases do not
        // matter.
        const int temporaries = PrivateTempFolder::madeCount();
        const auto urls = runTask(ImageUploader::uploadHighDefiAndCompressedImages(nullptr, path));
        QVERIFY(urls);
        // The copy is gone once it is up.
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries);
        // Clearing up takes the copy only; the user's own file has to stay.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(urls->originalImageUrl != urls->compressedImageUrl);
        const QString copyKey = urls->compressedImageUrl.section('/', 3);
        const QImage copy = QImage::fromData(m_store.objects().value(copyKey).body);
        // 2000 to 1080 is a factor of 0.54, and 3000 × 0.54 gives 1620.
        QCOMPARE(copy.size(), QSize(1620, 1080));
        // Original first, then the copy.
        QCOMPARE(m_store.acceptedPuts().first().path.mid(1), urls->originalImageUrl.section('/', 3));
    }

    void bothUploadsRunEvenWhenTheFirstFails()
    {
        m_platform.reply("GET", ObjectStoreDouble::CredentialsPath, PlatformDouble::envelope(1, nullptr, "稍后再试"));
        const QString path = fixtures::write(m_dir.filePath("s.png"), fixtures::picture(QSize(64, 64), "png"));
        QVERIFY(!runTask(ImageUploader::uploadHighDefiAndCompressedImages(nullptr, path)));
        // A refused request leaves no client behind, so the second upload has to ask again. Two
        // requests show that it was tried.
        QCOMPARE(m_platform.acceptedTo(ObjectStoreDouble::CredentialsPath).size(), 2);
    }

    // Without room for the compressed copy the pair does not go: the whole
    // picture is never sent as its copy.
    void aCopyThatCannotBeWrittenUploadsNothing()
    {
        const QString path = fixtures::write(m_dir.filePath("large.jpg"), fixtures::picture(QSize(3000, 2000), "jpeg"));
        const QString blocked = fixtures::write(m_dir.filePath("blocked-tmp"), QByteArray("x"));
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", blocked.toLocal8Bit());
        const auto urls = runTask(ImageUploader::uploadHighDefiAndCompressedImages(nullptr, path));
        // Put back before the checks, since a failed one returns at once and the blocked folder
        // would reach the later cases.
        qputenv("TMPDIR", before);
        QVERIFY(!urls);
        // Not even the original has gone up, so the copy must be made before the first put.
        QVERIFY(m_store.acceptedPuts().isEmpty());
    }

    void anUnreadableFileUploadsNothing()
    {
        QVERIFY(!runTask(ImageUploader::uploadHighDefiAndCompressedImages(nullptr, m_dir.filePath("gone.jpg"))));
        // The stop comes before credentials are asked for, so a missing file costs no request at
        // all.
        QVERIFY(m_platform.acceptedTo(ObjectStoreDouble::CredentialsPath).isEmpty());
        QVERIFY(m_store.server().requests().isEmpty());
    }

    void pickingAsksTheFileDialogForPictures()
    {
        m_dialog.on("pickFiles", [](const QVariantList&) {
            return ChannelReply::success(QStringList { "/p/b.jpg", "/p/a.png" });
        });
        // The order of the dialog's answer is kept, not sorted by name.
        QCOMPARE(runTask(ImageUploader::pickImage()), (QStringList { "/p/b.jpg", "/p/a.png" }));
        QCOMPARE(m_dialog.calls.size(), 1);
        const QVariantList arguments = m_dialog.calls.first().arguments;
        // value() gives an empty default for an index that is not there, so a call with too few
        // arguments fails the checks below instead of stopping the run.
        const QString filter = arguments.value(1).toStringList().value(0);
        for (const QString& extension : GlobalData::allowedExtensions)
            QVERIFY2(filter.contains("*." + extension), qPrintable(filter));
        QCOMPARE(arguments.value(2).toBool(), true);

        m_dialog.on("pickFiles", [](const QVariantList&) { return ChannelReply::success(QStringList()); });
        QVERIFY(runTask(ImageUploader::pickImage()).isEmpty());
        // A failing dialog looks the same to the caller as one closed without a choice: an empty
        // list.
        m_dialog.on("pickFiles", [](const QVariantList&) { return ChannelReply::failure("no dialog"); });
        QVERIFY(runTask(ImageUploader::pickImage()).isEmpty());
    }

    void theAcceptanceRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The edge is not 1 GiB itself: 1073742847 bytes are still taken, and 1073742848, a full
        // KiB over, are not.
        const qint64 limit = 1073741824LL + 1023;
        QTest::newRow("1 GiB + 1023 bytes") << "a.jpg" << limit << true;
        QTest::newRow("one byte more") << "a.jpg" << limit + 1 << false;
        QTest::newRow("upper-case JPEG") << "A.JPEG" << qint64(10) << true;
        QTest::newRow("png") << "a.b.png" << qint64(10) << true;
        QTest::newRow("webp") << "a.webp" << qint64(10) << true;
        QTest::newRow("heic") << "a.HEIC" << qint64(10) << true;
        QTest::newRow("gif") << "a.gif" << qint64(10) << false;
        // Without a dot the whole name is held against the allowed extensions, so "jpg" passes and
        // "picture" does not.
        QTest::newRow("no extension") << "jpg" << qint64(10) << true;
        QTest::newRow("other without extension") << "picture" << qint64(10) << false;
        // A size of zero is no bar to this rule. It is given a name and a size; whether the bytes
        // are a picture is asked separately, by ImageUploader::isPicture.
        QTest::newRow("empty file") << "a.png" << qint64(0) << true;
    }

    void theAcceptanceRule()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        QCOMPARE(ImageUploader::isAcceptedFile(name, size), accepted);
    }
};

KOLVANE_TEST_CLASS(TestPairedUpload)
#include "test_paired_upload.moc"
