/*
 * Decides whether the desktop layout applies, from the size of a window or, failing that, the
 * screen. The first answer is kept, so later resizing does not change it.
 */
#include "platform/chat/kit/ChatFormFactor.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace kolvane::chat {

ChatFormFactor::ChatFormFactor() : m_source(&ChatFormFactor::currentWindowSize) { }

ChatFormFactor& ChatFormFactor::instance()
{
    static ChatFormFactor formFactor;
    return formFactor;
}

void ChatFormFactor::resetForTest()
{
    auto& f = instance();
    f.m_desktop.reset();
    f.m_source = &ChatFormFactor::currentWindowSize;
}

bool ChatFormFactor::isDesktopSize(const QSize& size)
{
    // Wide, or clearly wider than tall: 800 by 700 passes since 800 exceeds 770, while 800 by 750
    // does not.
    return size.width() > 900 || size.width() > 1.1 * size.height();
}

bool ChatFormFactor::isDesktop()
{
    if (!m_desktop)
        m_desktop = isDesktopSize(m_source());
    return *m_desktop;
}

// Set it before the first isDesktop() call, because an answer already kept is not worked out
// again.
void ChatFormFactor::setWindowSizeSource(std::function<QSize()> source) { m_source = std::move(source); }

QSize ChatFormFactor::currentWindowSize()
{
    // Widgets are asked about only under a QApplication, and the screen only under a
    // QGuiApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (const auto* active = QApplication::activeWindow())
            return active->size();
        for (const auto* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                return widget->size();
        }
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const auto* screen = QGuiApplication::primaryScreen())
            return screen->availableSize();
    }
    return {};
}

} // namespace kolvane::chat
