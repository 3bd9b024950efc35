/*
 * Builds short-lived notices as children of an overlay host, and asks one yes-or-no question. The
 * notices go through OverlayHost::whenShown, whose callback may run after the caller has returned,
 * so the callbacks hold their texts and numbers by value. A transfer toast also follows the shared
 * TransfersProvider queue through a batch number, which ties both its link and its early end to
 * the announced tasks. The question goes through DialogManager instead and suspends its caller
 * until there is an outcome.
 */
#include "widgets/CustomSnackbar.h"

#include "provider/TransfersProvider.h"
#include "widgets/DialogManager.h"
#include "widgets/customSnackbar/ConfirmDialog.h"
#include "widgets/overlay/FriendRequestNotice.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/OverlayTimer.h"
#include "widgets/overlay/Toast.h"

#include <QLabel>

namespace {
void showToast(QWidget* context, Toast::Kind kind, const QString& text, int displayMs, const QString& actionText = {},
    std::function<void()> action = {})
{
    OverlayHost::whenShown(context, [kind, text, displayMs, actionText, action = std::move(action)](QWidget* host) {
        new Toast(host, kind, text, displayMs, actionText, action);
    });
}

// Constant-initialised: the router's side sets it while the library loads.
TransferListOpener transferListOpener = nullptr;

void openTransferList(bool keepHistory, quint64 batch)
{
    // Until an opener is set, a click on the toast's link does nothing.
    if (transferListOpener)
        transferListOpener(keepHistory, batch);
}
} // namespace

void setTransferListOpener(TransferListOpener opener) { transferListOpener = opener; }

void showErrorToast(QWidget* context, const QString& text)
{
    showToast(context, Toast::Kind::Error, text, Toast::ErrorDisplayMs);
}

void showErrorToastOnce(QWidget* context, const QString& text)
{
    OverlayHost::whenShown(context, [text](QWidget* host) {
        // Looked up inside the callback because the toasts to compare with are children of the
        // host, known only here. A dismissed toast doesn't count, so a failure repeated while the
        // old toast is going is told again.
        for (const Toast* shown : host->findChildren<Toast*>()) {
            if (!shown->isDismissed() && shown->kind() == Toast::Kind::Error && shown->text() == text)
                return;
        }
        new Toast(host, Toast::Kind::Error, text, Toast::ErrorDisplayMs);
    });
}

void showSuccessToast(QWidget* context, const QString& text, int timeInMillSecForIosWeb)
{
    showToast(context, Toast::Kind::Success, text, timeInMillSecForIosWeb);
}

void transferToast(QWidget* context, const QString& text, bool keepHistory)
{
    // Said as the tasks are handed to the queue: they are the batch to come.
    const quint64 batch = TransfersProvider::instance().nextBatch();
    // The batch number is taken before this callback is queued: read inside it, a late callback
    // could get the number of a later batch.
    OverlayHost::whenShown(context, [text, keepHistory, batch](QWidget* host) {
        auto* toast = new Toast(host, Toast::Kind::Success, text, Toast::TransferDisplayMs, QStringLiteral("点击查看"),
            [keepHistory, batch] { openTransferList(keepHistory, batch); });
        // A notice of success would outlive the failure's own toast by far:
        // once one of its tasks has failed, the failure is what is said.
        TransfersProvider& queue = TransfersProvider::instance();
        // With the toast as context object the connection ends when the toast is destroyed, so the
        // captured pointer is not used after that.
        QObject::connect(&queue, &TransfersProvider::changed, toast, [toast, batch, &queue] {
            for (const TransfersProvider::Task& task : queue.tasksOfBatch(batch)) {
                if (task->status == TransfersModel::Failed) {
                    toast->dismiss();
                    return;
                }
            }
        });
    });
}

void uploadToast(QWidget* context, bool keepHistory)
{
    transferToast(context, QStringLiteral("已添加至上传列表"), keepHistory);
}

void downloadToast(QWidget* context) { transferToast(context, QStringLiteral("已添加至下载列表"), false); }

void showChatToast(const QString& text)
{
    // Start-up reports chat problems before the window exists: kept until it shows.
    OverlayHost::whenShown(nullptr, [text](QWidget* host) {
        auto* label = new QLabel(text, host);
        label->setObjectName(QStringLiteral("chatToast"));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        // The size must be settled before the move, which centres by it: a 200 x 40 label in a
        // 1000 x 700 host lands at x 400, y 600, its lower edge 60 above the host's.
        label->adjustSize();
        label->move((host->width() - label->width()) / 2, host->height() - label->height() - 60);
        label->show();
        label->raise();
        OverlayTimer::after(label, Toast::ChatDisplayMs, [label] { label->deleteLater(); });
    });
}

void showCustomSnackbar()
{
    OverlayHost::whenShown(nullptr, [](QWidget* host) { new FriendRequestNotice(host); });
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, QString text)
{
    auto* dialog = new customSnackbar::ConfirmDialog(text);
    // Connected before the await: this routine resumes only once the dialog has its outcome, too
    // late to pass on an answer.
    QObject::connect(dialog, &customSnackbar::ConfirmDialog::answered, dialog,
        [dialog](bool confirmed) { DialogManager::finish(dialog, confirmed ? 1 : 0); });
    const std::optional<int> outcome
        = co_await DialogManager::open(context, dialog, DialogManager::Closing::ByContentOnly);
    // An empty optional is unequal to 1, so a dialog that ended without an answer counts as false,
    // just like a refusal.
    co_return outcome == 1;
}
