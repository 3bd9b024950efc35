#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatTheme.h"

#include <QObject>

class QWidget;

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
    // Whether a theme was set through setTheme: the one the chat keeps.
    bool hasChosenTheme() const { return m_chosen; }

    // Words on a ground that the chat theme paints (a bubble, a card) read in
    // `ink`: the widget and every widget in it, also those added later, unless
    // one has a colour of its own. Under an application style sheet a palette
    // no longer passes from a widget to its children, so each gets its own.
    static void inkWords(QWidget* ground, const QColor& ink);

Q_SIGNALS:
    void changed();

private:
    ChatThemeModel();
    void replace(const ChatTheme& theme);

    ChatTheme m_theme;
    bool m_chosen = false;
};

} // namespace kolvane::chat
