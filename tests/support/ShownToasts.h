#pragma once

#include "widgets/overlay/Toast.h"

#include <QStringList>
#include <QWidget>

// The texts of the toasts shown over `window` (its overlay's children), oldest first.
inline QStringList toastsShownIn(const QWidget* window)
{
    QStringList texts;
    for (Toast* toast : window->findChildren<Toast*>())
        texts.append(toast->text());
    return texts;
}
