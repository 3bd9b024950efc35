/*
 * Checks both kinds of watermark, from the pixel arithmetic up to a queued sample download that
 * fails and is resumed. A marked download asks the store for the picture with its text-watermark
 * query, reads the seller's profile from the platform double, fetches the picture named there and
 * draws it on top, saving a PNG. With no seller's picture, the store's bytes are saved untouched.
 * The doubles, preferences and temporary directory serve the whole class, while global data,
 * records and the session token are set afresh before each test.
 */
#include "DriveDouble.h"
#include "MemoryPreferences.h"
#include "ObjectStoreDouble.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestDrive.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/files/PrivateTempFolder.h"
#include "provider/TransfersProvider.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/GlobalData.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/download/AddImageWaterMark.h"
#include "services/download/DownloadWithWatermarkServe.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/DriveHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// A single opaque colour makes it possible to tell from one pixel whether the watermark or the
// picture is showing.
QImage solid(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray fileContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// PNG output is recognised by these eight leading bytes. The fixtures used as photos are JPEG, so
// a saved file that starts with them has been re-encoded and is not the store's reply.
const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);
const QString DriveToken = QStringLiteral("121.watermark-drive-token");
} // namespace

// The seller's picture watermark and the store's text watermark.
class TestWatermarks : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-watermark") };
    ObjectStoreDouble m_store;
    DriveDouble m_drive;
    QTemporaryDir m_dir;

    QString publicUrl(const QString& key) const
    {
        return QStringLiteral("https://") + m_store.bucketHost() + QLatin1Char('/') + key;
    }

    // An empty argument still puts watermark_url into the profile, as an empty string. That is how
    // a test describes a seller who has no watermark, as opposed to a profile that cannot be read.
    void serveSeller(const QString& watermarkUrl)
    {
        Json profile = PlatformDouble::sampleUserProfile();
        profile["name"] = "seller";
        profile["watermark_url"] = watermarkUrl.toStdString();
        m_platform.serveUserProfile(profile);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-watermarks"));
    }

    // Global data has to go back to its start each time, since the seller's watermark image and
    // the user's profile are static and would otherwise reach the next test.
    void init()
    {
        GlobalData::resetForTest();
        m_platform.clearRecords();
        m_store.clear();
        runTask(TokenService::setData(QStringLiteral("tok-session")));
    }

    void cleanupTestCase()
    {
        TransfersProvider::instance().resetForTest();
        runTask(TokenService::clearData());
        // Members are destroyed in reverse order of declaration, so m_preferences would go before
        // m_host, which was given its address. Resetting the host here ends it while the
        // preferences still exist.
        m_host.reset();
    }

    void theGeometry_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("watermark");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QPoint>("at");
        // The watermark is drawn 100 high with its proportions kept, centred, and 10 above the
        // bottom edge: 400 × 200 becomes 200 × 100, x is (1000 − 200) / 2 = 400 and y is 800 − 100
        // − 10 = 690.
        QTest::newRow("1000 x 800, 400 x 200")
            << QSize(1000, 800) << QSize(400, 200) << QSize(200, 100) << QPoint(400, 690);
        // 333 × 100 / 200 is 166.5, which becomes 167. The position drops its half instead: (1000
        // − 167) / 2 = 416.5 gives 416.
        QTest::newRow("333 x 200 rounds up")
            << QSize(1000, 800) << QSize(333, 200) << QSize(167, 100) << QPoint(416, 690);
        // A watermark wider than the picture is not shrunk to fit; it hangs over both sides. (151
        // − 200) / 2 is −24.5, cut towards zero to −24, where rounding down would give −25.
        QTest::newRow("wider than the picture")
            << QSize(151, 300) << QSize(400, 200) << QSize(200, 100) << QPoint(-24, 190);
    }

    void theGeometry()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, watermark);
        QFETCH(QSize, drawn);
        QFETCH(QPoint, at);
        QCOMPARE(AddImageWaterMark::drawnSize(watermark), drawn);
        // The expected size is passed in, not the computed one, so a fault in the sizing does not
        // also show up as a wrong position.
        QCOMPARE(AddImageWaterMark::position(picture, drawn), at);
    }

    void theWatermarkIsDrawnOverTheBottomCentre()
    {
        // A 40 × 20 watermark is enlarged to the fixed height of 100, giving 200 × 100. On a 300 ×
        // 200 picture that leaves x = (300 − 200) / 2 = 50 and y = 200 − 100 − 10 = 90.
        const QImage out
            = AddImageWaterMark::composite(solid(QSize(300, 200), Qt::white), solid(QSize(40, 20), Qt::red));
        // 200 × 100 at (50, 90).
        QCOMPARE(out.pixelColor(50, 90), QColor(Qt::red));
        // The last covered pixel is 50 + 200 − 1 = 249 across and 90 + 100 − 1 = 189 down. The
        // white pixels checked next lie one step outside the left, bottom and top edges, so a
        // shift by a single pixel in those directions is caught.
        QCOMPARE(out.pixelColor(249, 189), QColor(Qt::red));
        QCOMPARE(out.pixelColor(49, 150), QColor(Qt::white));
        QCOMPARE(out.pixelColor(150, 190), QColor(Qt::white));
        QCOMPARE(out.pixelColor(150, 89), QColor(Qt::white));
    }

    // Nine tenths of the alpha stay, with the fraction dropped: 255 gives 229.5 and so 229, and
    // 100 gives 90. The colour channels must come through unchanged, which is why they are
    // compared together with the alpha.
    void fadingKeepsColourAndTakesATenthOfTheAlpha()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(10, 20, 30, 255));
        image.setPixel(1, 0, qRgba(10, 20, 30, 100));
        const QImage faded = AddImageWaterMark::fade(image);
        QCOMPARE(faded.pixel(0, 0), qRgba(10, 20, 30, 229));
        QCOMPARE(faded.pixel(1, 0), qRgba(10, 20, 30, 90));
    }

    void theOutputIsPng()
    {
        // The input is a JPEG, so the signature shows that the format changes, and the decoded
        // size shows that drawing leaves the picture's dimensions alone.
        const auto png = runTask(AddImageWaterMark::addImageWatermark(
            fixtures::picture(QSize(400, 300), "jpeg"), solid(QSize(40, 20), Qt::red)));
        QVERIFY(png);
        QVERIFY(png->startsWith(PngSignature));
        QCOMPARE(QImage::fromData(*png).size(), QSize(400, 300));
        // Bytes that do not decode as a picture give an empty result, which callers must test
        // before they use it.
        QVERIFY(!runTask(AddImageWaterMark::addImageWatermark("not a picture", solid(QSize(4, 2), Qt::red))));
    }

    void theStoresQueryIsExact()
    {
        // Compared as one string, so the order and spelling of the parameters count as well as
        // their values.
        QCOMPARE(DownloadWithWatermarkServe::watermarkQuery(),
            QStringLiteral("?x-oss-process=image/watermark,type_d3F5LXplbmhlaQ,size_36,text_T3N0cmVsYQ,"
                           "color_FFFFFF,shadow_50,t_80,g_se,x_30,y_20"));
    }

    void aSellersWatermarkIsDrawnOnTheDownload()
    {
        // The seller's picture comes from the same store as the photo, so both fetches show up in
        // one double and can be told apart by their process queries.
        m_store.putObject("wm/seller.png", fixtures::picture(QSize(400, 200), "png"), "image/png");
        m_store.putObject("p/photo.jpg", fixtures::picture(QSize(1000, 800), "jpeg"), "image/jpeg");
        serveSeller(publicUrl("wm/seller.png"));
        const MyUserInfoData mine = PlatformDouble::sampleUserProfile().is_object()
            ? MyUserInfoData::fromJson(PlatformDouble::sampleUserProfile())
            : MyUserInfoData();
        // The downloading user's own profile is set first, to be compared at the end: reading the
        // seller's profile goes through the platform too and must not overwrite it.
        GlobalData::myUserInfo = mine;
        GlobalData::isOverdue = false;

        const QString target = m_dir.filePath("photo.jpg");
        // Working folders are counted against this value. Getting back to it after the download
        // means none of them is left.
        const int temporaries = PrivateTempFolder::madeCount();
        QList<QPair<qint64, qint64>> reports;
        QVERIFY(runTask(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            [&reports](qint64 received, qint64 total) {
                reports.append({ received, total });
            },
            publicUrl("p/photo.jpg"), target, 77)));
        const QByteArray saved = fileContentOf(target);
        // The store served a JPEG, so the signature shows that the seller's watermark step ran,
        // and the decoded size shows that the full picture was kept.
        QVERIFY(saved.startsWith(PngSignature));
        QCOMPARE(QImage::fromData(saved).size(), QSize(1000, 800));
        QVERIFY(!reports.isEmpty());
        // Fetched bytes, marked bytes and the seller's watermark file were working files.
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries);

        // Two objects were fetched but one process query was recorded: the photo carries the
        // store's text watermark, while the seller's own picture is fetched plain.
        QCOMPARE(m_store.processQueries(),
            QStringList { "image/watermark,type_d3F5LXplbmhlaQ,size_36,text_T3N0cmVsYQ,color_FFFFFF,shadow_50,t_80,"
                          "g_se,x_30,y_20" });
        // The seller id 77 passed to the call has to arrive as the user_id of exactly one profile
        // request.
        const QList<RecordedRequest> asked = m_platform.acceptedTo("/mobileapp/user/user_info/get_my_user_info");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query, (QList<QPair<QString, QString>> { { "user_id", "77" } }));
        // The seller's profile did not become the user's.
        QCOMPARE(GlobalData::myUserInfo, std::optional<MyUserInfoData>(mine));
        QVERIFY(GlobalData::sellerWatermarkImage);
        // The image held for the seller keeps its source height of 200. Scaling to 100 happens for
        // drawing and does not alter this copy.
        QCOMPARE(GlobalData::sellerWatermarkImage->height(), 200);
    }

    void withoutASellersWatermarkTheStoresBytesAreSaved_data()
    {
        QTest::addColumn<qint64>("seller");
        // The two rows reach the same result by different ways: seller 5 has a profile that names
        // no watermark, while seller 0 means there is no seller to ask about.
        QTest::newRow("no watermark_url") << qint64(5);
        QTest::newRow("seller 0") << qint64(0);
    }

    void withoutASellersWatermarkTheStoresBytesAreSaved()
    {
        QFETCH(qint64, seller);
        const QByteArray photo = fixtures::picture(QSize(300, 200), "jpeg");
        m_store.putObject("p/plain.jpg", photo, "image/jpeg");
        serveSeller(QString());
        // If this leftover image were drawn, the output would be a PNG and the byte comparison
        // below would fail.
        GlobalData::sellerWatermarkImage = solid(QSize(20, 10), Qt::red); // another seller's, earlier
        const QString target = m_dir.filePath("plain.jpg");
        QVERIFY(runTask(
            DownloadWithWatermarkServe::saveFileToGalleryWithWatermark({}, publicUrl("p/plain.jpg"), target, seller)));
        // Equal bytes mean more than an equal picture: without a seller's watermark the reply is
        // not decoded and encoded again, so no JPEG quality is lost.
        QCOMPARE(fileContentOf(target), photo);
        // For seller 0 no profile request may be sent at all.
        QCOMPARE(m_platform.acceptedTo("/mobileapp/user/user_info/get_my_user_info").size(), seller ? 1 : 0);
    }

    void aFailedWatermarkedDownloadWritesNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("watermark");
        // Each row breaks a different stage: fetching the photo, fetching the seller's picture,
        // and decoding a photo that arrived. In the last two the other input is good, so the
        // failure can only come from the stage named.
        QTest::newRow("picture 404") << "p/missing.jpg" << QString();
        QTest::newRow("watermark 404") << "p/here.jpg"
                                       << "wm/missing.png";
        QTest::newRow("picture does not decode") << "p/broken.jpg"
                                                 << "wm/seller.png";
    }

    void aFailedWatermarkedDownloadWritesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, watermark);
        m_store.putObject("p/here.jpg", fixtures::picture(QSize(300, 200), "jpeg"), "image/jpeg");
        m_store.putObject("p/broken.jpg", "not a picture", "image/jpeg");
        m_store.putObject("wm/seller.png", fixtures::picture(QSize(40, 20), "png"), "image/png");
        // The first row has no watermark address, which leaves the missing photo as its only
        // reason to fail.
        serveSeller(watermark.isEmpty() ? QString() : publicUrl(watermark));
        const QString target = m_dir.filePath("failed.jpg");
        const int temporaries = PrivateTempFolder::madeCount();
        QVERIFY(!runTask(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark({}, publicUrl(key), target, 9)));
        QVERIFY(!QFileInfo::exists(target));
        // A failure has to clear its working folders just as a success does, however far the
        // download got.
        QCOMPARE(PrivateTempFolder::madeCount(), temporaries);
    }

    void aSampleWhoseSellerCannotBeReadFailsAndResumesMarked_data()
    {
        QTest::addColumn<bool>("fromDrive");
        QTest::addColumn<bool>("lost");
        // Crosses the two sources of a sample with the two ways the profile can fail: an answer
        // that refuses, and no answer at all. All four have to end the same way.
        QTest::newRow("drive, profile refused") << true << false;
        QTest::newRow("drive, profile reply lost") << true << true;
        QTest::newRow("object store, profile refused") << false << false;
        QTest::newRow("object store, profile reply lost") << false << true;
    }

    // Not knowing the seller's watermark is not a seller without one: the
    // sample fails with the reason and writes nothing, and its resume, once
    // the profile reads, saves it with the watermark.
    void aSampleWhoseSellerCannotBeReadFailsAndResumesMarked()
    {
        QFETCH(bool, fromDrive);
        QFETCH(bool, lost);
        TransfersProvider& queue = TransfersProvider::instance();
        // The queue is a single instance shared by the process, so tasks left by earlier work are
        // dropped before this row adds its own.
        queue.resetForTest();
        GlobalData::userId = 10001;
        DriveHooks::install();
        // Runs on every exit, including the early return of a failed check. The hooks and the
        // queue are static and outlive the test, so they are put back here, and the queue's
        // pending work is flushed before it is reset.
        const auto unhook = qScopeGuard([this, &queue] {
            m_platform.server().loseRepliesTo({});
            BaiduDiskManager::compressImage = nullptr;
            BaiduDiskManager::addWatermark = nullptr;
            runTask(queue.flush());
            queue.resetForTest();
        });
        const QByteArray photo = fixtures::picture(QSize(300, 200), "jpeg");
        m_store.putObject("wm/seller.png", fixtures::picture(QSize(40, 20), "png"), "image/png");
        // The queue gets this same shared object, so its status and failure text can be read here
        // after each run.
        auto task = std::make_shared<TransfersModel>();
        task->id = fromDrive ? QStringLiteral("9-drive-sample") : QStringLiteral("9-store-sample");
        task->orderId = 9;
        task->title = QStringLiteral("sample.jpg");
        // Each row has its own file name. The rows end by saving a file, and a shared name would
        // make the later check that nothing was written fail.
        task->savePath = m_dir.filePath(QStringLiteral("%1-%2-sample.jpg")
                                            .arg(fromDrive ? QStringLiteral("drive") : QStringLiteral("store"))
                                            .arg(lost ? QStringLiteral("lost") : QStringLiteral("refused")));
        task->status = TransfersModel::Waiting;
        task->imgSize = 1;
        task->modifyTime = 1700000000;
        task->needWatermark = true;
        if (fromDrive) {
            const QString path = QStringLiteral("/apps/Ostrela/9_小李/压缩/未处理原图/sample.jpg");
            m_drive.addAccount(DriveToken);
            QVERIFY(m_drive.putFile(DriveToken, path, photo));
            DriveFileEntry entry;
            // The drive double assigns the file id, so the file must be stored before its entry
            // can be filled in. The check on putFile also guards the pointer followed here.
            entry.fsId = m_drive.node(DriveToken, path)->fsId;
            entry.path = path;
            entry.serverFilename = QStringLiteral("sample.jpg");
            BaiduTransferTask drive;
            drive.accessToken = DriveToken;
            drive.file = entry;
            drive.orderDirName = QStringLiteral("9_小李");
            task->isBaiduDisk = true;
            task->path = path;
            // A drive sample carries its token, file entry and order folder in this record,
            // whereas a store sample needs only the public address in path.
            task->baiduTask = drive;
        } else {
            m_store.putObject("p/sample.jpg", photo, "image/jpeg");
            task->path = publicUrl("p/sample.jpg");
        }
        // The seller has a watermark; its profile does not come.
        serveSeller(publicUrl("wm/seller.png"));
        // A lost reply leaves the profile handler in place and drops its answer, while a refusal
        // is registered over the one serveSeller has just set.
        if (lost)
            m_platform.server().loseRepliesTo({ GetUserInfoServe::Path });
        else
            m_platform.reply("GET", GetUserInfoServe::Path, PlatformDouble::envelope(1, nullptr, "稍后再试"));

        // The task is awaited, so the status and the failure text can be read straight afterwards.
        runTask(queue.startDownloadTask({ task }, {}, {}, 9));
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QVERIFY(!QFileInfo::exists(task->savePath));
        // The text is a fixed opening, a full-width colon and the reason. A refusal passes on the
        // platform's own message, and a lost reply uses the general no-reply text.
        QCOMPARE(task->failure,
            AddImageWaterMark::UnreadText + QStringLiteral("：")
                + (lost ? ResponseEnvelope::NoReplyMessage : QStringLiteral("稍后再试")));
        // The stored text alone has to identify a watermark failure, and a task that failed this
        // way must stay open to resuming.
        QVERIFY(AddImageWaterMark::isWatermarkFailure(task->failure));
        QVERIFY(queue.canResume(*task));

        // Undoes both kinds of failure whatever the row: the empty list lets replies through
        // again, and serving the seller replaces the refusal.
        m_platform.server().loseRepliesTo({});
        serveSeller(publicUrl("wm/seller.png"));
        queue.resumeTaskById(task->id);
        // Resuming is not awaited here, so the test polls until the queue is idle before it reads
        // the status.
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isTransferring(), waits::ms(10000));
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        // Drawn on: the saved bytes are the marked PNG, not the bare JPEG.
        const QByteArray saved = fileContentOf(task->savePath);
        QVERIFY(saved.startsWith(PngSignature));
        QVERIFY(saved != photo);
    }
};

KOLVANE_TEST_CLASS(TestWatermarks)
#include "test_watermarks.moc"
