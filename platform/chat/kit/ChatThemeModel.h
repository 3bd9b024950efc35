#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatTheme.h"

#include <QObject>

namespace kolvane::chat {

// The chat views' current theme, one for the process; views repaint on `changed`.
class APP_EXPORT ChatThemeModel : public QObject {
    Q_OBJECT
public:
    static ChatThemeModel& instance();
    static void resetForTest();

    const ChatTheme& theme() const { return m_theme; }
    void selectBuiltInDarkTheme();
    // The given theme laid over the kit's default theme becomes current.
    void setTheme(const ChatTheme& theme);

Q_SIGNALS:
    void changed();

private:
    ChatThemeModel();
    void replace(const ChatTheme& theme);

    ChatTheme m_theme;
};

} // namespace kolvane::chat
