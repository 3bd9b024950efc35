#include "platform/chat/kit/ChatThemeModel.h"

namespace kolvane::chat {

ChatThemeModel::ChatThemeModel() : m_theme(ChatTheme::defaultTheme()) { }

ChatThemeModel& ChatThemeModel::instance()
{
    static ChatThemeModel model;
    return model;
}

void ChatThemeModel::resetForTest() { instance().m_theme = ChatTheme::defaultTheme(); }

void ChatThemeModel::selectBuiltInDarkTheme() { replace(ChatTheme::builtInDarkTheme()); }

void ChatThemeModel::setTheme(const ChatTheme& theme) { replace(theme.overlaidOn(ChatTheme::defaultTheme())); }

void ChatThemeModel::replace(const ChatTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    Q_EMIT changed();
}

} // namespace kolvane::chat
