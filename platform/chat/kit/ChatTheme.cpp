/*
 * Provides the built-in colour themes and lays a partial theme over another. An invalid QColor
 * means that a role is unset, and the merge rests on that alone. eachRole() names the roles as
 * member pointers, and overlaidOn() walks them to pick a colour for each. The dark theme is the
 * default one with a few roles replaced.
 */
#include "platform/chat/kit/ChatTheme.h"

namespace kolvane::chat {

namespace {
    // A new colour role must be added here as well; otherwise overlaidOn() ignores the overlay's
    // value and keeps the base's.
    template <class F>
    void eachRole(F&& f)
    {
        f(&ChatTheme::primaryColor);
        f(&ChatTheme::lightPrimaryColor);
        f(&ChatTheme::inputFillColor);
        f(&ChatTheme::conversationItemBgColor);
        f(&ChatTheme::chatBgColor);
        f(&ChatTheme::desktopMessageInputBgColor);
        f(&ChatTheme::chatHeaderBgColor);
        f(&ChatTheme::chatMessageTextColor);
        f(&ChatTheme::selfMessageBgColor);
        f(&ChatTheme::othersMessageBgColor);
        f(&ChatTheme::jumpTongueBgColor);
        f(&ChatTheme::jumpTongueTextColor);
        f(&ChatTheme::textColor);
        f(&ChatTheme::weakTextColor);
        f(&ChatTheme::cautionColor);
        f(&ChatTheme::draftColor);
        f(&ChatTheme::badgeColor);
        f(&ChatTheme::timeDividerColor);
        f(&ChatTheme::readStateColor);
        f(&ChatTheme::weakDividerColor);
        f(&ChatTheme::wideBackgroundColor);
        f(&ChatTheme::whiteColor);
        f(&ChatTheme::onlineColor);
        f(&ChatTheme::offlineColor);
    }

    // fromRgba() keeps the alpha byte, which QColor's plain QRgb constructor ignores. 0xFF147AFF
    // is alpha 255, red 20, green 122, blue 255.
    QColor argb(QRgb value) { return QColor::fromRgba(value); }
} // namespace

ChatTheme ChatTheme::defaultTheme()
{
    ChatTheme t;
    t.primaryColor = argb(0xFF147AFF);
    t.lightPrimaryColor = argb(0xFFC0E1FF);
    t.inputFillColor = argb(0xFFF5F6F7);
    t.conversationItemBgColor = argb(0xFFFFFFFF);
    t.chatBgColor = argb(0xFFF2F3F5);
    // desktopMessageInputBgColor is not assigned in this function either.
    t.chatHeaderBgColor = argb(0xFFFFFFFF);
    t.chatMessageTextColor = argb(0xFF000000);
    // The own bubble is left unset: views derive it from the light primary colour.
    t.othersMessageBgColor = argb(0xFFFFFFFF);
    t.jumpTongueBgColor = argb(0xFFFFFFFF);
    t.jumpTongueTextColor = argb(0xFF147AFF);
    t.textColor = argb(0xFF000000);
    t.weakTextColor = argb(0xFF999999);
    t.cautionColor = argb(0xFFFF584C);
    t.draftColor = argb(0xFFFF584C);
    t.badgeColor = argb(0xFFFF584C);
    t.timeDividerColor = argb(0xFF999999);
    t.readStateColor = argb(0xFF147AFF);
    t.weakDividerColor = argb(0xFFE5E6E9);
    t.wideBackgroundColor = argb(0xFFFFFFFF);
    t.whiteColor = argb(0xFFFFFFFF);
    t.onlineColor = argb(0xFF4CAF50);
    t.offlineColor = argb(0xFF9E9E9E);
    return t;
}

ChatTheme ChatTheme::builtInDarkTheme()
{
    auto t = defaultTheme();
    // Three roles change; the others, such as chatBgColor, keep the default theme's values.
    t.primaryColor = argb(0xFF00449E);
    t.lightPrimaryColor = argb(0xFF3371CD);
    t.inputFillColor = argb(0xFFEDEDED);
    return t;
}

ChatTheme ChatTheme::overlaidOn(const ChatTheme& base) const
{
    ChatTheme result = base;
    eachRole([&](QColor ChatTheme::*role) {
        // An overlay with just primaryColor set changes that one role. It cannot clear a role of
        // the base, but a fully transparent colour is valid and does replace it.
        if ((this->*role).isValid())
            result.*role = this->*role;
    });
    return result;
}

} // namespace kolvane::chat
