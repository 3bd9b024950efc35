// The cost of one picture through the transfer queue as a seller's history
// grows: a batch of pictures into an empty order, then a batch into an order
// holding 2000 pictures, with 100 000 pictures recorded before on the
// device. Each picture goes as the pictures page sends it: the drive's
// upload of the picture and its copy into the order's folder, then its
// record with the order (once per picture, as this client knows it).
// A picture's time runs from its start to the start of the next one (the
// last: to the batch's end). The last line is the ratio of the medians;
// target at most 1.3. Needs a Secret Service, as the tests do (scripts/test.sh
// starts one; or run inside dbus-run-session with an unlocked gnome-keyring).
//
//   bench_order_upload_growth [pictures per batch]

#include "BenchSupport.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "provider/TransfersProvider.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"
#include "services/order/OrderPicManage.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <future>

namespace {
constexpr qint64 Seller = 10001;
constexpr qint64 EmptyOrder = 101;
constexpr qint64 FullOrder = 102;
constexpr int HeldPictures = 2000;
constexpr int RecordedBefore = 100000;

struct Servers {
    QString platformCa;
    QString platformUrl;
    QString salt;
    QString driveCa;
    QString driveUrl;
    QString token;
};

QString folderOf(qint64 orderId) { return QStringLiteral("%1_买家%1").arg(orderId); }

// The doubles answer from a thread of their own, as servers elsewhere would.
Servers startServers(QThread& thread)
{
    std::promise<Servers> ready;
    auto started = ready.get_future();
    QObject::connect(&thread, &QThread::started, [&ready] {
        auto* platform = new PlatformDouble(QStringLiteral("salt-bench-growth"));
        auto* drive = new DriveDouble;
        QObject::connect(QThread::currentThread(), &QThread::finished, platform, &QObject::deleteLater);
        QObject::connect(QThread::currentThread(), &QThread::finished, drive, &QObject::deleteLater);
        Servers out;
        QString error;
        if (platform->start(0, &error) && drive->start(0, &error)) {
            platform->reply("POST", OrderPicManage::OriginalPicPath, PlatformDouble::envelope(0, 57));
            out.token = DriveAuthEndpoint::ensureAccount(*drive, Seller);
            // The full order: 2000 pictures, each with its copy.
            const QByteArray held(4000, 'h');
            const QString base = QStringLiteral("/apps/Ostrela/") + folderOf(FullOrder);
            for (int i = 0; i < HeldPictures; ++i) {
                const QString tail = QStringLiteral("/未处理原图/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
                drive->putFile(out.token, base + QStringLiteral("/原图") + tail, held + QByteArray::number(i));
                drive->putFile(out.token, base + QStringLiteral("/压缩") + tail, held + QByteArray::number(i));
            }
            drive->makeFolder(out.token, QStringLiteral("/apps/Ostrela/") + folderOf(EmptyOrder));
            out.platformCa = platform->caFile();
            out.platformUrl = platform->baseUrl().toString();
            out.salt = platform->salt();
            out.driveCa = drive->caFile();
            out.driveUrl = drive->baseUrl().toString();
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        ready.set_value(out);
    });
    thread.start();
    return started.get();
}

// A camera picture of its own content: noise, so that it compresses as a photograph does.
QString writePicture(const QString& path, quint32 seed)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + y + int(seed)) & 0xff, (x * 3) & 0xff, int(random.bounded(256)));
    }
    image.save(path, "JPEG", 85);
    return path;
}

// The old form of the records of earlier runs: 100 000 pictures of 50 orders,
// the full order's 2000 among them.
QString recordsBefore()
{
    QString text = QStringLiteral("{\"%1\":{").arg(Seller);
    const int orders = RecordedBefore / HeldPictures;
    for (int o = 0; o < orders; ++o) {
        const qint64 orderId = o == 0 ? FullOrder : 5000 + o;
        text += QStringLiteral("%1\"%2\":[").arg(o == 0 ? "" : ",").arg(orderId);
        for (int i = 0; i < HeldPictures; ++i) {
            const QByteArray md5
                = QCryptographicHash::hash(QByteArray::number(qint64(o) * HeldPictures + i), QCryptographicHash::Md5).toHex();
            text += (i == 0 ? QStringLiteral("\"") : QStringLiteral(",\"")) + QString::fromLatin1(md5)
                + QLatin1Char('"');
        }
        text += QLatin1Char(']');
    }
    return text + QStringLiteral("}}");
}

TransfersProvider::Task uploadTask(const QString& token, qint64 orderId, const QString& path, int index)
{
    auto task = std::make_shared<TransfersModel>();
    task->id = QStringLiteral("%1%2true%3").arg(orderId).arg(path).arg(index);
    task->isBaiduDisk = true;
    task->orderId = orderId;
    task->title = QFileInfo(path).fileName();
    task->path = path;
    task->savePath = path;
    task->imgSize = QFileInfo(path).size();
    task->modifyTime = 1800000000 + index;
    task->isUpload = true;
    task->assetId = path;
    BaiduTransferTask drive;
    drive.accessToken = token;
    drive.orderDirName = folderOf(orderId);
    drive.isRefinedPic = false;
    task->baiduTask = drive;
    return task;
}

struct Batch {
    QList<double> perPicture; // ms
    double totalMs = 0;
    int done = 0;
};

Batch runBatch(const QString& token, qint64 orderId, const QStringList& paths)
{
    TransfersProvider& queue = TransfersProvider::instance();
    QList<TransfersProvider::Task> tasks;
    for (int i = 0; i < paths.size(); ++i)
        tasks.append(uploadTask(token, orderId, paths.at(i), i));
    QElapsedTimer clock;
    QList<qint64> starts;
    QSet<const TransfersModel*> started;
    const QMetaObject::Connection watching
        = QObject::connect(&queue, &TransfersProvider::taskChanged, [&](const TransfersProvider::Task& task) {
              if (task->status == TransfersModel::Running && !started.contains(task.get())) {
                  started.insert(task.get());
                  starts.append(clock.nsecsElapsed());
              }
          });
    clock.start();
    // As the pictures page does after each picture: its record with the order.
    runTask(queue.startUploadTask(tasks, nullptr, {}, [](TransfersProvider::UploadResult result) -> QCoro::Task<> {
        auto recording = TransfersProvider::instance().recordOriginalOnce(std::move(result));
        co_await recording;
    }));
    const qint64 end = clock.nsecsElapsed();
    QObject::disconnect(watching);
    Batch batch;
    batch.totalMs = end / 1e6;
    starts.append(end);
    for (int i = 0; i + 1 < starts.size(); ++i)
        batch.perPicture.append((starts.at(i + 1) - starts.at(i)) / 1e6);
    for (const TransfersProvider::Task& task : tasks)
        batch.done += task->status == TransfersModel::Done ? 1 : 0;
    return batch;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;

    QThread serverThread;
    struct Stop {
        QThread& thread;
        ~Stop()
        {
            thread.quit();
            thread.wait();
        }
    } stopServers { serverThread };
    const Servers servers = startServers(serverThread);
    QString error;
    if (servers.driveUrl.isEmpty() || !TlsTrust::install(servers.platformCa, &error)
        || !TlsTrust::install(servers.driveCa, &error)) {
        std::fprintf(stderr, "the doubles did not start %s\n", qPrintable(error));
        return 2;
    }
    qputenv("KOLVANE_SALT", servers.salt.toUtf8());
    qputenv("KOLVANE_SERVER_URL", servers.platformUrl.toUtf8());
    qputenv("KOLVANE_DRIVE_API_URL", servers.driveUrl.toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", servers.driveUrl.toUtf8());
    Settings::resetForTest();
    ConstConfig::loadStartingValues();

    MemoryPreferences preferences;
    const auto host = TestPluginHost::withStorage(&preferences, QStringLiteral("kolvanedisk-bench-order-growth"));
    if (!Storage::credentialStoreAvailable()) {
        std::fprintf(stderr, "no credential store: run inside a Secret Service session\n");
        return 2;
    }
    runTask(TokenService::setData(QStringLiteral("tok-bench-growth")));
    GlobalData::userId = Seller;

    QTemporaryDir dir;
    QStringList emptyBatch;
    QStringList fullBatch;
    for (int i = 0; i < pictures; ++i) {
        emptyBatch.append(writePicture(dir.filePath(QStringLiteral("E_%1.jpg").arg(i)), quint32(i)));
        fullBatch.append(writePicture(dir.filePath(QStringLiteral("F_%1.jpg").arg(i)), quint32(10000 + i)));
    }

    const Batch empty = runBatch(servers.token, EmptyOrder, emptyBatch);
    // The history of a busy seller, as an earlier client kept it.
    runTask(Storage::setText(QStringLiteral("RecordedOriginals"), recordsBefore()));
    const Batch full = runBatch(servers.token, FullOrder, fullBatch);

    const double emptyMedian = median(empty.perPicture);
    const double fullMedian = median(full.perPicture);
    std::printf("empty order: %d of %d pictures done in %.0f ms, per picture median %.1f ms, first %.1f ms\n",
        empty.done, pictures, empty.totalMs, emptyMedian, empty.perPicture.value(0));
    std::printf("order holding %d pictures, %d recorded before: %d of %d done in %.0f ms, per picture median %.1f ms, "
                "first %.1f ms\n",
        HeldPictures, RecordedBefore, full.done, pictures, full.totalMs, fullMedian, full.perPicture.value(0));
    runTask(Storage::remove(QStringLiteral("TransferList")));
    runTask(Storage::remove(QStringLiteral("RecordedOriginals")));
    const double ratio = emptyMedian > 0 ? fullMedian / emptyMedian : 0;
    std::printf("per-picture time, full order / empty order: %.2f\n", ratio);
    if (empty.done != pictures || full.done != pictures)
        return 2;
    return ratio <= 1.3 ? 0 : 1;
}
