#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"

#include <memory>

// An entry of an order page's download queue: one picture, shared with the
// page's other lists.
struct APP_EXPORT BaiduAndKolvaneUploadModel {
    std::shared_ptr<BaiduImageFile> file;
};
