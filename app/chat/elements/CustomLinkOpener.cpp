/*
 * Checks an address and passes it to the opener plug-in; the result is true only if the plug-in
 * replied without error and with a true value.
 */
#include "chat/elements/CustomLinkOpener.h"

#include "platform/channels/PluginChannel.h"
#include "widgets/CustomSnackbar.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

using namespace kolvane::channels;

QString CustomLinkOpener::withScheme(const QString& address)
{
    const QUrl url(address);
    // A text such as host/page gets the prefix, while mailto:x comes back unchanged and would be
    // refused by open.
    if (url.scheme().isEmpty())
        return QStringLiteral("http://") + address;
    return address;
}

QCoro::Task<bool> CustomLinkOpener::open(QWidget* context, QString address)
{
    if (address.trimmed().isEmpty())
        co_return false;
    // The widget may go away during the call; then the toast is skipped, but the result is still
    // returned.
    QPointer<QWidget> guard(context);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        if (guard)
            showErrorToast(guard, CannotOpenText);
        co_return false;
    }
    QVariantList arguments;
    arguments << address;
    const ChannelReply reply = co_await PluginChannel(plugin::UrlOpener).call(QStringLiteral("openUrl"), arguments);
    if (!reply.ok) {
        if (guard)
            showErrorToast(guard, CannotOpenText);
        co_return false;
    }
    co_return reply.value.toBool();
}
