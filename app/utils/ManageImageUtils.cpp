#include "utils/ManageImageUtils.h"

#include "platform/channels/PluginChannel.h"
#include "widgets/CustomSnackbar.h"

#include <QPointer>
#include <QWidget>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
namespace plugin = kolvane::channels::plugin;

namespace {
QCoro::Task<> open(QPointer<QWidget> context, QString path)
{
    QVariantList arguments;
    arguments.append(path);
    const ChannelReply opened = co_await PluginChannel(plugin::UrlOpener).call(QStringLiteral("openPath"), arguments);
    if (opened.ok && opened.value.toBool())
        co_return;
    const QString error = opened.ok ? QStringLiteral("the desktop could not open it") : opened.error;
    showErrorToast(context.data(), ManageImageUtils::OpenErrorPrefix + error);
}
} // namespace

void ManageImageUtils::openFolder(QWidget* context, const QString& path) { open(QPointer<QWidget>(context), path); }
