/*
 * Shows a video message as a rounded picture and plays the clip on a click. The constructor takes
 * a first size from the message, then starts a coroutine that reads the sender's own snapshot or
 * gets the clip and asks the host's plug-in for a picture. The picture that arrives sets the final
 * size; until then a dark panel is painted. A click asks for the clip by itself, under the same
 * name, so playing does not depend on the thumbnail. Both paths can finish after the widget is
 * gone, so they check a QPointer before touching it.
 */
#include "chat/elements/CustomVideoElem.h"

#include "chat/elements/CustomVideoPlayer.h"
#include "platform/channels/PluginChannel.h"
#include "platform/chat/kit/ChatMediaFiles.h"
#include "widgets/CustomSnackbar.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace kolvane::chat;
using namespace kolvane::channels;

namespace {
// Names the clip's file. The thumbnail and the player must both build the name from this, or they
// would ask for two different files.
QString key(const ChatMessage& message) { return message.msgID.isEmpty() ? message.id : message.msgID; }

QSize boxFor(int width, int height)
{
    // Without a usable size the box is 200 by 150. Otherwise the longer side becomes 200: 1920 by
    // 1080 gives 200 by 112, and a small 50 by 100 grows to 100 by 200.
    if (width <= 0 || height <= 0)
        return QSize(CustomVideoElem::MaxSide, CustomVideoElem::MaxSide * 3 / 4);
    return QSize(width, height).scaled(CustomVideoElem::MaxSide, CustomVideoElem::MaxSide, Qt::KeepAspectRatio);
}
} // namespace

CustomVideoElem::CustomVideoElem(const ChatMessage& message, bool isSelf, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isSelf(isSelf)
{
    setObjectName(QStringLiteral("videoElem"));
    setCursor(Qt::PointingHandCursor);
    const ChatVideoElem video = message.videoElem.value_or(ChatVideoElem());
    setFixedSize(boxFor(video.snapshotWidth, video.snapshotHeight));
    loadThumbnail();
}

// The task starts running at the call. With a readable snapshot it ends inside the constructor,
// before anyone can connect to thumbnailReady; thumbnail() already holds the picture by then.
QCoro::Task<> CustomVideoElem::loadThumbnail()
{
    QPointer<CustomVideoElem> self(this);
    // A copy in the coroutine's own frame, since the widget and its m_message may be destroyed
    // while the task waits.
    const ChatVideoElem video = m_message.videoElem.value_or(ChatVideoElem());
    // Local paths in a message are used for own messages only; for others' messages the clip comes
    // from its url.
    if (m_isSelf && !video.snapshotPath.isEmpty() && QFileInfo(video.snapshotPath).isFile()) {
        QImageReader reader(video.snapshotPath);
        const QSize size = reader.size().scaled(MaxSide, MaxSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
        m_thumbnail = reader.read();
        // A snapshot that cannot be decoded is no failure yet: the task goes on to the clip.
        if (!m_thumbnail.isNull()) {
            setFixedSize(m_thumbnail.size());
            emit thumbnailReady();
            co_return;
        }
    }
    // Tasks named, not temporaries of the co_await expressions (g++ 12 destroys those twice).
    const QString ownPath = m_isSelf ? video.videoPath : QString();
    const QString name = key(m_message) + QStringLiteral(".video");
    auto fetching = ChatMediaFiles::localFile(ownPath, video.url, name);
    const auto file = co_await fetching;
    // No member, not even m_failed, may be touched after a co_await until this check has passed.
    if (!self)
        co_return;
    if (!file) {
        m_failed = true;
        update();
        co_return;
    }
    QVariantList arguments;
    arguments << *file << MaxSide * 2;
    const PluginChannel thumbnails(plugin::VideoThumbnail);
    auto asking = thumbnails.call(QStringLiteral("thumbnailData"), arguments);
    const ChannelReply reply = co_await asking;
    if (!self)
        co_return;
    const QImage image = reply.ok ? reply.value.value<QImage>() : QImage();
    // Reached both by a refused call and by a reply that holds no image.
    if (image.isNull()) {
        m_failed = true;
        update();
        co_return;
    }
    m_thumbnail = image;
    // The picture's own ratio replaces the one the message gave, so the widget can change size
    // here: 400 by 225 gives 200 by 112.
    setFixedSize(boxFor(image.width(), image.height()));
    update();
    emit thumbnailReady();
}

void CustomVideoElem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (m_thumbnail.isNull())
        p.fillRect(rect(), palette().color(QPalette::Dark));
    else
        p.drawImage(rect(), m_thumbnail);
    // The play mark and the length lie on the picture, whatever its colours
    // and the appearance: white on a dark veil reads on any frame.
    const QColor veil(0, 0, 0, 160);
    const QPointF centre = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(veil);
    p.drawEllipse(centre, 20, 20);
    p.setBrush(Qt::white);
    // The tip reaches 11 to the right and the base only 7 to the left, which keeps the triangle's
    // weight within a pixel of the disc's centre.
    const QPolygonF triangle({ centre + QPointF(-7, -10), centre + QPointF(-7, 10), centre + QPointF(11, 0) });
    p.drawPolygon(triangle);
    // A missing or negative duration reads 0:00; 75 seconds reads 1:15. Hours are not split off,
    // so 3725 reads 62:05.
    const int seconds = m_message.videoElem ? std::max(0, m_message.videoElem->duration) : 0;
    const QString length = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Measured first, because the veil behind the words is sized from the text's rectangle and has
    // to be drawn before it.
    const QRect words
        = fontMetrics().boundingRect(rect().adjusted(6, 4, -8, -6), Qt::AlignRight | Qt::AlignBottom, length);
    p.setBrush(veil);
    p.drawRoundedRect(QRectF(words.adjusted(-4, -1, 4, 1)), 4, 4);
    p.setPen(Qt::white);
    p.drawText(words, Qt::AlignCenter, length);
}

void CustomVideoElem::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the picture before the release does not open the player.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openPlayer();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomVideoElem::openPlayer()
{
    const ChatVideoElem video = m_message.videoElem.value_or(ChatVideoElem());
    QPointer<CustomVideoElem> self(this);
    QCoro::connect(ChatMediaFiles::localFile(
                       m_isSelf ? video.videoPath : QString(), video.url, key(m_message) + QStringLiteral(".video")),
        this, [self](const std::optional<QString>& path) {
            if (!self)
                return;
            if (!path) {
                showErrorToast(self, FailedText);
                return;
            }
            // No pointer is kept: the player becomes a child of the window and deletes itself on
            // close.
            new CustomVideoPlayer(self, *path);
        });
}
