// The post editor's picture batch: 30 pictures of 100 MiB each uploaded
// through the real path (the compressed copy made, then the picture and its
// copy put to the object store, all 30 started together as the editor starts
// them), and how far the client's resident memory grows meanwhile. Target:
// less than 1 GiB. The platform and object-store doubles run in a child
// process, so what the doubles hold is not counted. The pictures are written
// to a temporary folder and removed at the end.

#include "BenchSupport.h"
#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/upload/ImageUploader.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
const int Pictures
    = qEnvironmentVariableIntValue("BENCH_PICTURES") > 0 ? qEnvironmentVariableIntValue("BENCH_PICTURES") : 30;
constexpr qint64 PictureBytes = 100LL * 1024 * 1024;
constexpr qint64 TargetGrowth = 1024LL * 1024 * 1024;

// The doubles' side: both servers, credentials handed out, every stored
// object dropped again soon (3 GB would otherwise pile up in this process).
int serveDoubles()
{
    PlatformDouble platform(QStringLiteral("salt-bench-upload"));
    ObjectStoreDouble store;
    QString error;
    if (!platform.start(0, &error) || !store.start(0, &error)) {
        std::fprintf(stderr, "doubles: %s\n", qPrintable(error));
        return 2;
    }
    store.serveCredentials(platform);
    QTimer drop;
    QObject::connect(&drop, &QTimer::timeout, &store, [&store, &platform] {
        store.clear();
        platform.clearRecords();
    });
    drop.start(50);
    std::printf("%s\n%s\n%s\n%s\n%s\n%s\n", qPrintable(platform.baseUrl().toString()), qPrintable(platform.caFile()),
        qPrintable(platform.salt()), qPrintable(store.endpoint()), qPrintable(store.connectAddress()),
        qPrintable(store.caFile()));
    std::fflush(stdout);
    // Ends when the bench closes our input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, [] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// One big camera-like picture (noise does not compress, so the pixels stay
// many), padded after its end to exactly 100 MiB; every copy gets its own
// padding, so every picture is a different object in the store.
bool writePictures(const QString& folder, QStringList* paths, QSize* pixels)
{
    QImage image(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0x00FFFFFFu);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!writer.write(image))
        return false;
    *pixels = image.size();
    image = QImage();
    if (jpeg.size() > PictureBytes)
        jpeg.truncate(PictureBytes); // never happens at this size; keeps the file size exact
    for (int i = 0; i < Pictures; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return false;
        QByteArray padding(1024 * 1024, char(i));
        for (qint64 left = PictureBytes - jpeg.size(); left > 0; left -= padding.size()) {
            if (file.write(padding.constData(), std::min<qint64>(left, padding.size())) < 0)
                return false;
        }
        file.close();
        paths->append(path);
    }
    return true;
}
QCoro::Task<> uploadOne(QString path, int* done, int* ok)
{
    const std::optional<UploadUrlsModel> urls
        = co_await ImageUploader::uploadHighDefiAndCompressedImages(nullptr, path);
    ++*done;
    if (urls)
        ++*ok;
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    if (argc > 1 && qstrcmp(argv[1], "--doubles") == 0) {
        QCoreApplication app(argc, argv);
        return serveDoubles();
    }
    QApplication app(argc, argv);

    QTemporaryDir pictures;
    QStringList paths;
    QSize pixels;
    QElapsedTimer made;
    made.start();
    if (!pictures.isValid() || !writePictures(pictures.path(), &paths, &pixels)) {
        std::fprintf(stderr, "bench_post_upload: cannot write the pictures to %s\n", qPrintable(pictures.path()));
        return 2;
    }
    std::printf("%d pictures of %lld MiB (%d x %d pixels) written in %.1f s\n", Pictures, PictureBytes >> 20,
        pixels.width(), pixels.height(), made.elapsed() / 1000.0);

    QProcess doubles;
    doubles.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    doubles.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--doubles") });
    QStringList lines;
    while (lines.size() < 6 && doubles.waitForReadyRead(30000)) {
        while (doubles.canReadLine() && lines.size() < 6)
            lines.append(QString::fromUtf8(doubles.readLine()).trimmed());
    }
    if (lines.size() < 6) {
        std::fprintf(stderr, "bench_post_upload: the doubles did not start\n");
        return 2;
    }
    qputenv("KOLVANE_SERVER_URL", lines.at(0).toUtf8());
    qputenv("KOLVANE_CA_FILE", lines.at(1).toUtf8());
    qputenv("KOLVANE_SALT", lines.at(2).toUtf8());
    qputenv("KOLVANE_OSS_ENDPOINT", lines.at(3).toUtf8());
    qputenv("KOLVANE_OSS_CONNECT", lines.at(4).toUtf8());
    Settings::resetForTest();
    ConstConfig::loadStartingValues();
    QString error;
    if (!TlsTrust::install(lines.at(1), &error) || !TlsTrust::install(lines.at(5), &error)) {
        std::fprintf(stderr, "bench_post_upload: %s\n", qPrintable(error));
        return 2;
    }
    GlobalData::userId = 10001;

    // The peak is measured from here: the pictures' making is behind us.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 baseKiB = statusKiB("VmRSS");
    qint64 sampledPeakKiB = baseKiB;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
        [&sampledPeakKiB] { sampledPeakKiB = std::max(sampledPeakKiB, statusKiB("VmRSS")); });
    sampler.start(10);

    QElapsedTimer took;
    took.start();
    int done = 0;
    int ok = 0;
    // All started together, as the editor starts a picked batch.
    for (const QString& path : paths)
        uploadOne(path, &done, &ok);
    while (done < Pictures && took.elapsed() < 15 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sampler.stop();
    const double seconds = took.elapsed() / 1000.0;
    const qint64 peakKiB = std::max(sampledPeakKiB, peakReset ? statusKiB("VmHWM") : 0);
    doubles.closeWriteChannel();
    doubles.waitForFinished(10000);

    // Why pictures failed, as the client logged it.
    if (ok < Pictures) {
        QDirIterator logs(home.path(), { QStringLiteral("*.log") }, QDir::Files, QDirIterator::Subdirectories);
        int shown = 0;
        while (logs.hasNext() && shown < 8) {
            QFile log(logs.next());
            if (!log.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.contains("失败") && shown++ < 8)
                    std::printf("  log: %s\n", line.left(300).constData());
            }
        }
    }
    const qint64 growth = (peakKiB - baseKiB) * 1024;
    std::printf("uploaded %d of %d pictures (with their copies) in %.1f s\n", ok, Pictures, seconds);
    std::printf("resident memory: %.0f MiB before, peak %.0f MiB, growth %.0f MiB (target < %lld MiB)\n",
        baseKiB / 1024.0, peakKiB / 1024.0, growth / 1048576.0, TargetGrowth >> 20);
    return ok == Pictures && growth < TargetGrowth ? 0 : 1;
}
