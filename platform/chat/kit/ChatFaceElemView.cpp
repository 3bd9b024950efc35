/*
 * Shows a sticker in a fixed 90 by 90 label, keeping whether its name resolved both as a flag and
 * as the dynamic property "resolved".
 */
#include "platform/chat/kit/ChatFaceElemView.h"

namespace kolvane::chat {

ChatFaceElemView::ChatFaceElemView(const ChatFaceElem& elem, const ChatStickers::PathPart& prefix,
    const ChatStickers::PathPart& suffix, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("stickerView"));
    m_resolved = ChatStickers::resolve(elem.data, prefix, suffix).has_value();
    setProperty("resolved", m_resolved);
    setPixmap(ChatStickers::picture(elem.data, prefix, suffix, Size));
    setFixedSize(Size, Size);
}

} // namespace kolvane::chat
