#pragma once

#include "app_export.h"

#include <QSize>

#include <functional>
#include <optional>

namespace kolvane::chat {

// Desktop or mobile layout of the chat views, decided once per run at the first
// question from the size of the window at that moment.
class APP_EXPORT ChatFormFactor {
public:
    static ChatFormFactor& instance();
    static void resetForTest();

    // Desktop when wider than 900 logical pixels or wider than 1.1 × the height.
    static bool isDesktopSize(const QSize& size);

    bool isDesktop();
    // Where the first question reads the window size (default: the application's
    // active or first visible top-level window, else the primary screen).
    void setWindowSizeSource(std::function<QSize()> source);

private:
    ChatFormFactor();
    static QSize currentWindowSize();

    std::function<QSize()> m_source;
    std::optional<bool> m_desktop;
};

} // namespace kolvane::chat
