/*
 * Shows a square picture that is there at once or arrives later, with an optional dot over its
 * lower right corner. Both ways end in setPicture, which stores the pixmap, notes whether it is
 * the default head and removes the placeholder; painting only reads that state.
 */
#include "chat/elements/CustomAvatar.h"

#include "chat/elements/BlinkingImageIcon.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatDefaultHead.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/views/FaceImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace kolvane::chat;

namespace {
constexpr int DotSize = 12;
// With a 12 px dot reaching 4 px beyond the picture, the dot's box overlaps the picture's last 8
// px in each direction.
constexpr int DotOverhang = 4;
} // namespace

CustomAvatar::CustomAvatar(
    const QString& faceUrl, int side, std::optional<ChatUserStatus> status, int type, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_type(type)
    , m_status(std::move(status))
{
    // The dot reaches beyond the picture's corner, so the widget is a little larger.
    setFixedSize(side + DotOverhang, side + DotOverhang);
    if (faceUrl.isEmpty()) {
        setPicture(ChatDefaultHead::picture(m_type, m_side), true);
        return;
    }
    // Created before the fetch, so that even an answer given during the call finds it and removes
    // it.
    m_placeholder = new BlinkingImageIcon(this);
    m_placeholder->setGeometry(0, 0, side, side);
    QPointer<CustomAvatar> self(this);
    // Asks for device pixels: a side of 40 at a ratio of 2 requests 80 x 80. The guarded pointer
    // covers an answer that comes after the avatar is destroyed.
    FaceImageCache::instance().fetch(
        QUrl(faceUrl), QSize(side, side) * devicePixelRatioF(), [self](const QImage& image) {
            if (!self)
                return;
            if (image.isNull())
                self->setPicture(ChatDefaultHead::picture(self->m_type, self->m_side), true);
            else
                self->setPicture(QPixmap::fromImage(image), false);
        });
}

bool CustomAvatar::showsPlaceholder() const { return m_placeholder != nullptr; }

void CustomAvatar::setPicture(const QPixmap& pixmap, bool isDefault)
{
    m_picture = pixmap;
    m_default = isDefault;
    // Deleting null does nothing, so the constructor's direct call needs no check; the reset
    // pointer is what turns showsPlaceholder false.
    delete m_placeholder;
    m_placeholder = nullptr;
    update();
}

bool CustomAvatar::hasStatusDot() const { return m_status && m_status->statusType != UserStatusType::Unknown; }

QColor CustomAvatar::statusDotColor() const
{
    const ChatTheme& theme = ChatKitCore::instance().theme();
    // A theme colour that is not valid is replaced by the fixed green or grey.
    if (m_status && m_status->statusType == UserStatusType::Online)
        return theme.onlineColor.isValid() ? theme.onlineColor : QColor(0x4C, 0xAF, 0x50);
    return theme.offlineColor.isValid() ? theme.offlineColor : QColor(0x9E, 0x9E, 0x9E);
}

void CustomAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, m_side, m_side), 3, 3);
        p.save();
        p.setClipPath(clip);
        // Scaled to cover the square, cut in the middle.
        const QSize covered = m_picture.size().scaled(m_side, m_side, Qt::KeepAspectRatioByExpanding);
        // A 100 x 50 picture on a side of 40 becomes 80 x 40 and starts at x = -20; the clip cuts
        // 20 px off each end.
        p.drawPixmap(
            QRect(QPoint((m_side - covered.width()) / 2, (m_side - covered.height()) / 2), covered), m_picture);
        p.restore();
    }
    // Drawn after the restore, as the clip would cut off the part beyond the picture.
    if (hasStatusDot()) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(statusDotColor());
        // The inset of 1 px leaves room for half of the 2 px outline: for a side of 40 the ellipse
        // runs from 33 to 43 and its outline ends at 44, the widget's edge.
        p.drawEllipse(
            QRectF(m_side + DotOverhang - DotSize + 1, m_side + DotOverhang - DotSize + 1, DotSize - 2, DotSize - 2));
    }
}
