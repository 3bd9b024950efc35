/*
 * Fills the run's static configuration values, first from the settings and later from the server's
 * configuration. Both setAppConfig overloads end in the plain one, which assigns the three values
 * together once the chat app id has been parsed.
 */
#include "services/core/ConstConfig.h"

#include "models/init/AppConfigData.h"

#include <QRegularExpression>

#include "services/core/Settings.h"

void ConstConfig::loadStartingValues()
{
    const Settings& settings = Settings::instance();
    Encrypt = settings.value(Settings::Salt);
    CdnReferer = settings.value(Settings::Referer);
    TximAppId = settings.value(Settings::ChatAppId).toLongLong();
}

void ConstConfig::setAppConfig(const QString& encrypt, const QString& cdnReferer, qint64 tximAppId)
{
    Encrypt = encrypt;
    CdnReferer = cdnReferer;
    TximAppId = tximAppId;
}

bool ConstConfig::setAppConfig(const AppConfigData& config, QString* error)
{
    // The pattern is stricter than toLongLong, which would also accept a number with spaces before
    // it.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = decimal.match(config.TximAppId).hasMatch();
    // Digits alone are not enough: 9223372036854775808 matches the pattern but exceeds qint64, so
    // the conversion clears ok and the configuration is refused.
    const qint64 appId = ok ? config.TximAppId.toLongLong(&ok) : 0;
    if (!ok) {
        if (error)
            *error = QStringLiteral("TximAppId is not a decimal integer");
        return false;
    }
    setAppConfig(config.Encrypt, config.CdnReferer, appId);
    return true;
}

void ConstConfig::resetForTest()
{
    loadStartingValues();
    platform.clear();
    deviceId = QStringLiteral("unknown");
}
