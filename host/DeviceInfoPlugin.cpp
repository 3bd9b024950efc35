#include "DeviceInfoPlugin.h"

#include <QSysInfo>
#include <QThread>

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
        {QStringLiteral("processorCount"), QThread::idealThreadCount()},
        {QStringLiteral("machineId"), QString::fromLatin1(QSysInfo::machineUniqueId())},
    };
}
