/*
 * Shows a picture message in a box whose size is fixed at construction, so the layout does not
 * move when the picture arrives. The thumbnail comes from decoding the user's own file or from a
 * fetch; both run asynchronously and end by storing the picture, repainting and emitting
 * thumbnailReady. Until then, and after a failure, a plain filled box is painted. A left click
 * leads to openViewer, which finds its own source and does not use the thumbnail.
 */
#include "chat/elements/CustomImageElem.h"

#include "platform/chat/kit/ChatMediaFiles.h"
#include "platform/views/FaceImageCache.h"
#include "platform/views/FullScreenGallery.h"
#include "widgets/overlay/OverlayHost.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

using namespace kolvane::chat;

namespace {
// The service's sizes: 0 original, 1 thumbnail, 2 large.
std::optional<ChatImage> ofType(const ChatImageElem& image, int type)
{
    // An entry without an address counts as not offered, so callers move on to their next choice.
    for (const ChatImage& one : image.imageList)
        if (one.type == type && !one.url.isEmpty())
            return one;
    return std::nullopt;
}

// Turns the picture's size into the box shown. An unknown size gives 200 x 150, 100 x 60 stays as
// it is, and 1000 x 500 becomes 200 x 100. No side goes below 40: 2000 x 100 scales to 200 x 10
// and is raised to 200 x 40.
QSize boxFor(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize(CustomImageElem::MaxSide, CustomImageElem::MaxSide * 3 / 4);
    const QSize size(width, height);
    if (width <= CustomImageElem::MaxSide && height <= CustomImageElem::MaxSide)
        return size.expandedTo(QSize(40, 40));
    return size.scaled(CustomImageElem::MaxSide, CustomImageElem::MaxSide, Qt::KeepAspectRatio)
        .expandedTo(QSize(40, 40));
}

QString key(const ChatMessage& message) { return message.msgID.isEmpty() ? message.id : message.msgID; }

// A plain function starts the worker: g++ 12 destroys the captures of a lambda
// made inside a coroutine's co_await expression twice.
QImage decodeAt(QString path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling while reading avoids keeping the full picture in memory: 4000 x 3000 for a 200 x 150
    // box is read as 200 x 150. If the size is not known beforehand, the picture is read unscaled.
    if (full.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}
} // namespace

QString CustomImageElem::thumbnailUrl(const ChatImageElem& image)
{
    // The order is the preference: with only types 0 and 2 on offer, this takes 2 and originalUrl
    // takes 0.
    for (int type : { 1, 2, 0 })
        if (const auto one = ofType(image, type))
            return one->url;
    return {};
}

QString CustomImageElem::originalUrl(const ChatImageElem& image)
{
    for (int type : { 0, 2, 1 })
        if (const auto one = ofType(image, type))
            return one->url;
    return {};
}

CustomImageElem::CustomImageElem(const ChatMessage& message, bool isSelf, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isSelf(isSelf)
{
    setObjectName(QStringLiteral("imageElem"));
    setCursor(Qt::PointingHandCursor);
    const ChatImageElem image = message.imageElem.value_or(ChatImageElem());
    int width = 0;
    int height = 0;
    // The largest listed sides decide the shape, so a 100 x 75 thumbnail listed beside an 800 x
    // 600 original gives a 200 x 150 box.
    for (const ChatImage& one : image.imageList) {
        width = std::max(width, one.width);
        height = std::max(height, one.height);
    }
    // Must come before either way of loading, as both use size() for the picture they ask for.
    setFixedSize(boxFor(width, height));
    // Once the own file exists no address is tried, even if the file cannot be decoded.
    if (isSelf && !image.path.isEmpty() && QFileInfo(image.path).isFile()) {
        loadOwnFile(image.path);
        return;
    }
    const QString url = thumbnailUrl(image);
    if (url.isEmpty())
        return;
    QPointer<CustomImageElem> self(this);
    FaceImageCache::instance().fetch(QUrl(url), size(), [self](const QImage& picture) {
        if (!self || picture.isNull())
            return;
        self->m_thumbnail = picture;
        self->update();
        emit self->thumbnailReady();
    });
}

QCoro::Task<> CustomImageElem::loadOwnFile(QString path)
{
    QPointer<CustomImageElem> self(this);
    // Read here on the widget's thread; the worker gets copies of the path and the box and touches
    // no widget.
    const QSize box = size();
    // Decoded off the event loop, at the size shown.
    QFuture<QImage> decoding = QtConcurrent::run(&decodeAt, path, box);
    const QImage picture = co_await decoding;
    // The widget may be gone after the wait; a null picture means that decoding failed.
    if (!self || picture.isNull())
        co_return;
    m_thumbnail = picture;
    update();
    emit thumbnailReady();
}

void CustomImageElem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (m_thumbnail.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Mid));
        return;
    }
    // Cover the box, the middle of the picture shown.
    QSize shown = m_thumbnail.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    QRect target(QPoint(), shown);
    target.moveCenter(rect().center());
    p.drawImage(target, m_thumbnail);
}

void CustomImageElem::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must happen inside the widget, so dragging out before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openViewer();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomImageElem::openViewer()
{
    const ChatImageElem image = m_message.imageElem.value_or(ChatImageElem());
    // A path is passed on only for the user's own messages; for a peer's message it stays empty.
    const QString ownPath = m_isSelf ? image.path : QString();
    const QString url = originalUrl(image);
    const QString name = key(m_message) + QStringLiteral(".picture");
    // Captures copies instead of this, so the source does not depend on the message widget still
    // being there.
    auto source = [ownPath, url, name](int) { return ChatMediaFiles::localFile(ownPath, url, name); };
    new kolvane::views::FullScreenGallery(OverlayHost::forContext(this), 1, source, 0);
}
