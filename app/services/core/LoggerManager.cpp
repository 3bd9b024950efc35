/*
 * Writes log messages to a file and the console in development builds, and removes old log files.
 * The first log() or currentFilePath() call runs ensureCreated(), which cleans the folder and then
 * builds the pipeline. log() scrubs the message, formats it and gives the same lines to both
 * outputs. The state lives in one function-local object until resetForTest() clears it.
 */
#include "services/core/LoggerManager.h"

#include "services/core/Clock.h"
#include "services/core/FileOutput.h"
#include "services/core/LogRedactor.h"
#include "utils/DateUtil.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace {
struct Pipeline {
    bool development = true;
    std::unique_ptr<FileOutput> file;
};

// `created` is kept apart from `pipeline` because it is already true while the pipeline is still
// being built. `developmentOverride`, when set, wins over the build type.
struct LoggerState {
    std::unique_ptr<Pipeline> pipeline;
    std::optional<bool> developmentOverride;
    bool created = false;
};

LoggerState& loggerState()
{
    static LoggerState s;
    return s;
}

bool compiledForDevelopment()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void ensureCreated()
{
    LoggerState& s = loggerState();
    if (s.created)
        return;
    // Set before the work starts, so a log call made from within it returns at the check above
    // instead of starting again; log() then finds no pipeline and drops the message.
    s.created = true;
    // Neither is awaited: both finish without waiting on anything, so the
    // logger can be used at once.
    LoggerManager::deleteLogsOfBefore90Day();
    LoggerManager::initLogger();
}

QString levelName(LoggerManager::Level level)
{
    switch (level) {
    case LoggerManager::Level::Debug:
        return QStringLiteral("DEBUG");
    case LoggerManager::Level::Info:
        return QStringLiteral("INFO");
    case LoggerManager::Level::Warning:
        return QStringLiteral("WARNING");
    case LoggerManager::Level::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}
} // namespace

bool LoggerManager::isDevelopmentBuild() { return loggerState().developmentOverride.value_or(compiledForDevelopment()); }

QString LoggerManager::logFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/logs");
}

// Returns the path even when the folder could not be made, so a caller has to check that it
// exists.
QString LoggerManager::createDirectory()
{
    const QString path = logFolder();
    if (!QDir().mkpath(path))
        qWarning().noquote() << "createDirectory error";
    return path;
}

QCoro::Task<> LoggerManager::initLogger()
{
    auto pipeline = std::make_unique<Pipeline>();
    // Read once and kept with the pipeline: a later change of the override has no effect until a
    // new pipeline is built.
    pipeline->development = isDevelopmentBuild();
    pipeline->file = std::make_unique<FileOutput>();
    pipeline->file->init();
    // Installed only after init() has returned, so log() never sees a pipeline whose file is not
    // set up.
    loggerState().pipeline = std::move(pipeline);
    co_return;
}

QCoro::Task<> LoggerManager::deleteLogsOfBefore90Day()
{
    // The whole name must be eight digits and ".log": "20240131.log" yields "20240131", while
    // "20240131-1.log" is passed over and kept.
    static const QRegularExpression logName(QStringLiteral("^([0-9]{8})\\.log$"));
    const QDir folder(createDirectory());
    if (!folder.exists())
        co_return;
    const QDate today = Clock::now().date();
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = logName.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        // Only our own files: a link or a folder with a log's name is left alone.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const std::optional<QDateTime> logDate = DateUtil::getDateTime(match.captured(1));
        // Eight digits need not form a date; a file whose name gives none is kept.
        if (!logDate)
            continue;
        // Whole calendar days, so a daylight-saving hour cannot shift a file
        // across the limit.
        const qint64 age = logDate->date().daysTo(today);
        qInfo().noquote() << QStringLiteral("deleteLogsOfBefore90Day logDate:%1, currentDate:%2, difference:%3")
                                 .arg(logDate->toString(Qt::ISODate), Clock::now().toString(Qt::ISODate))
                                 .arg(age);
        // A file exactly KeepDays old stays. A name dated ahead of today gives a negative age and
        // stays too: 20240110 seen on 2024-01-08 gives -2.
        if (age > KeepDays)
            QFile::remove(entry.absoluteFilePath());
    }
    co_return;
}

// Debug messages become a single line, with line breaks turned into spaces. Other levels get a
// frame of four lines around the message's own, so "a\nb" gives six and an empty message five.
// Long lines are neither wrapped nor cut.
QStringList LoggerManager::format(Level level, const QString& message)
{
    const QString time = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (level == Level::Debug)
        return {time + QStringLiteral(" [D] ") + QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))};
    // One less than LineLength, as the corner or tee put in front brings it to the full width.
    const QString rule = QString(LineLength - 1, QChar(0x2500));
    const QString thin = QString(LineLength - 1, QChar(0x2504));
    QStringList lines;
    lines << QChar(0x250C) + rule;
    lines << QStringLiteral("│ ") + time + QLatin1Char(' ') + levelName(level);
    lines << QChar(0x251C) + thin;
    for (const QString& line : message.split(QLatin1Char('\n')))
        lines << QStringLiteral("│ ") + line;
    lines << QChar(0x2514) + rule;
    return lines;
}

void LoggerManager::log(Level level, const QString& message)
{
    ensureCreated();
    Pipeline* pipeline = loggerState().pipeline.get();
    // Outside development nothing is written, but ensureCreated() has already run, so old files
    // are removed there as well.
    if (!pipeline || !pipeline->development)
        return;
    // Scrubbed while it is still one text: format() changes or splits at line breaks, and a secret
    // containing one would no longer match.
    const QStringList lines = format(level, LogRedactor::scrub(message));
    pipeline->file->output(lines);
    qInfo().noquote() << lines.join(QLatin1Char('\n'));
}

void LoggerManager::info(const QString& message) { log(Level::Info, message); }
void LoggerManager::warning(const QString& message) { log(Level::Warning, message); }
void LoggerManager::error(const QString& message) { log(Level::Error, message); }

QString LoggerManager::currentFilePath()
{
    // Asking for the path can be the logger's first use, so it may start the clean-up and build
    // the pipeline.
    ensureCreated();
    const Pipeline* pipeline = loggerState().pipeline.get();
    return pipeline ? pipeline->file->currentPath() : QString();
}

void LoggerManager::resetForTest(std::optional<bool> development)
{
    LoggerState& s = loggerState();
    // Destroys the file output now; the next use builds a new pipeline, which takes up the
    // override set below. Without a value the build type decides again.
    s.pipeline.reset();
    s.created = false;
    s.developmentOverride = development;
}
