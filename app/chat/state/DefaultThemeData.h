#pragma once

#include "app_export.h"
#include "chat/startup/InitStep.h"
#include "platform/chat/kit/ChatTheme.h"

#include <QObject>

enum class ThemeType { brisk };

// The root view's theme kind and colour roles: the app's own colours for the
// chat views, from which the application's palette and style sheet are made.
// Views subscribe to rebuild with it.
class APP_EXPORT DefaultThemeData : public QObject {
    Q_OBJECT
public:
    DefaultThemeData()
        : m_theme(InitStep::appTheme())
    {
    }

    ThemeType currentThemeType() const { return m_type; }
    const kolvane::chat::ChatTheme& theme() const { return m_theme; }

Q_SIGNALS:
    void changed();

private:
    ThemeType m_type = ThemeType::brisk;
    kolvane::chat::ChatTheme m_theme;
};
