#include "platform/views/FullScreenGallery.h"

#include "platform/views/ResourceIcons.h"
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace kolvane::views {

namespace {
QToolButton* galleryButton(ResourceIcons::Name icon, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // White over the black gallery, whatever the theme says.
    button->setIcon(ResourceIcons::icon(icon, Qt::white));
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size + 8, size + 8);
    return button;
}
} // namespace

FullScreenGallery::FullScreenGallery(QWidget* host, int count, ZoomableGallery::Source source, int startIndex)
    : QWidget(host)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_gallery = new ZoomableGallery(this);
    m_previous = galleryButton(ResourceIcons::Name::Back, ChevronSize, this);
    m_next = galleryButton(ResourceIcons::Name::Forward, ChevronSize, this);
    m_close = galleryButton(ResourceIcons::Name::Close, CloseSize, this);
    connect(m_previous, &QToolButton::clicked, this, &FullScreenGallery::showPrevious);
    connect(m_next, &QToolButton::clicked, this, &FullScreenGallery::showNext);
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    connect(m_gallery, &ZoomableGallery::tapped, this, &QWidget::close);
    connect(m_gallery, &ZoomableGallery::contextMenuRequested, this,
        [this](QPoint globalPos) { emit contextMenuRequested(m_gallery->currentIndex(), globalPos); });
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    place();
    m_gallery->setPages(count, std::move(source), startIndex);
    show();
    raise();
    m_gallery->setFocus();
}

bool FullScreenGallery::showNext()
{
    return m_gallery->animateToPage(static_cast<int>(std::floor(m_gallery->position())) + 1);
}

bool FullScreenGallery::showPrevious()
{
    return m_gallery->animateToPage(static_cast<int>(std::floor(m_gallery->position())) - 1);
}

void FullScreenGallery::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_gallery->setGeometry(rect());
    m_previous->move(EdgeGap, (height() - m_previous->height()) / 2);
    m_next->move(width() - EdgeGap - m_next->width(), (height() - m_next->height()) / 2);
    m_close->move(width() - EdgeGap - m_close->width(), EdgeGap);
    m_previous->raise();
    m_next->raise();
    m_close->raise();
}

bool FullScreenGallery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void FullScreenGallery::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

void FullScreenGallery::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void FullScreenGallery::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenGallery::closeEvent(QCloseEvent* event)
{
    emit closed();
    QWidget::closeEvent(event);
}

} // namespace kolvane::views
