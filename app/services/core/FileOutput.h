#pragma once

#include "app_export.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The log's file output: one file a day, "yyyyMMdd.log" in the log folder,
// appended to in UTF-8.
class APP_EXPORT FileOutput {
public:
    FileOutput() = default;

    // Makes sure the day's file exists and is open.
    void init();
    // Switches to the day's file when the local date has changed.
    void getDirectoryForLogRecord();
    void output(const QStringList& lines);

    static QString getCurrentDay();
    QString currentPath() const { return m_file ? m_file->fileName() : QString(); }
    int creationLinesPrinted() const { return m_creationLinesPrinted; }

private:
    bool m_overwrite = false;
    int m_creationLinesPrinted = 0;
    std::unique_ptr<QFile> m_file;
    std::optional<QString> m_day;
};
