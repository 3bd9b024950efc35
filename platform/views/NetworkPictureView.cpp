/*
 * Shows one picture at a time, scaled when painted, so the pixmap stays at its own size and a
 * resize loses nothing. setUrl() drops the old picture, then takes the new one from the shared
 * cache's memory or waits for its callback. The setters only store a value and schedule a repaint;
 * paintEvent() decides between placeholder and picture from whether m_picture is null.
 */
#include "platform/views/NetworkPictureView.h"

#include "platform/views/NetworkImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace kolvane::views {

NetworkPictureView::NetworkPictureView(QWidget* parent)
    : QWidget(parent)
{
}

void NetworkPictureView::setUrl(const QString& url)
{
    // The same address is ignored only once its picture is there; without one, setting it again
    // makes another attempt after a failure.
    if (url == m_url && (!m_picture.isNull() || url.isEmpty()))
        return;
    m_url = url;
    m_picture = QPixmap();
    // The callback below carries this number, so an answer counts only while no later change has
    // happened, even one that left an address and came back to it.
    const quint64 generation = ++m_generation;
    update();
    if (url.isEmpty())
        return;
    const QUrl address(url);
    const QPixmap ready = NetworkImageCache::instance().cached(address);
    if (!ready.isNull()) {
        m_picture = ready;
        // On a memory hit the signal is emitted before setUrl() returns, so listeners must be
        // connected beforehand.
        Q_EMIT pictureLoaded(m_picture.size());
        return;
    }
    NetworkImageCache::instance().load(address, this, [this, generation](const QPixmap& picture) {
        // An answer for an address the view has since left is dropped.
        if (generation != m_generation)
            return;
        m_picture = picture;
        update();
        Q_EMIT pictureLoaded(m_picture.size());
    });
}

void NetworkPictureView::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void NetworkPictureView::setPlaceholderIcon(const QPixmap& icon)
{
    m_placeholderIcon = icon;
    update();
}

void NetworkPictureView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void NetworkPictureView::setVeilIcon(const QPixmap& icon)
{
    m_veilIcon = icon;
    update();
}

void NetworkPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.setClipPath(clip);
    }
    const auto drawIcon = [&](const QPixmap& icon) {
        if (icon.isNull())
            return;
        // Each side is capped separately and never enlarged: a 48 x 48 icon in a view 30 wide and
        // 60 high is drawn 30 x 48.
        const QSize side = icon.size().boundedTo(size());
        QRect area(QPoint(), side);
        area.moveCenter(rect().center());
        p.drawPixmap(area, icon);
    };
    if (m_picture.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Midlight));
        drawIcon(m_placeholderIcon);
        return;
    }
    if (m_fit == Fit::Fill) {
        const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The view's size converted back to picture pixels. A 400 x 200 picture in a 100 x 100
        // view scales to 200 x 100, a factor of 2, so the middle 200 x 200 is cut out. The qMax
        // avoids dividing by zero in an empty view.
        QRect source(QPoint(), size() * (qreal(m_picture.width()) / qMax(1, scaled.width())));
        source.moveCenter(m_picture.rect().center());
        p.drawPixmap(rect(), m_picture, source);
    } else {
        QRect area(QPoint(), m_picture.size().scaled(size(), Qt::KeepAspectRatio));
        area.moveCenter(rect().center());
        p.drawPixmap(area, m_picture);
    }
    if (!m_veilIcon.isNull()) {
        QColor veil = palette().color(QPalette::Shadow);
        veil.setAlpha(110);
        p.fillRect(rect(), veil);
        drawIcon(m_veilIcon);
    }
}

} // namespace kolvane::views
