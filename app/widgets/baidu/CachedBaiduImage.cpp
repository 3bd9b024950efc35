/*
 * Takes a drive picture from its cached file to the screen in two coroutine steps: load() gets the
 * local path, decode() reads it on a worker thread, and setState() then switches what paintEvent()
 * draws. Both steps carry the generation they began with and give up after a wait if the widget is
 * gone or another item was set. A resize while a picture is shown runs only the decode step again.
 */
#include "widgets/baidu/CachedBaiduImage.h"

#include "services/core/LoggerManager.h"
#include "services/drive/PictureCache.h"

#include "platform/views/ResourceIcons.h"
#include <QCoroFuture>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Decoded straight at the size it is shown, which is much cheaper than a full decode.
QImage decodeBaiduAt(const QString& path, QSize target, Qt::AspectRatioMode fit)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A 4000 × 3000 picture for a 200 × 120 target is read at 160 × 120 when the aspect ratio is
    // kept. If either size is unusable, it is read whole.
    if (full.isValid() && target.isValid() && !target.isEmpty())
        reader.setScaledSize(full.scaled(target, fit));
    return reader.read();
}
} // namespace

CachedBaiduImage::CachedBaiduImage(DriveFileEntry item, std::shared_ptr<BaiduDiskManager> manager, QWidget* parent,
    Qt::AspectRatioMode fit, Qt::Alignment alignment)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_manager(std::move(manager))
    , m_fit(fit)
    , m_alignment(alignment)
{
    m_blink.setInterval(600);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_iconOn = !m_iconOn;
        update();
    });
    m_blink.start();
    load(m_generation);
}

void CachedBaiduImage::setItem(const DriveFileEntry& item)
{
    if (item.path == m_item.path && item.fsId == m_item.fsId)
        return;
    m_item = item;
    // Raised before load() starts, so that answers still under way for the former item no longer
    // match.
    ++m_generation;
    m_localPath.clear();
    m_image = QImage();
    setState(State::Loading);
    load(m_generation);
}

void CachedBaiduImage::setState(State state)
{
    if (state == State::Loading)
        m_blink.start();
    else
        m_blink.stop();
    const bool changed = m_state != state;
    m_state = state;
    update();
    // Loading is announced even when it was already the state, so listeners hear of an item set
    // during another's load.
    if (changed || state == State::Loading)
        Q_EMIT stateChanged(state);
}

QCoro::Task<> CachedBaiduImage::load(quint64 generation)
{
    QPointer<CachedBaiduImage> self(this);
    QString error;
    const std::optional<QString> path = co_await PictureCache::getImagePath(m_manager, m_item, &error);
    // The pointer is tested first, because m_generation can't be read once the widget is
    // destroyed.
    if (!self || generation != m_generation)
        co_return;
    if (!path) {
        m_error = error;
        LoggerManager::error(error);
        setState(State::Failed);
        co_return;
    }
    m_localPath = *path;
    co_await decode(generation);
}

QCoro::Task<> CachedBaiduImage::decode(quint64 generation)
{
    QPointer<CachedBaiduImage> self(this);
    // Device pixels: a 160 × 120 widget at ratio 2 asks for 320 × 240.
    const QSize target = size() * devicePixelRatioF();
    const QImage decoded = co_await QtConcurrent::run(decodeBaiduAt, m_localPath, target, m_fit);
    if (!self || generation != m_generation)
        co_return;
    if (decoded.isNull()) {
        m_error = QStringLiteral("the picture cannot be read");
        setState(State::Failed);
        co_return;
    }
    m_image = decoded;
    m_image.setDevicePixelRatio(devicePixelRatioF());
    setState(State::Shown);
}

void CachedBaiduImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Decoded again for the new size once shown.
    if (m_state == State::Shown && !m_localPath.isEmpty())
        decode(m_generation);
}

void CachedBaiduImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_state == State::Shown && !m_image.isNull()) {
        // Back to logical units: 320 × 240 at ratio 2 gives 160 × 120.
        const QSize shown = (QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize();
        // After a resize the old image is stretched to the new size until its fresh decode
        // arrives.
        const QSize placed = m_fit == Qt::IgnoreAspectRatio ? size() : shown.scaled(size(), m_fit);
        const QRect target = QStyle::alignedRect(layoutDirection(), m_alignment, placed, rect());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
        return;
    }
    const int side = std::min(32, std::min(width(), height()));
    const QRect iconRect = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, QSize(side, side), rect());
    if (m_state == State::Loading) {
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        if (m_iconOn)
            painter.drawPixmap(iconRect,
                ResourceIcons::pixmap(
                    ResourceIcons::Name::Picture, palette().color(QPalette::WindowText), side, devicePixelRatioF()));
        return;
    }
    painter.drawPixmap(iconRect,
        ResourceIcons::pixmap(
            ResourceIcons::Name::Warning, palette().color(QPalette::WindowText), side, devicePixelRatioF()));
}

void CachedBaiduImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Taken, so that no page behind it reacts.
    event->accept();
}
