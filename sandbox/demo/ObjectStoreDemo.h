#pragma once

#include <QHash>
#include <QString>

class ObjectStoreDouble;
class PlatformDouble;

// The object store for local runs: its double listens next to the platform's
// port, the platform hands out its credentials, its certificate is added to
// the trusted file and `oss_endpoint` / `oss_connect` go into the settings.
namespace ObjectStoreDemo {
// False (with a reason on stderr) when the double cannot start.
bool install(PlatformDouble& platform, QHash<QString, QString>& settings, const QString& caPath);
// The double started by install (nothing before, or when it could not start),
// for the demos that keep pictures in it.
ObjectStoreDouble* store();
} // namespace ObjectStoreDemo
