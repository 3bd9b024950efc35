/*
 * Starts the object store double, appends its certificate to the given file, lets the platform
 * hand out its credentials and writes its addresses into the settings. The platform server must be
 * listening first, because the store's port is derived from its port.
 */
#include "demo/ObjectStoreDemo.h"

#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"
#include "services/core/Settings.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace ObjectStoreDemo {

namespace {
ObjectStoreDouble* started = nullptr;
}

ObjectStoreDouble* store() { return started; }

bool install(PlatformDouble& platform, QHash<QString, QString>& settings, const QString& caPath)
{
    auto* store = new ObjectStoreDouble(ObjectStoreDouble::DefaultEndpoint, QCoreApplication::instance());
    QString error;
    // Beside the platform (8443), the chat service (8444) and the drive (8445).
    const quint16 preferred = quint16(platform.server().port() + 3);
    // Port 0 lets the system choose a free port when the preferred one cannot be used.
    if (!store->start(preferred, &error) && !store->start(0, &error)) {
        std::fprintf(stderr, "kolvane-sandbox: object store: %s\n", qPrintable(error));
        return false;
    }
    QFile ca(caPath);
    // Appending keeps the certificates already in the file, and the newline makes the new block
    // start on its own line.
    if (!ca.open(QIODevice::Append) || ca.write("\n" + store->server().certificatePem()) < 0) {
        std::fprintf(
            stderr, "kolvane-sandbox: could not add the object store's certificate to %s\n", qPrintable(caPath));
        return false;
    }
    store->serveCredentials(platform);
    // Set only after both the start and the certificate have succeeded, so store() does not return
    // a store whose install failed.
    started = store;
    settings.insert(Settings::OssEndpoint, store->endpoint());
    settings.insert(Settings::OssConnect, store->connectAddress());
    std::printf("kolvane-sandbox: object store %s at %s\n", qPrintable(store->bucketHost()),
        qPrintable(store->connectAddress()));
    return true;
}

} // namespace ObjectStoreDemo
