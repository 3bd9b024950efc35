#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

class PlatformDouble;

// The platform's encrypted application configuration.
class AppConfigEndpoint {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/init/app_config/get_encrypted_app_config");

    // Answers with `config` sealed under `key` (32 bytes) for "app" = "kolvane".
    static void install(PlatformDouble& platform, const QByteArray& key, const nlohmann::ordered_json& config);
    // A complete configuration with the given salt, referer and chat app id.
    static nlohmann::ordered_json sample(const QString& salt, const QString& referer, qint64 chatAppId);
};
