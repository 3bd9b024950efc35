/*
 * Turns a dialog into an awaitable result. open() puts the content in a ModalBarrier and suspends
 * on a DialogOutcome; finish() finds that barrier again from the content alone and hands it the
 * number, which resumes open(). The ready-made dialogs only add their content, a closing rule and
 * the translation of 1 and 0 to true and false.
 */
#include "widgets/DialogManager.h"

#include "widgets/captcha/CaptchaDialog.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/DialogOutcome.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoroSignal>
#include <QDebug>
#include <QWidget>

namespace {
ModalBarrier* barrierOf(QWidget* content)
{
    // Climbs through the ancestors, as the barrier need not be the direct parent. Comparing
    // dialog() keeps a widget nested inside a dialog from closing it: only the content passed to
    // open() matches.
    for (QWidget* widget = content ? content->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (auto* barrier = qobject_cast<ModalBarrier*>(widget); barrier && barrier->dialog() == content)
            return barrier;
    }
    return nullptr;
}

std::optional<bool> asTruth(const std::optional<int>& outcome)
{
    if (!outcome)
        return std::nullopt;
    return *outcome == 1;
}
} // namespace

QCoro::Task<std::optional<int>> DialogManager::open(QWidget* context, QWidget* content, Closing closing)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示对话框的窗口";
        // No barrier will take the content over here, so it has to be deleted on this path.
        if (content)
            content->deleteLater();
        co_return std::nullopt;
    }
    if (!content)
        co_return std::nullopt;
    // Lives in the coroutine's frame, so the address given to the barrier stays valid while this
    // routine is suspended.
    DialogOutcome outcome;
    new ModalBarrier(host, content, closing == Closing::ByOutsideClick, &outcome);
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    if (result == DialogOutcome::Nothing)
        co_return std::nullopt;
    co_return result;
}

void DialogManager::finish(QWidget* content, int outcome)
{
    // Content without a barrier is ignored. A negative number, say -5, ends the dialog as
    // dismiss() does.
    if (ModalBarrier* barrier = barrierOf(content))
        barrier->finish(outcome < 0 ? DialogOutcome::Nothing : outcome);
}

void DialogManager::dismiss(QWidget* content) { finish(content, DialogOutcome::Nothing); }

QCoro::Task<std::optional<bool>> DialogManager::showConfirmDialog(QWidget* context, QString text, bool isForced)
{
    auto* dialog = new ConfirmDialog(text, isForced);
    QObject::connect(
        dialog, &ConfirmDialog::answered, dialog, [dialog](bool confirmed) { finish(dialog, confirmed ? 1 : 0); });
    const std::optional<int> outcome
        = co_await open(context, dialog, isForced ? Closing::ByContentOnly : Closing::ByOutsideClick);
    co_return asTruth(outcome);
}

QCoro::Task<std::optional<bool>> DialogManager::showCaptchaDialog(QWidget* context)
{
    auto* dialog = new CaptchaDialog;
    QObject::connect(
        dialog, &CaptchaDialog::answered, dialog, [dialog](bool solved) { finish(dialog, solved ? 1 : 0); });
    const std::optional<int> outcome = co_await open(context, dialog, Closing::ByOutsideClick);
    co_return asTruth(outcome);
}

QCoro::Task<> DialogManager::showSimpleAlert(QWidget* context, QString text)
{
    co_await open(context, new SimpleAlert(text), Closing::ByOutsideClick);
}
