#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class FileOutput;

// The process-wide diagnostic log: console and one file a day under the
// documents folder. Only development builds let events through; release builds
// still keep the folder and the day's file, and clean up old files.
class APP_EXPORT LoggerManager {
public:
    enum class Level { Debug, Info, Warning, Error };

    static void info(const QString& message);
    static void warning(const QString& message);
    static void error(const QString& message);

    static QCoro::Task<> initLogger();
    // Deletes "yyyyMMdd.log" files whose day lies 91 or more days back;
    // nothing else in the folder is touched.
    static QCoro::Task<> deleteLogsOfBefore90Day();

    // The documents folder + "/logs", made when missing.
    static QString createDirectory();
    static QString logFolder();

    // The line layout: single lines for debug, boxed blocks otherwise.
    static QStringList format(Level level, const QString& message);

    static bool isDevelopmentBuild();
    static QString currentFilePath();

    // Drops the instance (and its open file); the next use makes a new one.
    // `development` overrides how the build is told apart.
    static void resetForTest(std::optional<bool> development = std::nullopt);

    static constexpr int LineLength = 120;
    static constexpr int KeepDays = 90;

private:
    static void log(Level level, const QString& message);
};
