/*
 * Forwards notices, questions and progress dialogs to one installed display, held as a plain
 * pointer that is not deleted here. With none installed, each call falls back to a result its
 * caller can handle.
 */
#include "services/core/ServiceNotifier.h"

#include "services/core/ServiceProgress.h"

#include <QDebug>

#include <utility>

namespace {
// Constant-initialised: the display is set while the library loads.
ServiceNotifier::Display* installedDisplay = nullptr;
} // namespace

ServiceNotifier::Display* ServiceNotifier::setDisplay(Display* newDisplay)
{
    // The caller gets the former display back and can reinstall it later.
    return std::exchange(installedDisplay, newDisplay);
}

void ServiceNotifier::notify(QWidget* context, Kind kind, const QString& message)
{
    if (!installedDisplay) {
        qWarning().noquote() << "没有显示通知的界面：" << message;
        return;
    }
    installedDisplay->notify(context, kind, message);
}

QCoro::Task<std::optional<bool>> ServiceNotifier::ask(QWidget* context, Question question, QString message)
{
    if (!installedDisplay)
        co_return std::nullopt;
    co_return co_await installedDisplay->ask(context, question, std::move(message));
}

bool ServiceNotifier::canShow(QWidget* context) { return installedDisplay && installedDisplay->canShow(context); }

QCoro::Task<std::optional<bool>> ServiceNotifier::showProgress(QWidget* context, ServiceProgress* progress)
{
    if (!installedDisplay) {
        // The progress was handed over with the call, so it must be deleted even when no dialog
        // takes it; the caller must not use it afterwards.
        delete progress;
        co_return std::nullopt;
    }
    co_return co_await installedDisplay->showProgress(context, progress);
}
