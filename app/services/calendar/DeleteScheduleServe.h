#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QPointer>

class QWidget;

// Deletes one of the user's custom schedules.
class APP_EXPORT DeleteScheduleServe {
public:
    // True when the schedule is gone: the server confirmed, it answered that
    // it holds no such schedule (deleted before, by a try whose answer was
    // lost), or the answer was lost and the calendar no longer lists it.
    // Otherwise the failure's error toast has been shown over `context` and
    // the result is false.
    static QCoro::Task<bool> call(qint64 id, QWidget* context);
};
