/*
 * Sets the platform name and device id in ConstConfig from one question to the device information
 * plugin. call() passes the machine id it gets through appSpecificId(), which hashes it into a
 * stable GUID: the same machine id gives the same result on each start.
 */
#include "services/core/InitDeviceInfo.h"

#include "platform/channels/PluginChannel.h"
#include "services/core/ConstConfig.h"

#include <QDebug>
#include <QMessageAuthenticationCode>
#include <QUuid>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

QString InitDeviceInfo::appSpecificId(const QByteArray& machineId)
{
    const QByteArray trimmed = machineId.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("unknown");
    // Keyed by the machine id, over a fixed application label (as systemd's
    // app-specific machine ids are made); shaped as a GUID.
    QByteArray digest = QMessageAuthenticationCode::hash(QByteArrayLiteral("kolvanedisk device id"), trimmed,
                                                         QCryptographicHash::Sha256)
                            .left(16);
    // These two bytes carry the version (4) and variant bits of a UUID; the other bits stay as
    // hashed. For example 0xAB becomes 0x4B in byte 6, and 0xC7 becomes 0x87 in byte 8.
    digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x40);
    digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces).toUpper();
}

QCoro::Task<bool> InitDeviceInfo::call()
{
    const ChannelReply reply = co_await PluginChannel(kolvane::channels::plugin::DeviceInfo).call(QStringLiteral("info"));
    ConstConfig::platform = Platform;
    if (!reply.ok) {
        qWarning().noquote() << "device information could not be read:" << reply.error;
        ConstConfig::deviceId = QStringLiteral("unknown");
        co_return false;
    }
    // A reply without a machine id gives an empty text here, hence "unknown", yet the call still
    // returns true.
    ConstConfig::deviceId = appSpecificId(reply.value.toMap().value(QStringLiteral("machineId")).toString().toUtf8());
    co_return true;
}
