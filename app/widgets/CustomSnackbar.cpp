#include "widgets/CustomSnackbar.h"

#include "router/Router.h"
#include "widgets/customSnackbar/ConfirmDialog.h"
#include "widgets/overlay/DialogOutcome.h"
#include "widgets/overlay/FriendRequestNotice.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QCoroSignal>
#include <QDebug>

namespace {
void showToast(QWidget* context, Toast::Kind kind, const QString& text, int displayMs, const QString& actionText = {},
    std::function<void()> action = {})
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示提示的窗口:" << text;
        return;
    }
    new Toast(host, kind, text, displayMs, actionText, std::move(action));
}

void openTransferList() { router().go(QStringLiteral("transferList")); }
} // namespace

void showErrorToast(QWidget* context, const QString& text)
{
    showToast(context, Toast::Kind::Error, text, Toast::ErrorDisplayMs);
}

void showSuccessToast(QWidget* context, const QString& text, int timeInMillSecForIosWeb)
{
    showToast(context, Toast::Kind::Success, text, timeInMillSecForIosWeb);
}

void uploadToast(QWidget* context)
{
    showToast(context, Toast::Kind::Success, QStringLiteral("已添加至上传列表"), Toast::TransferDisplayMs,
        QStringLiteral("点击查看"), openTransferList);
}

void downloadToast(QWidget* context)
{
    showToast(context, Toast::Kind::Success, QStringLiteral("已添加至下载列表"), Toast::TransferDisplayMs,
        QStringLiteral("点击查看"), openTransferList);
}

void showCustomSnackbar()
{
    QWidget* host = OverlayHost::forContext(nullptr);
    if (!host) {
        qWarning().noquote() << "没有可显示通知的窗口";
        return;
    }
    new FriendRequestNotice(host);
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, QString text)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host) {
        qWarning().noquote() << "没有可显示对话框的窗口";
        co_return false;
    }
    DialogOutcome outcome;
    auto* dialog = new customSnackbar::ConfirmDialog(text);
    auto* barrier = new ModalBarrier(host, dialog, false, &outcome);
    QObject::connect(dialog, &customSnackbar::ConfirmDialog::answered, barrier,
        [barrier](bool confirmed) { barrier->finish(confirmed ? 1 : 0); });
    const int result = co_await qCoro(&outcome, &DialogOutcome::delivered);
    co_return result == 1;
}
