#include "widgets/DialogManager.h"

#include "widgets/captcha/CaptchaDialog.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/dialogManager/SimpleAlert.h"
#include "widgets/overlay/DialogOutcome.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoroSignal>
#include <QDebug>

QCoro::Task<std::optional<bool>> DialogManager::showConfirmDialog(QWidget* context, QString text, bool isForced)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示对话框的窗口";
        co_return std::nullopt;
    }
    DialogOutcome outcome;
    auto* dialog = new ConfirmDialog(text, isForced);
    auto* barrier = new ModalBarrier(host, dialog, !isForced, &outcome);
    QObject::connect(
        dialog, &ConfirmDialog::answered, barrier, [barrier](bool confirmed) { barrier->finish(confirmed ? 1 : 0); });
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    if (result == DialogOutcome::Nothing)
        co_return std::nullopt;
    co_return result == 1;
}

QCoro::Task<std::optional<bool>> DialogManager::showCaptchaDialog(QWidget* context)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示对话框的窗口";
        co_return std::nullopt;
    }
    DialogOutcome outcome;
    auto* dialog = new CaptchaDialog;
    auto* barrier = new ModalBarrier(host, dialog, true, &outcome);
    QObject::connect(dialog, &CaptchaDialog::answered, barrier, [barrier](bool solved) { barrier->finish(solved ? 1 : 0); });
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    if (result == DialogOutcome::Nothing)
        co_return std::nullopt;
    co_return result == 1;
}

QCoro::Task<> DialogManager::showSimpleAlert(QWidget* context, QString text)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示对话框的窗口";
        co_return;
    }
    DialogOutcome outcome;
    new ModalBarrier(host, new SimpleAlert(text), true, &outcome);
    co_await qCoro(&outcome, &DialogOutcome::delivered);
}
