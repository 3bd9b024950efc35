#pragma once

#include <QFileInfo>
#include <QString>
#include <QUrl>

// What the media plug-ins accept: an existing regular file given by its
// absolute path; never an address, so that nothing is fetched behind the
// library's back.
namespace MediaFiles {
inline bool isPlayableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile() && info.isReadable();
}

inline QUrl urlOf(const QString& path) { return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()); }
} // namespace MediaFiles
