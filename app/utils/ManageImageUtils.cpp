/*
 * Asks the opener plug-in to open a path in a detached coroutine, and logs and shows a toast when
 * that fails.
 */
#include "utils/ManageImageUtils.h"

#include "platform/channels/PluginChannel.h"
#include "services/core/LoggerManager.h"
#include "widgets/CustomSnackbar.h"

#include <QPointer>
#include <QWidget>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
namespace plugin = kolvane::channels::plugin;

namespace {
// Both parameters are held by value, as the caller may have returned before the reply comes; the
// QPointer is null by then if the widget was destroyed.
QCoro::Task<> open(QPointer<QWidget> context, QString path)
{
    QVariantList arguments;
    arguments.append(path);
    const ChannelReply opened = co_await PluginChannel(plugin::UrlOpener).call(QStringLiteral("openPath"), arguments);
    // A reply can be ok and still carry false, so both are checked.
    if (opened.ok && opened.value.toBool())
        co_return;
    // The opener's own words are for the log; the user reads why in Chinese.
    const QString detail = opened.ok ? QStringLiteral("the desktop could not open it") : opened.error;
    LoggerManager::error(ManageImageUtils::OpenErrorPrefix + path + QStringLiteral(": ") + detail);
    showErrorToast(context.data(), ManageImageUtils::OpenErrorPrefix + ManageImageUtils::CannotOpenText);
}
} // namespace

void ManageImageUtils::openFolder(QWidget* context, const QString& path) { open(QPointer<QWidget>(context), path); }
