#include "main/QuitGuard.h"

#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"
#include "router/Router.h"
#include "router/UnsavedWork.h"
#include "services/core/Logout.h"
#include "services/core/VersionServe.h"
#include "services/core/WindowService.h"
#include "widgets/DialogManager.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

#include <memory>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using kolvane::channels::PluginEvents;
namespace plugin = kolvane::channels::plugin;

namespace {
std::unique_ptr<PluginEvents>& closeEvents()
{
    static std::unique_ptr<PluginEvents> events;
    return events;
}

// One question at a time: a second close while it is open changes nothing.
bool& asking()
{
    static bool value = false;
    return value;
}

bool holdsWork(QWidget* widget)
{
    const auto* work = dynamic_cast<const UnsavedWork*>(widget);
    return work && work->hasUnsavedWork();
}
} // namespace

QCoro::Task<bool> QuitGuard::install()
{
    if (!closeEvents()) {
        closeEvents() = std::make_unique<PluginEvents>(plugin::WindowFrame, [](QString event, QVariantList) {
            if (event == QStringLiteral("onWindowClose"))
                requestQuit();
        });
    }
    // An opened update ends the client this way too.
    VersionServe::setQuitRoute([] { requestQuit(); });
    QVariantList arguments;
    arguments.append(true);
    const ChannelReply reply
        = co_await PluginChannel(plugin::WindowFrame).call(QStringLiteral("setPreventClose"), arguments);
    if (!reply.ok)
        qWarning().noquote() << "关闭前询问无法设置:" << reply.error;
    co_return reply.ok;
}

QWidget* QuitGuard::unsavedWork()
{
    // Pages the router keeps, covered ones too, and any sheet or dialog
    // that speaks for itself: whatever holds work, wherever it lies.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (holdsWork(top))
            return top;
        const QList<QWidget*> widgets = top->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (holdsWork(widget))
                return widget;
        }
    }
    return nullptr;
}

QCoro::Task<> QuitGuard::requestQuit()
{
    if (asking())
        co_return;
    if (Logout::isRunning()) {
        // A sign-out under way is finished first: ended half way, the next
        // start would find this account still signed in. The window, from
        // the tray perhaps hidden, shows what is awaited.
        asking() = true;
        co_await WindowService::show();
        co_await Logout::whenEnded();
        asking() = false;
    }
    if (unsavedWork()) {
        asking() = true;
        // From the tray the window may be hidden: the question needs it.
        co_await WindowService::show();
        bool leave = true;
        // Looked for again: the window's showing may have changed what is open.
        if (QWidget* work = unsavedWork()) {
            const std::optional<bool> answer = co_await DialogManager::showConfirmDialog(work, Router::LeaveQuestion);
            leave = answer.value_or(false);
        }
        asking() = false;
        if (!leave)
            co_return;
    }
    const ChannelReply closed = co_await PluginChannel(plugin::WindowFrame).call(QStringLiteral("destroy"));
    if (!closed.ok)
        qWarning().noquote() << "窗口无法关闭:" << closed.error;
}

void QuitGuard::resetForTest()
{
    closeEvents().reset();
    asking() = false;
    VersionServe::setQuitRoute(nullptr);
}
