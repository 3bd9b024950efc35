/*
 * Starts the double, installs its certificate, then puts its salt, address and CA file in the
 * environment; the starting values are loaded last, after the settings have been reset.
 */
#include "TestPlatform.h"

#include "PlatformDouble.h"
#include "services/core/ConstConfig.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

bool useTestPlatform(PlatformDouble& platform, QString* error)
{
    if (!platform.start(0, error) || !TlsTrust::install(platform.caFile(), error))
        return false;
    qputenv("KOLVANE_SALT", platform.salt().toUtf8());
    qputenv("KOLVANE_SERVER_URL", platform.baseUrl().toString().toUtf8());
    qputenv("KOLVANE_CA_FILE", platform.caFile().toUtf8());
    Settings::resetForTest();
    ConstConfig::loadStartingValues();
    return true;
}
