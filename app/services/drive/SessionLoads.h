#pragma once

#include "app_export.h"
#include "models/transfer/TransfersModel.h"

#include <QCoroTask>
#include <QList>

#include <functional>

// What a signed-in stay needs from the transfers and drive side when the
// navigation shell first appears: the cloud-space usage, the renewal of the
// user's drive authorisation followed by the drive's membership level, and
// the stored transfer list. Each load runs on without the others waiting.
class APP_EXPORT SessionLoads {
public:
    // Starts the three loads.
    static void start();

    static QCoro::Task<> _getCloudSpaceInfo();
    // Renewal first; then the stored authorisation (renewed or from an earlier
    // run) becomes the run's and its token reads the membership level.
    static QCoro::Task<> _initBaiduDisk();
    static void initTransferList();

    // Where the stored transfer list goes: the transfer queue sets it.
    static inline std::function<void(QList<TransfersModel>)> setFileList;

    static void resetForTest() { setFileList = nullptr; }
};
