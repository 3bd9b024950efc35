/*
 * Walks the picked files one at a time through a chain of single-shot timers. next() checks name
 * and size and lets a worker thread test the content, then settle() records the outcome and
 * schedules next() again. m_count is both the index of the current file and the number done, so
 * three files give counted 1, 2, 3 and then finished(3), while an empty list gives finished(0).
 */
#include "services/upload/UploadPreparation.h"

#include "services/upload/ImageUploader.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

PickedFile PickedFile::fromPath(const QString& path)
{
    const QFileInfo info(path);
    PickedFile file;
    file.name = info.fileName();
    file.path = path;
    file.size = info.size();
    return file;
}

UploadPreparation::UploadPreparation(QList<PickedFile> files, Accept accept, QObject* parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_accept(std::move(accept))
{
}

void UploadPreparation::start()
{
    // On a later turn: the dialog shows its first state before any file.
    QTimer::singleShot(0, this, &UploadPreparation::next);
}

void UploadPreparation::next()
{
    // After stop() the chain ends here, without finished().
    if (m_stopped)
        return;
    if (m_count >= m_files.size()) {
        Q_EMIT finished(m_count);
        return;
    }
    const PickedFile file = m_files.at(m_count);
    if (!ImageUploader::isAcceptedFile(file.name, file.size)) {
        settle(file, false);
        return;
    }
    // The watcher goes with this object; the reading, should it still run, ends unheard.
    auto* reading = new QFutureWatcher<bool>(this);
    // Connected before setFuture, so that a quick result cannot finish unheard.
    connect(reading, &QFutureWatcher<bool>::finished, this, [this, reading, file] {
        reading->deleteLater();
        const bool picture = reading->result();
        if (!picture)
            Q_EMIT refusedFile(file.path);
        settle(file, picture);
    });
    const QString path = file.path;
    // The worker gets its own copy of the path and does not touch this object.
    reading->setFuture(QtConcurrent::run([path] { return ImageUploader::isReadablePicture(path); }));
}

void UploadPreparation::settle(const PickedFile& file, bool accepted)
{
    if (m_stopped)
        return;
    if (accepted) {
        ++m_accepted;
        if (m_accept)
            m_accept(file);
    }
    ++m_count;
    Q_EMIT counted(m_count);
    QTimer::singleShot(accepted ? PauseMs : 0, this, &UploadPreparation::next);
}
