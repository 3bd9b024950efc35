#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <optional>

// A drive picture as the order pages hold it: the compressed copy, its
// original when one was found, and the page's selection mark. One picture is
// one object that several of a page's lists share (hence no copies).
class APP_EXPORT BaiduImageFile {
public:
    explicit BaiduImageFile(DriveFileEntry file, std::optional<DriveFileEntry> oriFile = std::nullopt);
    BaiduImageFile(const BaiduImageFile&) = delete;
    BaiduImageFile& operator=(const BaiduImageFile&) = delete;

    DriveFileEntry file;
    std::optional<DriveFileEntry> oriFile;
    // 1 while the picture is selected on its page, else 0. A plain number:
    // the page redraws itself after each change, and one listing makes
    // thousands of pictures at once.
    class Mark {
    public:
        qint64 value() const { return m_value; }
        void setValue(qint64 value) { m_value = value; }

    private:
        qint64 m_value = 0;
    };
    Mark selected;
};
