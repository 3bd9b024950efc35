#pragma once

#include <QHash>
#include <QString>

class PlatformDouble;

// The object store for local runs: its double listens next to the platform's
// port, the platform hands out its credentials, its certificate is added to
// the trusted file and `oss_endpoint` / `oss_connect` go into the settings.
namespace ObjectStoreDemo {
// False (with a reason on stderr) when the double cannot start.
bool install(PlatformDouble& platform, QHash<QString, QString>& settings, const QString& caPath);
} // namespace ObjectStoreDemo
