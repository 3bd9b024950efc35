/*
 * Maps an account and folder to that folder's last known entries. A listing enters through keep,
 * is patched in place by add and leaves through forget; keyOf gives them one spelling of the
 * folder.
 */
#include "services/drive/DriveFolderListings.h"

QString DriveFolderListings::keyOf(const QString& account, const QString& folder)
{
    QString path = folder.startsWith(QLatin1Char('/')) ? folder : QLatin1Char('/') + folder;
    // "apps/x/" and "/apps/x" both become "/apps/x"; the size test keeps the root as "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return account + QLatin1Char('\n') + path;
}

std::optional<QList<DriveFileEntry>> DriveFolderListings::find(const QString& account, const QString& folder) const
{
    const auto it = m_folders.constFind(keyOf(account, folder));
    if (it == m_folders.constEnd())
        return std::nullopt;
    return *it;
}

void DriveFolderListings::keep(const QString& account, const QString& folder, QList<DriveFileEntry> entries)
{
    m_folders.insert(keyOf(account, folder), std::move(entries));
}

void DriveFolderListings::add(const QString& account, const DriveFileEntry& file)
{
    // The parent folder is the path without its last part: "/a/b/c.jpg" belongs to "/a/b".
    const auto it = m_folders.find(keyOf(account, file.path.section(QLatin1Char('/'), 0, -2)));
    if (it == m_folders.end())
        return;
    for (DriveFileEntry& entry : *it) {
        if (entry.path == file.path) {
            entry = file;
            return;
        }
    }
    it->append(file);
}

void DriveFolderListings::forget(const QString& account, const QString& folder)
{
    m_folders.remove(keyOf(account, folder));
}
