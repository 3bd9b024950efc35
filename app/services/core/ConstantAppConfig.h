#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The saved copy of the application configuration ("AppConfig"), kept in the
// credential store because it carries the header salt and drive secrets.
class APP_EXPORT ConstantAppConfig {
public:
    static inline const QString Key = QStringLiteral("AppConfig");

    // The configuration record's JSON form.
    static QCoro::Task<> setData(nlohmann::ordered_json config);
    // Nothing when the key is missing or does not hold a JSON object.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> getData();
};
