#pragma once

#include "app_export.h"

#include <QColor>

namespace kolvane::chat {

// The colour roles of the chat views. An invalid colour means the role is not set:
// laid over another theme it keeps that theme's colour, and views use their own
// fallback where a role stays unset.
struct APP_EXPORT ChatTheme {
    QColor primaryColor;
    QColor lightPrimaryColor;
    QColor inputFillColor;
    QColor conversationItemBgColor;
    QColor chatBgColor;
    QColor desktopMessageInputBgColor;
    QColor chatHeaderBgColor;
    QColor chatMessageTextColor;
    QColor selfMessageBgColor;
    QColor othersMessageBgColor;
    QColor jumpTongueBgColor;
    QColor jumpTongueTextColor;
    QColor textColor;
    QColor weakTextColor;
    QColor cautionColor;
    QColor draftColor;
    QColor badgeColor;
    QColor timeDividerColor;
    QColor readStateColor;
    QColor weakDividerColor;
    QColor wideBackgroundColor;
    QColor whiteColor;
    QColor onlineColor;
    QColor offlineColor;

    // The kit's own default theme.
    static ChatTheme defaultTheme();
    // The default theme in the kit's dark variant.
    static ChatTheme builtInDarkTheme();
    // This theme's set colours over `base`.
    ChatTheme overlaidOn(const ChatTheme& base) const;

    bool operator==(const ChatTheme&) const = default;
};

} // namespace kolvane::chat
