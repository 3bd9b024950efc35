#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// The two local record boxes of cached drive pictures, SQLite databases in the
// documents folder, opened at start and kept open for the run (each under a
// connection of its own name).
class APP_EXPORT HiveServe {
public:
    static inline const QString OrdinaryBox = QStringLiteral("ordinaryImageBox");
    static inline const QString EverlastingBox = QStringLiteral("everlastingImageBox");

    explicit HiveServe(int limitMiB = 1024) : m_limitMiB(limitMiB) {}

    // False (with the reason) when a box cannot be opened.
    QCoro::Task<bool> init(QString* error = nullptr);

    static QString folder();
    int limitMiB() const { return m_limitMiB; }

    static void closeForTest();

private:
    int m_limitMiB;
};
