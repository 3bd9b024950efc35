#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

class QWidget;

// The content view of a picture, voice, video or file message in a row.
class APP_EXPORT CustomMediaElemBuilder {
public:
    // Nothing for other kinds, or when the message lacks its element.
    static QWidget* build(const kolvane::chat::ChatMessage& message, bool isSelf);
};
