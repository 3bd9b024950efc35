/*
 * Builds a chat theme by overriding some colours of the kit's dark theme, then hands it to the
 * shared ChatKitCore.
 */
#include "chat/startup/InitStep.h"

#include "platform/chat/kit/ChatKitCore.h"

using kolvane::chat::ChatTheme;

ChatTheme InitStep::appTheme()
{
    // Fields not overridden below keep their built-in dark values.
    ChatTheme theme = ChatTheme::builtInDarkTheme();
    // Literals are 0xAARRGGBB and fromRgba keeps the alpha byte: 0xFF202020 is opaque, with 32 in
    // each channel.
    theme.conversationItemBgColor = QColor::fromRgba(0xFF202020);
    theme.chatBgColor = QColor::fromRgba(0xFF202020);
    theme.desktopMessageInputBgColor = QColor::fromRgba(0xFF7F7F7F);
    theme.chatHeaderBgColor = QColor::fromRgba(0xFF7E91FA);
    theme.chatMessageTextColor = QColor(Qt::white);
    theme.selfMessageBgColor = QColor::fromRgba(0xFF333333);
    theme.othersMessageBgColor = QColor::fromRgba(0xFF333333);
    theme.jumpTongueBgColor = QColor::fromRgba(0xFFF44336);
    theme.jumpTongueTextColor = QColor(Qt::white);
    return theme;
}

void InitStep::setTheme() { kolvane::chat::ChatKitCore::instance().setTheme(appTheme()); }
