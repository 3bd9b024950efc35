#pragma once

#include <QString>

class DriveDouble;

// Starts the drive double on a free port and points the client at it: its
// certificate trusted, its address as both drive settings.
bool useTestDrive(DriveDouble& drive, QString* error);
