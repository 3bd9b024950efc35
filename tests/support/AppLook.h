#pragma once

#include "main/AppTheme.h"
#include "utils/tximUtils/InitStep.h"

#include <QApplication>
#include <QPalette>
#include <QString>

// The app's palette and style sheet in one appearance, as the root view sets
// them, while this lives; what the application had before comes back after.
class AppLook {
public:
    explicit AppLook(bool dark)
        : m_palette(QApplication::palette())
        , m_sheet(qApp->styleSheet())
    {
        AppTheme::forAppearance(dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light, InitStep::appTheme())
            .apply();
    }
    ~AppLook()
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;

private:
    QPalette m_palette;
    QString m_sheet;
};
