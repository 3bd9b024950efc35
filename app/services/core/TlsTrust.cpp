/*
 * Extends the process-wide TLS defaults with extra CA certificates and decides from scheme and
 * host whether an address may be used.
 */
#include "services/core/TlsTrust.h"

#include "services/core/Settings.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>

bool TlsTrust::install(QString* error) { return install(Settings::instance().value(Settings::CaFile), error); }

bool TlsTrust::install(const QString& caFile, QString* error)
{
    if (caFile.isEmpty())
        return true;
    // Empty both for a file that cannot be read and for one without a PEM certificate, hence one
    // message for the two.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        if (error)
            *error = QStringLiteral("no certificate could be read from %1").arg(caFile);
        return false;
    }
    // Works on a copy and adds to its list, so the existing authorities stay. Connections set up
    // from the default configuration after this call see the change.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

bool TlsTrust::isAcceptableUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || scheme == QStringLiteral("wss"))
        return true;
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("ws"))
        return false;
    if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
