/*
 * Answers check with online, offline or unknown from QNetworkInformation and, once a first check
 * has loaded a backend, also sends onChanged when the reachability changes.
 */
#include "ConnectivityPlugin.h"

#include <QNetworkInformation>

namespace {
QString describe()
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return QStringLiteral("unknown");
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
        return QStringLiteral("online");
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("offline");
    // Local and Site land here too: a network that is reachable without confirmed internet access
    // counts as unknown.
    default:
        return QStringLiteral("unknown");
    }
}
} // namespace

ConnectivityPlugin::ConnectivityPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::Connectivity, parent)
{
    addSyncMethod(QStringLiteral("check"), [this](const QVariantList&) {
        ensureBackend();
        return ChannelReply::success(describe());
    });
}

void ConnectivityPlugin::ensureBackend()
{
    if (m_backendTried)
        return;
    // Set before the attempt, so a failed load is not retried and the signal is not connected
    // twice.
    m_backendTried = true;
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { emitEvent(QStringLiteral("onChanged"), {describe()}); });
}
