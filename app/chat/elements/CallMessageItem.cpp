/*
 * Builds a one-row widget from a custom chat element: the element is parsed as a call, and the
 * text and icon follow from the result. The icon is painted here from paths rather than loaded,
 * and the text is kept in a member so that callers can read it back. An element that does not
 * parse as a call gets a fixed text and no icon.
 */
#include "chat/elements/CallMessageItem.h"

#include "chat/messages/CallingMessage.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace kolvane::chat;

namespace {
// A handset for voice calls, a camera for video calls (turned towards the
// bubble's inside for own messages); drawn at twice the size for sharpness.
QPixmap callIcon(bool voice, bool mirrored, const QColor& color)
{
    // The shapes below use a 32 x 32 pixel grid; the constructor gives the pixmap a device ratio
    // of 2, so it appears as 16 x 16.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (voice) {
        QPainterPath handset;
        handset.moveTo(7, 4);
        handset.lineTo(12, 4);
        handset.lineTo(14, 11);
        handset.lineTo(11, 13);
        handset.cubicTo(13, 18, 15, 20, 19, 22);
        handset.lineTo(21, 19);
        handset.lineTo(28, 21);
        handset.lineTo(28, 26);
        handset.cubicTo(26, 29, 22, 29, 18, 27);
        handset.cubicTo(11, 23, 8, 19, 5, 12);
        handset.cubicTo(4, 9, 4, 6, 7, 4);
        p.drawPath(handset);
    } else {
        if (mirrored) {
            // Maps x to 32 - x: the lens, drawn from 23 to 30, ends up between 2 and 9, on the
            // left.
            p.translate(32, 0);
            p.scale(-1, 1);
        }
        p.drawRoundedRect(QRectF(3, 9, 19, 15), 3, 3);
        QPainterPath lens;
        lens.moveTo(23, 14);
        lens.lineTo(30, 9);
        lens.lineTo(30, 24);
        lens.lineTo(23, 19);
        lens.closeSubpath();
        p.drawPath(lens);
    }
    // Ends painting before the pixmap is handed out; a pixmap must not be copied while a painter
    // is active on it.
    p.end();
    return pixmap;
}
} // namespace

CallMessageItem::CallMessageItem(const std::optional<ChatCustomElem>& elem, bool isSelf, QWidget* parent)
    : QWidget(parent)
{
    setMaximumWidth(240);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const std::optional<CallingMessage> call = CallingMessage::getCallMessage(elem);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("callText"));
    text->setTextFormat(Qt::PlainText);
    // This early return is what keeps every later use of call valid.
    if (!call) {
        m_text = ChatTranslation::tr(QStringLiteral("[自定义]"));
        text->setText(m_text);
        row->addWidget(text);
        return;
    }
    m_text = call->isEnded() ? call->durationText(QStringLiteral("option1")) : CallingMessage::getActionType(*call);
    text->setText(m_text);
    const QString iconName = call->isVoiceCall()
        ? QStringLiteral("voice_call")
        : (isSelf ? QStringLiteral("video_call_self") : QStringLiteral("video_call"));
    auto* icon = new QLabel(this);
    icon->setObjectName(iconName);
    // The colour is read once, so a later palette change does not recolour the icon.
    QPixmap pixmap = callIcon(call->isVoiceCall(), isSelf, text->palette().color(QPalette::WindowText));
    pixmap.setDevicePixelRatio(2);
    icon->setPixmap(pixmap);
    icon->setFixedSize(16, 16);
    if (isSelf) {
        row->addWidget(text);
        row->addWidget(icon);
    } else {
        row->addWidget(icon);
        row->addWidget(text);
    }
    // With an empty text the label is hidden and the icon stands alone.
    text->setVisible(!m_text.isEmpty());
}
