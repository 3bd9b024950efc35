/*
 * Shows one picture of a list at a time in a single reused picture view. Drags and sideways
 * scrolls both end in setPage(), which clamps the page, loads its address and asks the layout to
 * measure again. The view exists only when the list has pictures, so a null view stands for the
 * empty area throughout.
 */
#include "pages/editScriptPage/PagedPictureArea.h"

#include "platform/views/NetworkPictureView.h"
#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include <QMouseEvent>
#include <QWheelEvent>

using kolvane::views::NetworkPictureView;

namespace {
constexpr int WaitingHeight = 160;
}

PagedPictureArea::PagedPictureArea(const QStringList& urls, QWidget* parent)
    : QWidget(parent)
    , m_urls(urls)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_urls.isEmpty())
        return;
    ShotTiles::routeBucketPictures();
    m_view = new NetworkPictureView(this);
    m_view->setFit(NetworkPictureView::Fit::Contain);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height depends on the picture's proportions, known only after loading, so the layout
    // must ask again then.
    connect(m_view, &NetworkPictureView::pictureLoaded, this, [this] { updateGeometry(); });
    setPage(0);
}

void PagedPictureArea::setPage(int page)
{
    if (!m_view)
        return;
    // Turning past either end stays on the end page. The upper bound is at least 0, as a view
    // implies one picture or more.
    m_page = qBound(0, page, pageCount() - 1);
    m_view->setUrl(m_urls.at(m_page));
    m_view->setToolTip(QStringLiteral("%1/%2").arg(m_page + 1).arg(pageCount()));
    updateGeometry();
}

QSize PagedPictureArea::sizeHint() const { return QSize(320, heightForWidth(320)); }

int PagedPictureArea::heightForWidth(int width) const
{
    if (!m_view)
        return 0;
    if (!m_view->hasPicture())
        return WaitingHeight;
    const QSize picture = m_view->pictureSize();
    // Keeps the proportions: a 640x480 picture at width 320 gives 240. The inner qMax prevents a
    // division by zero.
    return qMax(1, width * picture.height() / qMax(1, picture.width()));
}

void PagedPictureArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void PagedPictureArea::mousePressEvent(QMouseEvent* event) { m_pressX = event->position().toPoint().x(); }

void PagedPictureArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressX < 0)
        return;
    const int dx = event->position().toPoint().x() - m_pressX;
    m_pressX = -1;
    // Movements up to 30 pixels count as a click; dragging left goes forward.
    if (qAbs(dx) > 30)
        setPage(m_page + (dx < 0 ? 1 : -1));
}

void PagedPictureArea::wheelEvent(QWheelEvent* event)
{
    const int dx = event->angleDelta().x();
    if (dx == 0) {
        event->ignore();
        return;
    }
    // Small touchpad steps add up to 120, one usual wheel notch, before a page turns; the rest is
    // then dropped.
    m_wheel += dx;
    if (qAbs(m_wheel) >= 120) {
        setPage(m_page + (m_wheel < 0 ? 1 : -1));
        m_wheel = 0;
    }
}
