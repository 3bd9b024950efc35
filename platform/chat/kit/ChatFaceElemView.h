#pragma once

#include "app_export.h"
#include "platform/chat/ChatFaceElem.h"
#include "platform/chat/kit/ChatStickers.h"

#include <QLabel>

namespace kolvane::chat {

// A sticker message: its picture from the bundled folders, or the unknown-sticker
// placeholder when its name resolves to none.
class APP_EXPORT ChatFaceElemView : public QLabel {
    Q_OBJECT
public:
    static constexpr int Size = 90;

    ChatFaceElemView(const ChatFaceElem& elem, const ChatStickers::PathPart& prefix,
        const ChatStickers::PathPart& suffix, QWidget* parent = nullptr);

    bool isResolved() const { return m_resolved; }

private:
    bool m_resolved = false;
};

} // namespace kolvane::chat
