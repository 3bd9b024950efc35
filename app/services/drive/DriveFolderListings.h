#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the uploads under way know of the drive folders they write into: each
// folder is listed once and then kept up to date with the files the uploads
// themselves made there, so that a picture into an order of thousands costs
// no more listing than one into an empty order. Kept only while uploads run:
// what another client changes meanwhile is seen by the next batch. An upload
// whose last answer was lost lists its folder again to learn what it became.
class APP_EXPORT DriveFolderListings {
public:
    // The folder's entries as last listed and since added to; nothing when
    // it was not listed.
    std::optional<QList<DriveFileEntry>> find(const QString& account, const QString& folder) const;
    void keep(const QString& account, const QString& folder, QList<DriveFileEntry> entries);
    // A file made in a folder already listed joins its listing.
    void add(const QString& account, const DriveFileEntry& file);
    // Not known any more: the next upload lists it.
    void forget(const QString& account, const QString& folder);

private:
    static QString keyOf(const QString& account, const QString& folder);
    QHash<QString, QList<DriveFileEntry>> m_folders;
};
