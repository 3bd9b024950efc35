#pragma once

#include <QString>

class PlatformDouble;

// Starts the platform double on a free port and points the client at it: its
// certificate trusted, its address and salt as the settings, the starting
// configuration values loaded from them.
bool useTestPlatform(PlatformDouble& platform, QString* error);
