#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The two local record boxes of cached drive pictures, SQLite databases in the
// documents folder, opened at start and kept open for the run (each under a
// connection of its own name). An entry maps a key ("kolvanebaidupan" + the
// picture's drive path) to the full path of its local copy.
class APP_EXPORT HiveServe {
public:
    static inline const QString OrdinaryBox = QStringLiteral("ordinaryImageBox");
    static inline const QString EverlastingBox = QStringLiteral("everlastingImageBox");

    struct CachedImage {
        QString key;
        QString path;
        bool operator==(const CachedImage&) const = default;
    };

    explicit HiveServe(int limitMiB = 1024)
        : m_limitMiB(limitMiB)
    {
    }

    // False (with the reason) when a box cannot be opened. The trim of the
    // ordinary box is started and goes on after this completes.
    QCoro::Task<bool> init(QString* error = nullptr);

    static QString folder();
    int limitMiB() const { return m_limitMiB; }

    static std::optional<CachedImage> get(const QString& box, const QString& key);
    static bool put(const QString& box, const CachedImage& entry);
    static bool remove(const QString& box, const QString& key);
    // The box's keys, ascending by character codes.
    static QStringList keys(const QString& box);

    // The local copy of a key whose file exists: the everlasting box first,
    // then the ordinary one.
    static std::optional<QString> lookup(const QString& key);

    // Sum of the lengths of the entries' files that exist.
    static double calculateStorageSize(const QString& box);
    // Deletes files and their entries in ascending key order until the files
    // total `limitBytes` or less; entries whose file is gone are skipped and stay.
    static QCoro::Task<> manageStorage(QString box, qint64 limitBytes);

    static void closeForTest();

private:
    int m_limitMiB;
};
