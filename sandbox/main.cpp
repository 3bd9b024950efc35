// kolvane-sandbox: the loopback stand-in of the platform for local runs. It
// serves on a fixed port and writes the settings the client needs to use it.

#include "PlatformDouble.h"
#include "services/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback platform doubles for kolvanedisk"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTPS port (default 8443)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    parser.addOption(portOption);
    parser.process(app);

    QHash<QString, QString> settings;
    QFile existing(Settings::filePath());
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        settings = Settings::parse(QString::fromUtf8(existing.readAll()));
    existing.close();

    // A salt chosen once and kept in the settings, so client and double agree.
    QString salt = settings.value(Settings::Salt);
    if (salt.isEmpty()) {
        QByteArray random(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        salt = QString::fromLatin1(random.toHex());
    }
    if (settings.value(Settings::Referer).isEmpty())
        settings.insert(Settings::Referer, QStringLiteral("https://sandbox.kolvane.invalid/"));
    settings.insert(Settings::Salt, salt);

    PlatformDouble platform(salt);
    platform.serveUserProfile();
    SandboxServer& server = platform.server();
    QString error;
    if (!platform.start(static_cast<quint16>(parser.value(portOption).toUInt()), &error)) {
        std::fprintf(stderr, "kolvane-sandbox: %s\n", qPrintable(error));
        return 1;
    }

    // The certificate must outlive this run's temporary folder only as long as
    // the client runs against it; keep a copy beside the settings.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    const QString caPath = dataDir + QStringLiteral("/sandbox-ca.pem");
    QFile::remove(caPath);
    if (!QFile::copy(server.caFile(), caPath)) {
        std::fprintf(stderr, "kolvane-sandbox: could not write %s\n", qPrintable(caPath));
        return 1;
    }

    settings.insert(Settings::ServerUrl, server.baseUrl().toString());
    settings.insert(Settings::CaFile, caPath);
    if (!Settings::write(Settings::filePath(), settings, &error)) {
        std::fprintf(stderr, "kolvane-sandbox: could not write settings: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("kolvane-sandbox: serving %s\n", qPrintable(server.baseUrl().toString()));
    std::printf("kolvane-sandbox: settings written to %s\n", qPrintable(Settings::filePath()));
    std::printf("kolvane-sandbox: ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
