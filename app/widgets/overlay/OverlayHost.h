#pragma once

#include "app_export.h"

#include <functional>

class QWidget;

// Finds the view that toasts and dialogs are laid over: the root view when
// the context belongs to its window, else the context's window. The root view
// registers itself; it keeps the pages in an area of their own below its
// overlays, so that no navigation buries an overlay.
class APP_EXPORT OverlayHost {
public:
    static QWidget* forContext(QWidget* context);

    static void setRoot(QWidget* root);
    static QWidget* root();

    // Runs `show` with the host once there is one on screen: at once when the
    // host is already shown, else when the root view shows. Messages raised
    // before the window exists (during start-up) are kept, not lost.
    static void whenShown(QWidget* context, std::function<void(QWidget* host)> show);

    // Forgets the root and any kept messages.
    static void resetForTest();
};
