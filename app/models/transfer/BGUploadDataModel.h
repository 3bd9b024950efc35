#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One picked file waiting to be uploaded from the order pictures page.
struct APP_EXPORT BGUploadDataModel {
    QString AssetId;
    QString FilePath;
    qint64 OrderId = 0;
    QString Name;

    // "AssetId", "FilePath", "OrderId", "Name", capitalised as written.
    nlohmann::ordered_json toJson() const;
    static BGUploadDataModel fromJson(const nlohmann::ordered_json& json);
    // The object as JSON text.
    QString toString() const;

    bool operator==(const BGUploadDataModel&) const = default;
};
