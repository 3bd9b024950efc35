#include "DeviceInfoPlugin.h"

#include <QFile>
#include <QSysInfo>
#include <QThread>

namespace {
// The firmware's description of the machine (empty inside most containers
// and on machines whose firmware leaves it blank).
QString firmwareText(const QString& name)
{
    QFile file(QStringLiteral("/sys/class/dmi/id/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}
} // namespace

DeviceInfoPlugin::DeviceInfoPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::DeviceInfo, parent)
{
    addSyncMethod(QStringLiteral("info"), [](const QVariantList&) { return ChannelReply::success(info()); });
}

QVariantMap DeviceInfoPlugin::info()
{
    // machineId stays inside the process: the library derives its own
    // identifier from it and never sends it as it is.
    return QVariantMap{
        {QStringLiteral("computerName"), QSysInfo::machineHostName()},
        {QStringLiteral("hostName"), QSysInfo::machineHostName()},
        {QStringLiteral("osName"), QSysInfo::productType()},
        {QStringLiteral("osVersion"), QSysInfo::productVersion()},
        {QStringLiteral("osPrettyName"), QSysInfo::prettyProductName()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("model"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("vendor"), firmwareText(QStringLiteral("sys_vendor"))},
        {QStringLiteral("productName"), firmwareText(QStringLiteral("product_name"))},
        {QStringLiteral("processorCount"), QThread::idealThreadCount()},
        {QStringLiteral("machineId"), QString::fromLatin1(QSysInfo::machineUniqueId())},
    };
}
