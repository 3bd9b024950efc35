#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QSize>
#include <QString>

class QWidget;

// The main window belongs to the host; the library shapes it only through the
// window-frame plug-in. Each call answers whether the host carried it out.
class APP_EXPORT WindowService {
public:
    // The window without a session (sign-in) and with one.
    static inline const QSize SignedOutSize { 400, 500 };
    static inline const QSize SignedInSize { 1000, 600 };

    static QCoro::Task<bool> setContent(QWidget* root);
    static QCoro::Task<bool> setSize(QSize size);
    static QCoro::Task<bool> setMinimumSize(QSize size);
    static QCoro::Task<bool> center();
    static QCoro::Task<bool> setTitle(QString title);
    static QCoro::Task<bool> show();
    static QCoro::Task<bool> startDragging();
    static QCoro::Task<QSize> size();

    // Size and minimum size together, then centred: what start-up, sign-in and
    // sign-out all do to the window.
    static QCoro::Task<bool> resizeFixedMinimum(QSize size);
};
