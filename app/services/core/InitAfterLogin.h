#pragma once

#include "app_export.h"

#include <QCoroTask>

// What follows a successful sign-in before the next page opens: the user id
// becomes the run's, and the chat service is started again for that user.
class APP_EXPORT InitAfterLogin {
public:
    static QCoro::Task<> init(qint64 userId);
};
