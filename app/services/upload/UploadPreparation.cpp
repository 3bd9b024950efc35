#include "services/upload/UploadPreparation.h"

#include "services/upload/ImageUploader.h"

#include <QFileInfo>
#include <QTimer>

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
    if (m_stopped)
        return;
    if (m_count >= m_files.size()) {
        Q_EMIT finished(m_count);
        return;
    }
    const PickedFile file = m_files.at(m_count);
    const bool accepted
        = ImageUploader::isAcceptedFile(file.name, file.size) && ImageUploader::isReadablePicture(file.path);
    if (accepted && m_accept)
        m_accept(file);
    ++m_count;
    Q_EMIT counted(m_count);
    QTimer::singleShot(accepted ? PauseMs : 0, this, &UploadPreparation::next);
}
