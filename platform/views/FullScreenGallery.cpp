/*
 * Lays a black viewer over its host and keeps geometry, focus and Escape in step with what lies
 * around it. The constructor builds the controls, watches the host and the window, and shows the
 * viewer at once. `place` does all positioning, for the viewer's own resizes and the host's. Focus
 * changes lead through `covers` to a delayed `reclaimFocus`, while Escape arrives either as the
 * viewer's own key event or through the filter on the window. The ways of closing wired here meet
 * in `close()`, which emits `closed` and then has the viewer deleted.
 */
#include "platform/views/FullScreenGallery.h"

#include "platform/views/ResourceIcons.h"
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace kolvane::views {

namespace {
QToolButton* galleryButton(ResourceIcons::Name icon, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // A click on a button leaves the keyboard focus where it is, so keys keep going to the
    // gallery.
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
    // Deletion is deferred to the event loop, so the handlers that call `close()` may still finish
    // their work on the viewer.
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
    // With no focus anywhere (a focused dialog deleted, which Qt does not
    // announce) keys go to the window itself.
    window()->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isVisible() && covers(now))
            // After the change has settled: a dialog may still be handing it on.
            QTimer::singleShot(0, this, &FullScreenGallery::reclaimFocus);
    });
    place();
    m_gallery->setPages(count, std::move(source), startIndex);
    show();
    raise();
    m_gallery->setFocus();
}

FullScreenGallery::~FullScreenGallery()
{
    // The children go after this: their focus leaving must not reach a
    // viewer that is no longer one, nor its filters the window's keys.
    disconnect(m_focusWatch);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // Without a host the viewer is its own window, and there is no other object to take the filter
    // from.
    if (QWidget* top = window(); top != this)
        top->removeEventFilter(this);
}

// In the middle of a slide the position is fractional: at 1.4 this aims at page 2 and
// `showPrevious` at page 0. The ends are not checked here but left to `animateToPage`.
bool FullScreenGallery::showNext()
{
    return m_gallery->animateToPage(static_cast<int>(std::floor(m_gallery->position())) + 1);
}

bool FullScreenGallery::showPrevious()
{
    return m_gallery->animateToPage(static_cast<int>(std::floor(m_gallery->position())) - 1);
}

// Setting the geometry can bring on a resize event and so a nested call; that one finds the
// geometry already right, which ends the recursion. In a 1000x600 host the 40-px chevron buttons
// land at x 20 and 940, y 280, and the 36-px close button at 944, 20.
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

bool FullScreenGallery::covers(QWidget* widget) const
{
    if (!widget)
        return true;
    // The window test matters for a dialog that is a child of the host but a window of its own:
    // its place among the siblings says nothing about being covered.
    if (widget == this || isAncestorOf(widget) || widget->window() != window())
        return false;
    QWidget* host = parentWidget();
    if (!host)
        return false;
    // Climbs to the direct child of the host that holds the widget, since only siblings of the
    // viewer can be compared with it. The result is null for the host itself and for anything
    // outside it.
    QWidget* child = widget;
    while (child && child->parentWidget() != host)
        child = child->parentWidget();
    // Outside the host: covered only when it holds the host (the window itself, say).
    if (!child)
        return widget == host || widget->isAncestorOf(host);
    // Beside the viewer in the host: under it when it comes first in the stacking order.
    const QObjectList& siblings = host->children();
    // Qt keeps child widgets in stacking order, lowest first. With page, viewer and dialog at 0, 1
    // and 2, a field in the page is covered and one in the dialog is not.
    return siblings.indexOf(child) < siblings.indexOf(this);
}

// Looks only at siblings stacked above the viewer. Hidden ones and those with no focus policy are
// passed over, so a notice that takes no keys does not stop Escape from closing the viewer.
bool FullScreenGallery::coveredByKeyTaker() const
{
    const QWidget* host = parentWidget();
    if (!host)
        return false;
    const QObjectList& siblings = host->children();
    for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
        if (above && above->isVisible() && above->focusPolicy() != Qt::NoFocus)
            return true;
    }
    return false;
}

// Runs one turn of the event loop after the focus change, so every condition is tested afresh: by
// now the viewer may be hidden, the window inactive or a dialog open.
void FullScreenGallery::reclaimFocus()
{
    if (isVisible() && window()->isActiveWindow() && covers(QApplication::focusWidget()) && !coveredByKeyTaker())
        m_gallery->setFocus(Qt::OtherFocusReason);
}

bool FullScreenGallery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Acts only when the focus is nowhere or on something covered. With the focus inside the
    // viewer `covers` is false and the key is left to `keyPressEvent`, so one press is not handled
    // twice.
    if (watched == window() && watched != this && event->type() == QEvent::KeyPress && isVisible()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && covers(QApplication::focusWidget())
        && !coveredByKeyTaker()) {
        close();
        event->accept();
        return true;
    }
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

// `closed` goes out while the viewer and its gallery still exist, so receivers can read them. A
// viewer destroyed together with its host gets no close event and emits nothing.
void FullScreenGallery::closeEvent(QCloseEvent* event)
{
    emit closed();
    QWidget::closeEvent(event);
}

} // namespace kolvane::views
