#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QString>

class QWidget;

// The one-line preview of a custom message in the conversation list: calls
// and the group-created marker have their own texts, everything else
// (share cards and links included) reads "[自定义]".
APP_EXPORT QString handleCustomMessage(const kolvane::chat::ChatMessage& message);
// That text in grey, one line cut with an ellipsis, as wide as the row.
APP_EXPORT QWidget* renderCustomMessage(const kolvane::chat::ChatMessage& message, QWidget* parent = nullptr);
