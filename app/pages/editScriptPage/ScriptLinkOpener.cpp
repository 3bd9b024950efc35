/*
 * Checks a shot's link and hands it to the platform's opener, turning each failure of a non-empty
 * link into a toast.
 */
#include "pages/editScriptPage/ScriptLinkOpener.h"

#include "platform/channels/PluginChannel.h"
#include "widgets/CustomSnackbar.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

bool ScriptLinkOpener::isOpenable(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

QCoro::Task<bool> ScriptLinkOpener::open(QWidget* context, QString link)
{
    QPointer<QWidget> guard(context);
    if (link.isEmpty())
        co_return false;
    if (!isOpenable(link)) {
        showErrorToast(guard, FailedText);
        co_return false;
    }
    QVariantList arguments;
    arguments << link.trimmed();
    const ChannelReply reply
        = co_await PluginChannel(kolvane::channels::plugin::UrlOpener).call(QStringLiteral("openUrl"), arguments);
    if (reply.ok && reply.value.toBool())
        co_return true;
    // The widget may have been destroyed during the wait, hence the guard.
    if (guard)
        showErrorToast(guard, FailedText);
    co_return false;
}
