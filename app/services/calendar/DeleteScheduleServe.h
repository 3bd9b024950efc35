#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;

// Deletes one of the user's custom schedules.
class APP_EXPORT DeleteScheduleServe {
public:
    // True when the server confirmed; otherwise the failure's error toast has
    // been shown over `context` and the result is false.
    static QCoro::Task<bool> call(qint64 id, QWidget* context);
};
