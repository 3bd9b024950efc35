/*
 * Turns the desktop's close and drag events into signals, so that others can decide what to do
 * with them.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(InitialSize);
    setAcceptDrops(true);
}

void MainWindow::setRootView(QWidget* root)
{
    const QRect frame = geometry();
    setCentralWidget(root);
    setGeometry(frame);
}

bool MainWindow::closeForGood()
{
    // The guard must fall first, or closeEvent() would refuse this close too. It stays down
    // afterwards.
    m_closeGuarded = false;
    return close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeGuarded) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    Q_EMIT closeRequested();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs is not accepted, so Qt offers no drop for it.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        Q_EMIT dragEntered(event->position().toPoint());
    }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_EMIT dragExited();
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Web links are left out: a drop of two files and one link reports two paths, and links alone
    // report nothing.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(paths, event->position().toPoint());
}
