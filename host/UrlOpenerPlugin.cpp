/*
 * Checks an address or a path and hands it to the desktop's opener. A rejected argument is a
 * failure, while a refusal by the desktop is a successful reply holding false.
 */
#include "UrlOpenerPlugin.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

UrlOpenerPlugin::UrlOpenerPlugin(QObject* parent) : HostPlugin(kolvane::channels::plugin::UrlOpener, parent)
{
    addSyncMethod(QStringLiteral("openUrl"), [](const QVariantList& a) {
        const QUrl url(a.value(0).toString(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // An address without a scheme, such as "example.org", is refused here too, since its
        // scheme is empty.
        if (!url.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")
                               && scheme != QStringLiteral("mailto")))
            return ChannelReply::failure(QStringLiteral("openUrl: not a web address"));
        return ChannelReply::success(QDesktopServices::openUrl(url));
    });
    addSyncMethod(QStringLiteral("openPath"), [](const QVariantList& a) {
        const QFileInfo info(a.value(0).toString());
        // A relative path would depend on the process's working directory.
        if (!info.isAbsolute() || !info.exists())
            return ChannelReply::failure(QStringLiteral("openPath: no such file or folder"));
        return ChannelReply::success(QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())));
    });
}
