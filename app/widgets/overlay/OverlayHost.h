#pragma once

#include "app_export.h"

class QWidget;

// Finds the view that toasts and dialogs are laid over: the root view inside
// the main window when the context belongs to it, else the context's window.
class APP_EXPORT OverlayHost {
public:
    static QWidget* forContext(QWidget* context);
};
