#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The shot dialog's new pictures go up with their compressed copies; the
// shot keeps the compressed copy's address.
class APP_EXPORT ShotPictureUpload {
public:
    using Progress = std::function<void(double fraction, bool uploading)>;

    // Per file, in order, the compressed copy's address, or nothing for a
    // file that did not go up. Never throws.
    static QCoro::Task<QList<std::optional<QString>>> upload(QStringList files, Progress progress);
};
