/*
 * Paints a translucent sheet with a dotted frame, a file icon and a line naming who will receive
 * the files. Setting the target stores the text and asks for a repaint; colours are read from the
 * theme at each paint, so a theme change needs only another repaint.
 */
#include "platform/chat/kit/ChatFileDropOverlay.h"

#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QPainter>
#include <QPainterPath>

namespace kolvane::chat {

ChatFileDropOverlay::ChatFileDropOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fileDropOverlay"));
    // Mouse events pass to the widgets beneath while the overlay is shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ChatThemeModel::instance(), &ChatThemeModel::changed, this, qOverload<>(&QWidget::update));
}

QString ChatFileDropOverlay::textFor(const QString& showName, bool isGroup)
{
    // With no show name a general word stands in, so an empty name in a group gives 发送给群聊 before
    // translation.
    const QString name = !showName.isEmpty()
        ? showName
        : ChatTranslation::tr(isGroup ? QStringLiteral("群聊") : QStringLiteral("会话"));
    return ChatTranslation::tr(
        QStringLiteral("发送给{{option1}}"), ChatTranslation::Options { { QStringLiteral("option1"), name } });
}

void ChatFileDropOverlay::setTarget(const QString& showName, bool isGroup)
{
    m_text = textFor(showName, isGroup);
    update();
}

void ChatFileDropOverlay::paintEvent(QPaintEvent*)
{
    const ChatTheme& theme = ChatThemeModel::instance().theme();
    // A theme colour that is not set falls back to the widget's palette, here and for the two
    // below.
    QColor ground = theme.wideBackgroundColor.isValid() ? theme.wideBackgroundColor : palette().color(QPalette::Window);
    ground.setAlphaF(0.85);
    const QColor primary = theme.primaryColor.isValid() ? theme.primaryColor : palette().color(QPalette::Highlight);
    const QColor textColour = theme.textColor.isValid() ? theme.textColor : palette().color(QPalette::Text);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ground);
    QPen frame(primary, 2, Qt::DotLine);
    painter.setPen(frame);
    painter.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 8, 8);

    // A file with a folded corner, 60 pixels high.
    const int iconHeight = 60;
    const int iconWidth = 48;
    const QFont base = font();
    QFont big = base;
    big.setPixelSize(16);
    big.setWeight(QFont::DemiBold);
    const int textHeight = QFontMetrics(big).height();
    // Icon, a gap of 12 and the text are centred as one block: with a height of 400 and a text
    // height of 20, the icon starts at 154 and the text at 226.
    const int top = (height() - iconHeight - 12 - textHeight) / 2;
    const qreal left = (width() - iconWidth) / 2.0;
    QPainterPath file;
    const qreal fold = 14;
    file.moveTo(left, top);
    file.lineTo(left + iconWidth - fold, top);
    file.lineTo(left + iconWidth, top + fold);
    file.lineTo(left + iconWidth, top + iconHeight);
    file.lineTo(left, top + iconHeight);
    file.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawPath(file);
    // The fold is a triangle in the ground colour laid over the filled icon, so it must be drawn
    // after it.
    painter.setBrush(ground);
    QPainterPath corner;
    corner.moveTo(left + iconWidth - fold, top);
    corner.lineTo(left + iconWidth - fold, top + fold);
    corner.lineTo(left + iconWidth, top + fold);
    corner.closeSubpath();
    painter.drawPath(corner);

    painter.setFont(big);
    painter.setPen(textColour);
    painter.drawText(QRect(0, top + iconHeight + 12, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, m_text);
}

} // namespace kolvane::chat
