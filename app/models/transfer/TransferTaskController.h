#pragma once

#include "app_export.h"

// The queue's per-task control flags for the tasks of a run.
struct APP_EXPORT TransferTaskController {
    bool isPaused = false;
    bool isCancelled = false;

    void resume() { isPaused = false; }
};
