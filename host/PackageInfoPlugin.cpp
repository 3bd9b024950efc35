/*
 * Answers "info" with four texts fixed at compile time.
 */
#include "PackageInfoPlugin.h"

#include <QCoreApplication>

PackageInfoPlugin::PackageInfoPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::PackageInfo, parent)
{
    addSyncMethod(QStringLiteral("info"), [](const QVariantList&) {
        // Both macros must expand to quoted literals, because QStringLiteral takes nothing else; a
        // bare number would not compile.
        return ChannelReply::success(QVariantMap{
            {QStringLiteral("appName"), QStringLiteral("Ostrela")},
            {QStringLiteral("packageName"), QStringLiteral("com.example.kolvanedisk")},
            {QStringLiteral("version"), QStringLiteral(KOLVANE_VERSION)},
            {QStringLiteral("buildNumber"), QStringLiteral(KOLVANE_BUILD_NUMBER)},
        });
    });
}
