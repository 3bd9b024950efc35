#pragma once

#include "platform/chat/ChatMessage.h"

#include <functional>

class QWidget;

// The views a chat page puts into the history for messages the kit does not
// render itself: custom, location and sticker elements, and whole rows for messages
// that stand alone (no avatar, name or status). A builder that gives nothing
// leaves the kit's own view.
struct CustomMessageItemBuilder {
    using ElementBuilder = std::function<QWidget*(
        const kolvane::chat::ChatMessage& message, bool isShowJump, std::function<void()> clearJump)>;
    using RowBuilder = std::function<QWidget*(const kolvane::chat::ChatMessage& message, QWidget* content)>;

    ElementBuilder customMessageItemBuilder;
    ElementBuilder locationMessageItemBuilder;
    ElementBuilder faceMessageItemBuilder;
    RowBuilder messageRowBuilder;
};
