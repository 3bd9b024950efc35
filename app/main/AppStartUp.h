#pragma once

#include "app_export.h"
#include "services/core/WindowService.h"

#include <QCoroTask>
#include <QSize>

class QWidget;

// The client's start-up, run once when the host has loaded the library.
class APP_EXPORT AppStartUp {
public:
    static inline const QSize SignedOutSize = WindowService::SignedOutSize;
    static inline const QSize SignedInSize = WindowService::SignedInSize;
    static inline const QString WindowTitle = QStringLiteral("Ostrela");

    // Returns 0 when the window is up, otherwise the process exit status.
    static QCoro::Task<int> run();

    static QSize windowSizeFor(bool signedIn);

    // The view put into the host's window; owned by the window once set.
    static QWidget* rootView();
};
