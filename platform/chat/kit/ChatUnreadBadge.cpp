/*
 * Paints a filled circle with optional centred text, its size fixed on construction by whether
 * there is text.
 */
#include "platform/chat/kit/ChatUnreadBadge.h"

#include <QPainter>

namespace kolvane::chat {

ChatUnreadBadge::ChatUnreadBadge(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour.isValid() ? colour : QColor(0xFF, 0x58, 0x4C))
{
    // Clicks on the badge reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(text.isEmpty() ? QSize(10, 10) : QSize(18, 18));
}

void ChatUnreadBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawEllipse(rect());
    if (m_text.isEmpty())
        return;
    QFont font = p.font();
    // "99+" gives 13 - 6 = 7; five characters would give 3 and are raised to 5.
    font.setPixelSize(qMax(5, fontPixelSize()));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace kolvane::chat
