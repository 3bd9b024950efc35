#include "widgets/baidu/DriveThumbnails.h"

#include "services/drive/BaiduDiskManager.h"
#include "services/drive/PictureCache.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

DriveThumbnails::DriveThumbnails(QObject* parent)
    : QObject(parent)
    , m_images(BudgetKiB)
{
}

DriveThumbnails::~DriveThumbnails() { *m_alive = false; }

void DriveThumbnails::setDrive(std::shared_ptr<BaiduDiskManager> drive) { m_drive = std::move(drive); }

QString DriveThumbnails::fileKeyOf(const DriveFileEntry& entry)
{
    return QString::number(entry.fsId) + QLatin1Char(':') + entry.path;
}

QString DriveThumbnails::keyOf(const DriveFileEntry& entry, int side)
{
    return QString::number(side) + QLatin1Char(':') + fileKeyOf(entry);
}

QImage DriveThumbnails::decodeCovering(const QString& localPath, int side)
{
    QImageReader reader(localPath);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && side > 0) {
        // Scale so that the shorter side just covers the square.
        const QSize scaled = full.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < full.width())
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.width() > side * 2 || image.height() > side * 2)
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image;
}

QImage DriveThumbnails::thumbnail(const DriveFileEntry& entry, int side)
{
    const QString key = keyOf(entry, side);
    if (const QImage* image = m_images.object(key))
        return *image;
    if (m_failed.contains(fileKeyOf(entry)) || m_pending.contains(key))
        return QImage();
    m_pending.insert(key);
    m_queue.append(Job { entry, side, key });
    while (m_queue.size() > MaxQueued) {
        // The oldest request is the farthest from what is on screen now.
        m_pending.remove(m_queue.takeFirst().key);
    }
    // Started once the paint that asked is over: each start looks the file up
    // in the picture cache's box on disk, which a paint should not wait for.
    if (!m_pumpQueued) {
        m_pumpQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pumpQueued = false;
                pump();
            },
            Qt::QueuedConnection);
    }
    return QImage();
}

void DriveThumbnails::pump()
{
    while (m_inFlight < MaxInFlight && !m_queue.isEmpty()) {
        ++m_inFlight;
        run(m_queue.takeLast());
    }
}

QCoro::Task<> DriveThumbnails::run(Job job)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> local = co_await PictureCache::getImagePath(m_drive, job.entry);
    if (!*alive)
        co_return;
    // Kept at the coroutine's top level: g++ 12 mishandles locals of an
    // inner block that spans a suspension.
    const QString path = local.value_or(QString());
    const int side = job.side;
    // A named future: no closure temporary inside the awaited expression.
    QFuture<QImage> decoded = path.isEmpty() ? QtFuture::makeReadyFuture(QImage())
                                             : QtConcurrent::run(&DriveThumbnails::decodeCovering, path, side);
    QImage image = co_await decoded;
    if (!*alive)
        co_return;
    --m_inFlight;
    m_pending.remove(job.key);
    if (image.isNull()) {
        m_failed.insert(fileKeyOf(job.entry));
    } else {
        const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        m_images.insert(job.key, new QImage(std::move(image)), cost);
    }
    emit ready(job.entry.path);
    pump();
}
