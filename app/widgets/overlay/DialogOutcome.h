#pragma once

#include "app_export.h"

#include <QObject>

// Carries a dialog's answer to the routine awaiting it. It lives with the
// awaiting routine, not with the dialog, so that the answer arrives even when
// the dialog's window goes away first.
class APP_EXPORT DialogOutcome : public QObject {
    Q_OBJECT
public:
    static constexpr int Nothing = -1;

    // Delivers from the event loop, never from inside the click that decided it.
    void deliverLater(int result);

Q_SIGNALS:
    void delivered(int result);
};
