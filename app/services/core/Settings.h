#pragma once

#include "app_export.h"

#include <QHash>
#include <QString>

// Every address and key the client uses. Read once at start from
// $XDG_CONFIG_HOME/kolvanedisk/settings.ini (plain key=value lines), each value
// overridden by the environment variable KOLVANE_ + the key in upper case.
class APP_EXPORT Settings {
public:
    static inline const QString ServerUrl = QStringLiteral("server_url");
    static inline const QString CaFile = QStringLiteral("ca_file");
    static inline const QString ConfigKey = QStringLiteral("config_key");
    static inline const QString Salt = QStringLiteral("salt");
    static inline const QString Referer = QStringLiteral("referer");
    static inline const QString ChatAppId = QStringLiteral("chat_app_id");
    static inline const QString DriveApiUrl = QStringLiteral("drive_api_url");
    static inline const QString DriveUploadUrl = QStringLiteral("drive_upload_url");
    static inline const QString OssEndpoint = QStringLiteral("oss_endpoint");
    static inline const QString OssConnect = QStringLiteral("oss_connect");
    static inline const QString ChatUrl = QStringLiteral("chat_url");
    static inline const QString UpdatePublicKey = QStringLiteral("update_public_key");
    // The web map's marker page a chat location opens (https).
    static inline const QString MapUrl = QStringLiteral("map_url");

    static Settings& instance();

    QString value(const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& key) const;

    // Where the file is looked for (it need not exist).
    static QString filePath();
    static QString environmentName(const QString& key);

    // Parses settings text; malformed lines are skipped, later lines win.
    static QHash<QString, QString> parse(const QString& text);
    // Writes settings in the same plain form, keys sorted (used by the sandbox).
    static bool write(const QString& path, const QHash<QString, QString>& values, QString* error = nullptr);

    // Re-reads the file and the environment; tests call it after changing either.
    static void resetForTest();

private:
    Settings();
    void load();

    QHash<QString, QString> m_values;
};
