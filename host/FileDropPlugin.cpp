/*
 * Forwards the main window's drag and drop signals as events, with the position as two plain
 * integers.
 */
#include "FileDropPlugin.h"

#include "MainWindow.h"

FileDropPlugin::FileDropPlugin(MainWindow* window, QObject* parent)
    : HostPlugin(kolvane::channels::plugin::FileDrop, parent)
{
    // Without a window the plug-in has no methods, so even isSupported gets the unknown-method
    // failure, not false.
    if (!window)
        return;
    connect(window, &MainWindow::dragEntered, this,
            [this](const QPoint& p) { emitEvent(QStringLiteral("onDragEntered"), {p.x(), p.y()}); });
    connect(window, &MainWindow::dragExited, this, [this] { emitEvent(QStringLiteral("onDragExited")); });
    connect(window, &MainWindow::filesDropped, this, [this](const QStringList& paths, const QPoint& p) {
        emitEvent(QStringLiteral("onDrop"), {paths, p.x(), p.y()});
    });
    addSyncMethod(QStringLiteral("isSupported"), [](const QVariantList&) { return ChannelReply::success(true); });
}
