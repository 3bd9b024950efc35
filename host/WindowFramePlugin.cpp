/*
 * Turns named calls into operations on the main window. Each handler is wrapped by withWindow,
 * which checks that the window still exists, so the helpers below use m_window unchecked. "close"
 * and "destroy" meet in closeWindow(), which either reports the request or closes the window and,
 * if needed, ends the run. Centring can take two steps: "center" on a hidden window leaves a mark
 * in m_centreWhenShown, and the next "show" centres again.
 */
#include "WindowFramePlugin.h"

#include "MainWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

WindowFramePlugin::WindowFramePlugin(MainWindow* window, QObject* parent)
    : HostPlugin(kolvane::channels::plugin::WindowFrame, parent), m_window(window)
{
    // Wraps a handler in the check for a living window. m_window is a QPointer and turns null when
    // the window is destroyed, so the check has to be made at each call, not at registration.
    const auto withWindow = [this](auto body) {
        return [this, body](const QVariantList& arguments) -> ChannelReply {
            if (!m_window)
                return ChannelReply::failure(QStringLiteral("the main window is gone"));
            return body(arguments);
        };
    };

    addSyncMethod(QStringLiteral("setContent"), withWindow([this](const QVariantList& a) {
        // A missing argument, a null object and an object that is not a widget all end up as null
        // here.
        auto* root = qobject_cast<QWidget*>(a.value(0).value<QObject*>());
        if (!root)
            return ChannelReply::failure(QStringLiteral("setContent needs a view"));
        m_window->setRootView(root);
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("setSize"), withWindow([this](const QVariantList& a) {
        if (a.size() < 2)
            return missingArguments(QStringLiteral("setSize"), 2);
        // The size is that of the content without the desktop's frame, the same measure "getSize"
        // returns.
        m_window->resize(a.at(0).toInt(), a.at(1).toInt());
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("getSize"), withWindow([this](const QVariantList&) {
        return ChannelReply::success(m_window->size());
    }));
    addSyncMethod(QStringLiteral("setMinimumSize"), withWindow([this](const QVariantList& a) {
        if (a.size() < 2)
            return missingArguments(QStringLiteral("setMinimumSize"), 2);
        m_window->setMinimumSize(a.at(0).toInt(), a.at(1).toInt());
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("center"), withWindow([this](const QVariantList&) {
        if (!centre())
            return ChannelReply::failure(QStringLiteral("no screen to centre on"));
        // A hidden window does not know its frame yet; centre it again once
        // the desktop has framed it.
        m_centreWhenShown = !m_window->isVisible();
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("setTitle"), withWindow([this](const QVariantList& a) {
        m_window->setWindowTitle(a.value(0).toString());
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("getTitle"), withWindow([this](const QVariantList&) {
        return ChannelReply::success(m_window->windowTitle());
    }));
    addSyncMethod(QStringLiteral("show"), withWindow([this](const QVariantList&) {
        // show() alone leaves a minimised window minimised.
        if (m_window->isMinimized())
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        // The mark is cleared first and used once, so later calls of "show" leave the window where
        // the user has put it.
        if (m_centreWhenShown) {
            m_centreWhenShown = false;
            centre();
        }
        // Showing alone may leave the window behind others; this asks for it to come to the front
        // and take the focus.
        m_window->raise();
        m_window->activateWindow();
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("hide"), withWindow([this](const QVariantList&) {
        m_window->hide();
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("isVisible"), withWindow([this](const QVariantList&) {
        return ChannelReply::success(m_window->isVisible());
    }));
    addSyncMethod(QStringLiteral("close"), withWindow([this](const QVariantList&) {
        closeWindow(false);
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("setPreventClose"), withWindow([this](const QVariantList& a) {
        m_window->setCloseGuarded(a.value(0).toBool());
        return ChannelReply::success();
    }));
    addSyncMethod(QStringLiteral("isPreventClose"), withWindow([this](const QVariantList&) {
        return ChannelReply::success(m_window->isCloseGuarded());
    }));
    addSyncMethod(QStringLiteral("destroy"), withWindow([this](const QVariantList&) {
        closeWindow(true);
        return ChannelReply::success();
    }));
    // Passes on closes that do not come through closeWindow(), such as the button of the window's
    // frame. The window may be null from the start, in which case there is nothing to connect.
    if (m_window)
        connect(m_window, &MainWindow::closeRequested, this, [this] { emitEvent(QStringLiteral("onWindowClose")); });
    addSyncMethod(QStringLiteral("startDragging"), withWindow([this](const QVariantList&) {
        // The library's drag strip moves the window through the desktop.
        QWindow* handle = m_window->windowHandle();
        // The native handle is null until the window has been created. A drag the desktop does not
        // support is answered with false, not as a failure.
        const bool moving = handle && handle->startSystemMove();
        return ChannelReply::success(moving);
    }));
}

// Expects a living window. forGood skips the guard; otherwise a guarded window stays as it is and
// the library gets an event.
void WindowFramePlugin::closeWindow(bool forGood)
{
    if (!forGood && m_window->isCloseGuarded()) {
        // Hidden or not, the library hears of it and decides.
        emitEvent(QStringLiteral("onWindowClose"));
        return;
    }
    // Read before closing, since afterwards the window is hidden in either case.
    const bool wasShown = m_window->isVisible();
    // False means the close was refused, and then the run must go on.
    const bool closed = forGood ? m_window->closeForGood() : m_window->close();
    // Closing a window that is already hidden is not its last window
    // closing for Qt, so the run would go on with nothing on screen.
    if (closed && !wasShown && QGuiApplication::quitOnLastWindowClosed() && !anyWindowShown())
        QCoreApplication::quit();
}

// Looks at all top-level windows of the application, not just the main one, so an open dialog
// keeps the run alive.
bool WindowFramePlugin::anyWindowShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow* w) { return w->isVisible(); });
}

// Places the window, frame included, in the middle of the screen area that panels leave free.
// Returns false, without moving it, when there is no screen.
bool WindowFramePlugin::centre()
{
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QRect frame = m_window->frameGeometry();
    // On a free area of 1920x1080 at the origin the centre is (959, 539); an 800x600 frame then
    // starts at (560, 240).
    frame.moveCenter(screen->availableGeometry().center());
    // move() positions the frame's corner, not the content's, which is why the frame geometry is
    // used.
    m_window->move(frame.topLeft());
    return true;
}
