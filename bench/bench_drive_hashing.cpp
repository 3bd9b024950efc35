// The pre-create digests of a large file (every part's MD5, the whole file's
// and the first 256 KiB's, in one read pass) against `md5sum` of the same
// file, timed side by side in one run. Target: at most 1.3 × md5sum.

#include "services/drive/UploadDigests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
double timeMd5sum(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("md5sum"), { path });
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}

double timeDigests(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    const auto digests = UploadDigests::compute(path, UploadDigests::partSizeFor(0));
    const double ms = timer.nsecsElapsed() / 1e6;
    return digests ? ms : -1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            for (qsizetype j = 0; j < chunk.size(); j += 4)
                *reinterpret_cast<quint32*>(chunk.data() + j) = static_cast<quint32>(i * 2654435761u + j);
            file.write(chunk);
        }
    }
    // Warm the page cache for both, then alternate three rounds each.
    timeMd5sum(path);
    double bestMd5 = 1e18;
    double bestOurs = 1e18;
    for (int round = 0; round < 3; ++round) {
        bestMd5 = std::min(bestMd5, timeMd5sum(path));
        const double ours = timeDigests(path);
        if (ours < 0)
            return 2;
        bestOurs = std::min(bestOurs, ours);
    }
    const double ratio = bestOurs / bestMd5;
    std::printf("pre-create digests of %lld MiB: %.0f ms; md5sum: %.0f ms; ratio %.2f (target <= 1.30)\n",
        static_cast<long long>(mib), bestOurs, bestMd5, ratio);
    return ratio <= 1.3 ? 0 : 1;
}
