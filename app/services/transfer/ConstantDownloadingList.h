#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Per order, the drive paths of downloads in progress: under the order's chat
// group id followed by "_original_downloads" (type 1) or "_refined_downloads"
// (type 2).
class APP_EXPORT ConstantDownloadingList {
public:
    static constexpr int Original = 1;
    static constexpr int Refined = 2;

    // The key of a list; empty for an unknown type.
    static QString keyOf(const QString& groupId, int type);
    // The stored list, or nothing when none is stored or it is not a list of texts.
    static std::optional<QStringList> getData(const QString& groupId, int type);
    // Removes every entry equal to `path` and stores the list again; with no
    // stored list nothing happens.
    static QCoro::Task<> deleteDownloadingList(QString groupId, int type, QString path);
};
