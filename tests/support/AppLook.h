#pragma once

#include "chat/startup/InitStep.h"
#include "main/AppTheme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

// The application's look (palette, font and style sheet in one appearance) as
// the root view sets it, for one test; what the suite had before comes back
// when it ends, so that later cases see the plain look they were written for.
class AppLook {
public:
    explicit AppLook(AppTheme::Appearance appearance = AppTheme::Appearance::Light)
        : m_palette(QApplication::palette())
        , m_font(QApplication::font())
        , m_sheet(qApp->styleSheet())
    {
        AppTheme::forAppearance(appearance, InitStep::appTheme()).apply();
    }
    explicit AppLook(bool dark)
        : AppLook(dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light)
    {
    }
    ~AppLook()
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;

private:
    QPalette m_palette;
    QFont m_font;
    QString m_sheet;
};
