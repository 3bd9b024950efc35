/*
 * Converts a drive entry to and from JSON through one field table and works out a display name.
 * Only the identifier and the path must be present, so code using the other fields has to cope
 * with their defaults.
 */
#include "models/baiduDisk/DriveFileEntry.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<DriveFileEntry>& driveFileEntryTable()
{
    using T = JsonRecord<DriveFileEntry>;
    static const T t { T::required("fs_id", &DriveFileEntry::fsId), T::required("path", &DriveFileEntry::path),
        T::optional("server_filename", &DriveFileEntry::serverFilename), T::optional("isdir", &DriveFileEntry::isdir),
        T::optional("size", &DriveFileEntry::size), T::optional("md5", &DriveFileEntry::md5),
        T::optional("category", &DriveFileEntry::category), T::optional("server_ctime", &DriveFileEntry::serverCtime),
        T::optional("server_mtime", &DriveFileEntry::serverMtime),
        T::optional("local_ctime", &DriveFileEntry::localCtime),
        T::optional("local_mtime", &DriveFileEntry::localMtime), T::optional("thumbs", &DriveFileEntry::thumbs) };
    return t;
}
} // namespace

QString DriveFileEntry::fileName() const
{
    // The reported name wins. Otherwise the text after the last slash is taken: "/a/b.jpg" gives
    // "b.jpg", a path without a slash is returned whole, and one ending in a slash gives empty
    // text.
    if (!serverFilename.isEmpty())
        return serverFilename;
    return path.section(QLatin1Char('/'), -1);
}

DriveFileEntry DriveFileEntry::fromJson(const nlohmann::ordered_json& json) { return driveFileEntryTable().read(json); }

nlohmann::ordered_json DriveFileEntry::toJson() const { return driveFileEntryTable().write(*this); }
