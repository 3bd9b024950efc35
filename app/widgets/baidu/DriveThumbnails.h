#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>

class BaiduDiskManager;

// Small pictures of drive files for long lists and grids: each file is taken
// through the local picture cache (fetched from the drive only on a miss) and
// decoded at the tile's size on a worker, never whole on the event loop.
// Decoded tiles are kept in memory up to a budget; requests wait in a queue,
// the latest first (what was just painted is what is on screen), and the
// oldest are dropped once the queue is long, as they have scrolled away.
class APP_EXPORT DriveThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxInFlight = 4;
    static constexpr int MaxQueued = 120;
    static constexpr int BudgetKiB = 96 * 1024;

    explicit DriveThumbnails(QObject* parent = nullptr);
    ~DriveThumbnails() override;

    void setDrive(std::shared_ptr<BaiduDiskManager> drive);

    // The picture covering a `side` × `side` square when it is decoded;
    // otherwise a null image, and the work is queued (once).
    QImage thumbnail(const DriveFileEntry& entry, int side);
    // True when the file could not be fetched or decoded.
    bool failed(const DriveFileEntry& entry) const { return m_failed.contains(fileKeyOf(entry)); }

    // Decodes a local picture file so that it covers a `side` square, reading
    // only what that size needs (the decoder scales while reading).
    static QImage decodeCovering(const QString& localPath, int side);

signals:
    // A tile of this drive path is ready (or has failed).
    void ready(const QString& path);

private:
    struct Job {
        DriveFileEntry entry;
        int side = 0;
        QString key;
    };
    // A file is the drive's file, not its path: another picture stored
    // later under a path shown before is another tile.
    static QString fileKeyOf(const DriveFileEntry& entry);
    static QString keyOf(const DriveFileEntry& entry, int side);
    void pump();
    QCoro::Task<> run(Job job);

    std::shared_ptr<BaiduDiskManager> m_drive;
    QCache<QString, QImage> m_images;
    QList<Job> m_queue;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    int m_inFlight = 0;
    bool m_pumpQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
