/*
 * Starts the double, installs its certificate and then publishes one base URL as both variables; a
 * failure returns before either is set.
 */
#include "TestDrive.h"

#include "DriveDouble.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

bool useTestDrive(DriveDouble& drive, QString* error)
{
    if (!drive.start(0, error) || !TlsTrust::install(drive.caFile(), error))
        return false;
    qputenv("KOLVANE_DRIVE_API_URL", drive.baseUrl().toString().toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", drive.baseUrl().toString().toUtf8());
    Settings::resetForTest();
    return true;
}
