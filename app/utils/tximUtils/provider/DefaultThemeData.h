#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatTheme.h"

#include <QObject>

enum class ThemeType { brisk };

// The chat views' theme kind and theme; views subscribe to rebuild with it.
class APP_EXPORT DefaultThemeData : public QObject {
    Q_OBJECT
public:
    DefaultThemeData() : m_theme(kolvane::chat::ChatTheme::defaultTheme()) {}

    ThemeType currentThemeType() const { return m_type; }
    const kolvane::chat::ChatTheme& theme() const { return m_theme; }

Q_SIGNALS:
    void changed();

private:
    ThemeType m_type = ThemeType::brisk;
    kolvane::chat::ChatTheme m_theme;
};
