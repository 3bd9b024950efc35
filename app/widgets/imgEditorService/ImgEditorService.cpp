/*
 * Runs the picture editor as a coroutine: opens it over the host, waits for its first ending,
 * removes it and only then reports. EditorExit gathers the possible endings, which are saved,
 * back, failed and destroyed, into the one signal the coroutine awaits. editImageFromUrl() wraps
 * this and turns a failure reason into a log line and a toast.
 */
#include "widgets/imgEditorService/ImgEditorService.h"

#include "widgets/CustomSnackbar.h"
#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>

namespace {
// How the editor ended, carried to the awaiting routine from the event loop;
// the first ending counts.
class EditorExit : public QObject {
    Q_OBJECT
public:
    enum Kind { Saved, Back, Failed, Gone };

    void deliverLater(int kind, const QString& detail = {})
    {
        if (m_delivered)
            return;
        m_delivered = true;
        // Queued for two reasons. An ending reported while start() still runs arrives only after
        // the coroutine has begun to wait, so it is not missed. And the coroutine, which deletes
        // the editor, does not resume inside the editor's own signal or callback.
        QMetaObject::invokeMethod(
            this, [this, kind, detail] { Q_EMIT delivered(kind, detail); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void delivered(int kind, const QString& detail);

private:
    bool m_delivered = false;
};
} // namespace

QCoro::Task<> ImgEditorService::editImageFromUrl(QWidget* context, QString file, QString savePath, SavedHandler onSaved)
{
    // The page may be destroyed during the wait, so it is watched and not kept as a bare pointer.
    QPointer<QWidget> caller(context);
    const std::optional<QString> failure
        = co_await toImageEditor(context, std::move(file), std::move(savePath), std::move(onSaved));
    if (!failure)
        co_return;
    qWarning().noquote() << QStringLiteral("Error editing image: ") + *failure;
    // Only the editor closes; the calling page stays where it was.
    showErrorToast(caller, QStringLiteral("图片获取失败，请重试"));
}

QCoro::Task<std::optional<QString>> ImgEditorService::toImageEditor(
    QWidget* context, QString file, QString savePath, SavedHandler onSaved)
{
    QWidget* host = OverlayHost::forContext(context);
    if (!host)
        co_return QStringLiteral("no window to show the editor in");

    EditorExit exit;
    // The exit object lives in this coroutine and goes with it. The connections below end with it
    // by themselves, but the save callback is a plain function and needs the guard.
    QPointer<EditorExit> exitGuard(&exit);
    QPointer<CustomImageEditor> editor = new CustomImageEditor(
        file, savePath, CanvasLauncher(),
        [exitGuard](QString written) {
            if (exitGuard)
                exitGuard->deliverLater(EditorExit::Saved, written);
        },
        host);
    QObject::connect(
        editor, &CustomImageEditor::backRequested, &exit, [&exit] { exit.deliverLater(EditorExit::Back); });
    QObject::connect(editor, &CustomImageEditor::openFailed, &exit,
        [&exit](QString reason) { exit.deliverLater(EditorExit::Failed, reason); });
    // Without this ending, an editor destroyed from outside, as when the calling page goes, would
    // leave the coroutine waiting forever.
    QObject::connect(editor, &QObject::destroyed, &exit, [&exit] { exit.deliverLater(EditorExit::Gone); });
    if (context && context != host)
        QObject::connect(context, &QObject::destroyed, editor.data(), &QObject::deleteLater);
    editor->start();

    const std::tuple<int, QString> ending = co_await qCoro(&exit, &EditorExit::delivered);
    const int kind = std::get<0>(ending);
    const QString detail = std::get<1>(ending);
    if (editor) {
        // Closed before anyone hears of the saved file.
        editor->hide();
        // Deleting emits destroyed, but the Gone it reports is ignored because an ending was
        // already delivered.
        delete editor.data();
    }
    // Only a failure gives a reason; Saved, Back and Gone all return nothing.
    if (kind == EditorExit::Failed)
        co_return detail;
    if (kind == EditorExit::Saved && onSaved)
        onSaved(detail);
    co_return std::nullopt;
}

#include "ImgEditorService.moc"
