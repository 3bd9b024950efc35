/*
 * Appends log lines to a file named after the local day. Every output call first compares the
 * current day with the remembered one and opens a new file when they differ, so the change at
 * midnight needs no timer.
 */
#include "services/core/FileOutput.h"

#include "services/core/Clock.h"
#include "services/core/LoggerManager.h"
#include "utils/DateUtil.h"

#include <QDebug>

void FileOutput::init() { getDirectoryForLogRecord(); }

QString FileOutput::getCurrentDay() { return DateUtil::formatDate(Clock::now()); }

void FileOutput::getDirectoryForLogRecord()
{
    const QString day = getCurrentDay();
    if (m_day == day)
        return;
    const QString folder = LoggerManager::createDirectory();
    auto file = std::make_unique<QFile>(folder + QStringLiteral("/") + day + QStringLiteral(".log"));
    // Printed for the first file only; later day changes stay silent.
    if (m_creationLinesPrinted == 0) {
        qInfo().noquote() << QStringLiteral("Logger：create log success, path: ") + file->fileName();
        ++m_creationLinesPrinted;
    }
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | QIODevice::Text | (m_overwrite ? QIODevice::Truncate : QIODevice::Append);
    if (!file->open(mode))
        qWarning().noquote() << "Logger: cannot open" << file->fileName() << file->errorString();
    // The day is remembered even when opening failed, so the next call does not try again and
    // output drops its lines until the day changes.
    m_file = std::move(file);
    m_day = day;
}

void FileOutput::output(const QStringList& lines)
{
    getDirectoryForLogRecord();
    if (!m_file || !m_file->isOpen())
        return;
    for (const QString& line : lines) {
        m_file->write(line.toUtf8());
        m_file->write("\n");
    }
    // Flushed after each batch, so that the lines do not wait in QFile's buffer.
    m_file->flush();
}
