#pragma once

#include "main/AppTheme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

// The application's look (palette, font and style sheet) as the running client
// has it, for one test; what the suite had before comes back when it ends, so
// that later cases see the plain look they were written for.
class AppLook {
public:
    explicit AppLook(AppTheme::Appearance appearance = AppTheme::Appearance::Light)
        : m_palette(QApplication::palette())
        , m_font(QApplication::font())
    {
        AppTheme::forAppearance(appearance, {}).apply();
    }
    ~AppLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;

private:
    QPalette m_palette;
    QFont m_font;
};
