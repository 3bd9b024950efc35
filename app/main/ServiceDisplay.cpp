/*
 * Shows what services report or ask as toasts and dialogs. notify() starts a display and returns
 * at once, while ask() and showProgress() are coroutines that resume with the user's answer, or
 * with an empty optional when there is none. For progress, signals link the service's object and
 * its dialog in both directions: figures go to the dialog, the answer comes back.
 */
#include "main/ServiceDisplay.h"

#include "services/core/ServiceProgress.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/dialogManager/DownloadProgressDialog.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/upload/UploadPreparationDialog.h"

namespace {
// Never deleted: a service may still speak while statics go at exit.
[[maybe_unused]] const bool serviceDisplayInstalled = (ServiceNotifier::setDisplay(new ServiceDisplay), true);

// Every kind other than Download gets the upload preparation dialog. The caller must still parent
// and open the widget returned.
QWidget* progressDialogFor(ServiceProgress* progress)
{
    if (progress->kind() == ServiceProgress::Kind::Download) {
        auto* dialog = new DownloadProgressDialog;
        QObject::connect(progress, &ServiceProgress::bytesChanged, dialog, &DownloadProgressDialog::setProgress);
        // Cancelling counts as the answer false. With progress as the context object, Qt drops the
        // connection when progress is destroyed, so the captured pointer is not used after that.
        QObject::connect(dialog, &DownloadProgressDialog::cancelled, progress, [progress] { progress->answer(false); });
        return dialog;
    }
    auto* dialog = new UploadPreparationDialog(progress->chosen());
    QObject::connect(progress, &ServiceProgress::countChanged, dialog, &UploadPreparationDialog::setCount);
    QObject::connect(progress, &ServiceProgress::done, dialog, &UploadPreparationDialog::setDone);
    QObject::connect(dialog, &UploadPreparationDialog::answered, progress, &ServiceProgress::answer);
    return dialog;
}
} // namespace

void ServiceDisplay::notify(QWidget* context, ServiceNotifier::Kind kind, const QString& message)
{
    switch (kind) {
    case ServiceNotifier::Kind::Error:
        showErrorToast(context, message);
        return;
    case ServiceNotifier::Kind::Alert:
        // Closed by a click beside it: nobody waits for it.
        DialogManager::showSimpleAlert(context, message);
        return;
    case ServiceNotifier::Kind::UploadsQueued:
        uploadToast(context);
        return;
    case ServiceNotifier::Kind::FriendRequest:
        showCustomSnackbar();
        return;
    case ServiceNotifier::Kind::ChatNotice:
        showChatToast(message);
        return;
    }
}

QCoro::Task<std::optional<bool>> ServiceDisplay::ask(
    QWidget* context, ServiceNotifier::Question question, QString message)
{
    switch (question) {
    case ServiceNotifier::Question::Puzzle:
        co_return co_await DialogManager::showCaptchaDialog(context);
    case ServiceNotifier::Question::Confirm:
        co_return co_await DialogManager::showConfirmDialog(context, message, false);
    case ServiceNotifier::Question::ForcedConfirm:
        co_return co_await DialogManager::showConfirmDialog(context, message, true);
    }
    // Reached only by a value outside the three questions above; the caller gets no answer rather
    // than a refusal.
    co_return std::nullopt;
}

bool ServiceDisplay::canShow(QWidget* context) const { return OverlayHost::forContext(context) != nullptr; }

QCoro::Task<std::optional<bool>> ServiceDisplay::showProgress(QWidget* context, ServiceProgress* progress)
{
    QWidget* dialog = progressDialogFor(progress);
    // The dialog now owns progress, so both go together and the service's object lives as long as
    // the dialog that shows it.
    progress->setParent(dialog);
    QObject::connect(progress, &ServiceProgress::closeRequested, dialog, [dialog] { DialogManager::dismiss(dialog); });
    // The answer travels as a number: answered(true) finishes the dialog with 1, which the last
    // line turns back into true, and answered(false) finishes it with 0, which becomes false.
    QObject::connect(progress, &ServiceProgress::answered, dialog,
        [dialog](bool goOn) { DialogManager::finish(dialog, goOn ? 1 : 0); });
    const std::optional<int> outcome
        = co_await DialogManager::open(context, dialog, DialogManager::Closing::ByContentOnly);
    // After the wait only the outcome is read, since the dialog may be gone by now, and progress
    // with it.
    if (!outcome)
        co_return std::nullopt;
    co_return *outcome == 1;
}
