/*
 * Shows pictures as a row of pages that can be swiped, zoomed and panned, reading the files on
 * worker threads. m_position is a fractional page number; when setPosition sees the nearest page
 * change, it resets the zoom, starts loading around it and tells listeners. load fetches a preview
 * fitted to the view, and after a zoom or pan a timer leads to requestDetail and loadDetail, which
 * read the visible part more finely to lie over it. Coroutine answers are checked against m_alive
 * and the page's generation before use.
 */
#include "platform/views/ZoomableGallery.h"

#include <QContextMenuEvent>
#include <QCoroFuture>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace kolvane::views {

namespace {
// DragStart is in pixels and SwipeThreshold in pages. DetailMargin is the share of the visible
// part's width or height added on each side.
constexpr qreal DragStart = 6;
constexpr qreal SwipeThreshold = 0.2;
constexpr int SettleMs = 200;
constexpr int DetailDelayMs = 120;
constexpr qreal DetailMargin = 0.1;

struct FittedPicture {
    QImage image;
    QSize fullSize; // as shown (after the file's own rotation)
};

// The flag is set for both quarter turns, so true means that width and height swap between the
// file and the screen.
bool rotates(const QImageReader& reader) { return reader.transformation() & QImageIOHandler::TransformationRotate90; }

// The whole picture read at most at `target` (fitted inside it).
FittedPicture decodeFitted(const QString& path, QSize target)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize fileSize = reader.size();
    FittedPicture out;
    // Some formats cannot tell their size in advance; then the picture is decoded whole and
    // measured afterwards.
    if (!fileSize.isValid()) {
        out.image = reader.read();
        out.fullSize = out.image.size();
        return out;
    }
    // The reader scales before it turns. A 4000 by 3000 file with a quarter turn is shown as 3000
    // by 4000; fitted into 800 by 800 that is 600 by 800, so the reader is asked for 800 by 600. A
    // picture smaller than the target is not enlarged.
    const bool turned = rotates(reader);
    out.fullSize = turned ? fileSize.transposed() : fileSize;
    const QSize shown = out.fullSize.scaled(target, Qt::KeepAspectRatio);
    if (shown.width() < out.fullSize.width())
        reader.setScaledSize(turned ? shown.transposed() : shown);
    out.image = reader.read();
    return out;
}

// One part of the picture (file coordinates) read at `size`.
QImage decodePart(const QString& path, QRect source, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // The reader clips first and scales the result, so the size is that of the part and not of the
    // whole picture.
    reader.setClipRect(source);
    if (size.width() < source.width())
        reader.setScaledSize(size);
    return reader.read();
}
} // namespace

ZoomableGallery::ZoomableGallery(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_animation = new QVariantAnimation(this);
    // Setting the values of a stopped animation reports a value too: only a
    // running animation moves the pages.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            setPosition(value.toReal());
    });
    // Lands exactly on the target page, whatever the last running step reported. An animation
    // stopped midway does not come here.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { setPosition(m_animation->endValue().toReal()); });
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(LongPressMs);
    // Counts only while the button is held without a drag. m_longPressed then keeps the release
    // from being taken for a tap.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || m_dragged)
            return;
        m_longPressed = true;
        emit contextMenuRequested(mapToGlobal(m_pressPos.toPoint()));
    });
    m_detailTimer = new QTimer(this);
    m_detailTimer->setSingleShot(true);
    m_detailTimer->setInterval(DetailDelayMs);
    connect(m_detailTimer, &QTimer::timeout, this, &ZoomableGallery::requestDetail);
}

// The coroutines hold copies of this shared flag. They can resume after the gallery is gone, and
// have to read it before touching a member.
ZoomableGallery::~ZoomableGallery() { *m_alive = false; }

void ZoomableGallery::setPages(int count, Source source, int startIndex)
{
    m_animation->stop();
    m_count = std::max(0, count);
    m_source = std::move(source);
    // Loads still running for the old pages will find no entry, or a new one with another
    // generation, and drop their answer.
    m_pages.clear();
    ++m_generation;
    m_zoom = 1;
    m_pan = QPointF();
    // With -1 here, setPosition treats the start page as new and so loads and reports it even if
    // its index is the same as before. Without pages the current index is -1 as well, and nothing
    // is emitted.
    m_lastReported = -1;
    m_position = m_count == 0 ? 0 : std::clamp(startIndex, 0, m_count - 1);
    setPosition(m_position);
    update();
}

int ZoomableGallery::currentIndex() const
{
    if (m_count == 0)
        return -1;
    // The nearest page counts as current: 1.4 gives 1 and 1.5 gives 2.
    return std::clamp(static_cast<int>(std::lround(m_position)), 0, m_count - 1);
}

void ZoomableGallery::setLoadingView(LoadingViewFactory factory)
{
    m_loadingFactory = std::move(factory);
    // The old view goes before the new one is made, and an empty factory leaves the gallery
    // without any.
    delete m_loading;
    m_loading = m_loadingFactory ? m_loadingFactory(this) : nullptr;
    placeLoadingView();
}

bool ZoomableGallery::animateToPage(int index, int ms, QEasingCurve curve)
{
    if (index < 0 || index >= m_count)
        return false;
    // The run starts from wherever the pages stand now, so it picks up a half-finished swipe or an
    // earlier animation without a jump.
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(qreal(index));
    m_animation->setDuration(std::max(1, ms));
    m_animation->setEasingCurve(curve);
    m_animation->start();
    return true;
}

void ZoomableGallery::jumpToPage(int index)
{
    if (index < 0 || index >= m_count)
        return;
    m_animation->stop();
    setPosition(index);
}

bool ZoomableGallery::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

void ZoomableGallery::setPosition(qreal position)
{
    // The clamp is what stops a drag at the first and last page.
    m_position = m_count == 0 ? 0 : std::clamp(position, 0.0, qreal(m_count - 1));
    const int current = currentIndex();
    if (current != m_lastReported) {
        // Another page: it starts fitted.
        m_zoom = 1;
        m_pan = QPointF();
        // Noted before anything is loaded or emitted, so a slot that calls back into the gallery
        // on the same page does not set off a second report.
        m_lastReported = current;
        ensurePages();
        if (current >= 0)
            emit currentIndexChanged(current);
    }
    placeLoadingView();
    update();
}

void ZoomableGallery::ensurePages()
{
    const int current = currentIndex();
    if (current < 0 || !m_source)
        return;
    // Far pages are dropped: their answers, should they still come, are ignored.
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // A page one step beyond the loading range is kept, so turning back and forth does not
        // read it again each time.
        if (std::abs(it.key() - current) > KeptAround + 1)
            it = m_pages.erase(it);
        else
            ++it;
    }
    // The current page first, then its neighbours.
    for (const int index : { current, current + 1, current - 1 }) {
        if (index < 0 || index >= m_count || std::abs(index - current) > KeptAround)
            continue;
        Page& page = m_pages[index];
        // A loading, shown or failed page is not asked for again. A failed one stays failed until
        // reloadPage removes it or it is dropped as too far away.
        if (page.state != PageState::Idle)
            continue;
        // Both fields have to be set before the call, because load starts running inside it and
        // later compares the generation.
        page.state = PageState::Loading;
        page.generation = ++m_generation;
        load(index, page.generation);
    }
}

// In device pixels, rounded up: a view of 800 by 600 at ratio 1.5 asks for 1200 by 900. The
// minimum of 64 gives a gallery that has no size yet something to decode for.
QSize ZoomableGallery::decodeTarget() const
{
    const qreal dpr = devicePixelRatioF();
    const QSize view = size().expandedTo(QSize(64, 64));
    return QSize(static_cast<int>(std::ceil(view.width() * dpr)), static_cast<int>(std::ceil(view.height() * dpr)));
}

QCoro::Task<> ZoomableGallery::load(int index, quint64 generation)
{
    // Copies that live in the coroutine: by the time it resumes, the gallery may be gone or
    // m_source replaced.
    const std::shared_ptr<bool> alive = m_alive;
    const Source source = m_source;
    const std::optional<QString> local = co_await source(index);
    if (!*alive)
        co_return;
    // A source without a path yields an empty picture and so ends in Failed, the same way as an
    // unreadable file. The target is taken after the wait, so it follows the view's present size.
    const QString path = local.value_or(QString());
    const QSize target = decodeTarget();
    QFuture<FittedPicture> decoding
        = path.isEmpty() ? QtFuture::makeReadyFuture(FittedPicture()) : QtConcurrent::run(&decodeFitted, path, target);
    const FittedPicture decoded = co_await decoding;
    if (!*alive)
        co_return;
    // Looked up only now, because the map can change during the waits: the page may have been
    // dropped, or reloaded under a newer generation.
    const auto it = m_pages.find(index);
    if (it == m_pages.end() || it->generation != generation)
        co_return;
    it->path = path;
    it->fullSize = decoded.fullSize;
    it->preview = decoded.image;
    it->state = decoded.image.isNull() ? PageState::Failed : PageState::Shown;
    placeLoadingView();
    update();
    emit pageLoaded(index);
}

QRectF ZoomableGallery::fittedRect(const Page& page) const
{
    // The preview's size serves when the full size is not known. A small picture is enlarged to
    // fit; one of 4000 by 3000 in a view of 800 by 800 becomes 800 by 600 at (0, 100).
    const QSizeF full = page.fullSize.isValid() ? QSizeF(page.fullSize) : QSizeF(page.preview.size());
    if (full.isEmpty())
        return QRectF();
    const QSizeF fitted = full.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF ZoomableGallery::pictureRectOf(const Page& page, qreal pageOffset, bool current) const
{
    QRectF r = fittedRect(page);
    if (r.isEmpty())
        return r;
    // Only the current page is zoomed and panned. Zoom spreads from the middle of the view: with a
    // width of 800, a fitted left edge at 100, zoom 2 and no pan, the edge goes to 400 + (100 -
    // 400) * 2 = -200.
    if (current) {
        const QPointF c(width() / 2.0, height() / 2.0);
        r = QRectF(c + (r.topLeft() - c) * m_zoom + m_pan, r.size() * m_zoom);
    }
    return r.translated(pageOffset * width(), 0);
}

QRectF ZoomableGallery::pictureRect() const
{
    const auto it = m_pages.constFind(currentIndex());
    if (it == m_pages.cend())
        return QRectF();
    return pictureRectOf(*it, currentIndex() - m_position, true);
}

void ZoomableGallery::clampPan()
{
    const auto it = m_pages.constFind(currentIndex());
    if (it == m_pages.cend())
        return;
    const QRectF fitted = fittedRect(*it);
    if (fitted.isEmpty())
        return;
    const QPointF c(width() / 2.0, height() / 2.0);
    // Where the picture would stand at this zoom without any pan; the limits below are measured
    // from it.
    const QRectF r(c + (fitted.topLeft() - c) * m_zoom, fitted.size() * m_zoom);
    // Larger than the view, the picture covers it; smaller, it stays centred.
    const auto clampAxis = [](qreal pan, qreal start, qreal extent, qreal view) {
        if (extent <= view)
            return view / 2 - (start + extent / 2);
        // In a view 800 wide, a picture 1600 wide starts at -400. The pan may then run from 800 -
        // 1200 = -400 to 400, and no gap opens on either side.
        return std::clamp(pan, view - (start + extent), -start);
    };
    m_pan = QPointF(
        clampAxis(m_pan.x(), r.left(), r.width(), width()), clampAxis(m_pan.y(), r.top(), r.height(), height()));
}

void ZoomableGallery::zoomAbout(QPointF viewPoint, qreal factor)
{
    // Zooming waits until a page turn is over, since setPosition would reset it when the page
    // changes.
    if (currentIndex() < 0 || factor <= 0 || m_animation->state() == QAbstractAnimation::Running)
        return;
    const qreal next = std::clamp(m_zoom * factor, 1.0, MaxZoom);
    const QPointF c(width() / 2.0, height() / 2.0);
    // The point under the pointer stays under it.
    const QPointF q = c + (viewPoint - c - m_pan) / m_zoom;
    // q is the same point at zoom 1 without pan. With the middle at 400, the pointer at 600, zoom
    // 1 and no pan, q is 600; at zoom 2 the pan becomes 200 - 400 = -200, and q lands on 400 + 400
    // - 200 = 600 again.
    m_pan = viewPoint - c - (q - c) * next;
    m_zoom = next;
    // Uses the new m_zoom, so it has to follow the assignment. Near an edge it can shift the point
    // away from the pointer.
    clampPan();
    scheduleDetail();
    update();
}

void ZoomableGallery::resetZoom()
{
    m_zoom = 1;
    m_pan = QPointF();
    update();
}

// Starting a running timer begins the wait anew, so a series of zoom or pan steps ends in one
// request after the last of them.
void ZoomableGallery::scheduleDetail() { m_detailTimer->start(); }

void ZoomableGallery::requestDetail()
{
    const int index = currentIndex();
    const auto it = m_pages.find(index);
    if (it == m_pages.end() || it->state != PageState::Shown || it->path.isEmpty())
        return;
    const QRectF shown = pictureRect();
    const QSizeF full(it->fullSize);
    if (shown.isEmpty() || full.isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    const qreal shownScale = shown.width() * dpr / full.width(); // device pixels per picture pixel
    const qreal previewScale = qreal(it->preview.width()) / full.width();
    // The preview will do while it is at most 5 percent too coarse. For a picture 4000 wide with a
    // preview of 800 its scale is 0.2; shown 1600 device pixels wide the picture needs 0.4, so a
    // part is read.
    if (shownScale <= previewScale * 1.05 || m_zoom <= 1.0) {
        it->detail = QImage();
        it->detailSource = QRect();
        return;
    }
    // The visible part in picture coordinates, with a margin for small pans.
    const QRectF visible = shown.intersected(QRectF(rect()));
    // If that picture is shown from -400 to 1200 in a view 800 wide, the visible part starts at
    // 400 / 1600 * 4000 = 1000 and is 2000 wide. The margin of 200 on each side makes it 800 to
    // 3200.
    QRectF part((visible.left() - shown.left()) / shown.width() * full.width(),
        (visible.top() - shown.top()) / shown.height() * full.height(), visible.width() / shown.width() * full.width(),
        visible.height() / shown.height() * full.height());
    part.adjust(-part.width() * DetailMargin, -part.height() * DetailMargin, part.width() * DetailMargin,
        part.height() * DetailMargin);
    // Rounded outwards and cut to the picture's bounds. A part that is already held is not read
    // again.
    const QRect source = part.toAlignedRect().intersected(QRect(QPoint(0, 0), it->fullSize));
    if (source.isEmpty() || source == it->detailSource)
        return;
    // Never finer than the file itself: a part 2400 wide at scale 0.4 is read 960 wide.
    const qreal readScale = std::min(1.0, shownScale);
    const QSize readSize(std::max(1, static_cast<int>(std::ceil(source.width() * readScale))),
        std::max(1, static_cast<int>(std::ceil(source.height() * readScale))));
    // Turned pictures keep their preview: their file coordinates differ from
    // what is shown.
    QImageReader probe(it->path);
    // Without clipping in the format's own reader, every part would cost a decode of the whole
    // picture.
    if (rotates(probe) || !probe.supportsOption(QImageIOHandler::ClipRect))
        return;
    loadDetail(index, it->generation, source, readSize);
}

QCoro::Task<> ZoomableGallery::loadDetail(int index, quint64 generation, QRect source, QSize size)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString path = m_pages.value(index).path;
    QFuture<QImage> decoding = QtConcurrent::run(&decodePart, path, source, size);
    const QImage part = co_await decoding;
    if (!*alive)
        co_return;
    const auto it = m_pages.find(index);
    // Beyond the checks load makes, the part is dropped if the user has turned to another page. A
    // failed read leaves the earlier detail in place.
    if (it == m_pages.end() || it->generation != generation || part.isNull() || index != currentIndex())
        co_return;
    it->detail = part;
    it->detailSource = source;
    update();
}

// value() gives a default page for an index that is not held, so these four getters return
// something empty and, unlike operator[], add no entry to the map.
QSize ZoomableGallery::pictureSize(int index) const { return m_pages.value(index).fullSize; }

QSize ZoomableGallery::previewSize(int index) const { return m_pages.value(index).preview.size(); }

QRect ZoomableGallery::detailSource(int index) const { return m_pages.value(index).detailSource; }

QSize ZoomableGallery::detailSize(int index) const { return m_pages.value(index).detail.size(); }

ZoomableGallery::PageState ZoomableGallery::pageState(int index) const
{
    const auto it = m_pages.constFind(index);
    return it == m_pages.cend() ? PageState::Idle : it->state;
}

void ZoomableGallery::setFailedMark(QImage mark)
{
    m_failedMark = std::move(mark);
    update();
}

void ZoomableGallery::reloadPage(int index)
{
    // The answer of the read under way, should it still come, no longer matches.
    if (!m_pages.remove(index))
        return;
    // Makes a new entry with a new generation if the page is near the current one. A page further
    // away is read when the user comes close to it.
    ensurePages();
    placeLoadingView();
    update();
}

void ZoomableGallery::placeLoadingView()
{
    if (!m_loading)
        return;
    // Shown only while the current page is being read. It is in no layout, so its size and place
    // are set by hand, and it is raised above its siblings.
    const bool loading = pageState(currentIndex()) == PageState::Loading;
    m_loading->setVisible(loading);
    if (loading) {
        m_loading->adjustSize();
        const QSize s = m_loading->sizeHint().expandedTo(m_loading->minimumSizeHint());
        m_loading->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
        m_loading->raise();
    }
}

void ZoomableGallery::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int current = currentIndex();
    // Two pages at most are in view: at position 1.3, page 1 at offset -0.3 and page 2 at 0.7. At
    // a whole number the second would stand at offset 1, outside the view, and is skipped.
    const int first = static_cast<int>(std::floor(m_position));
    for (int index = first; index <= first + 1; ++index) {
        if (index < 0 || index >= m_count || std::abs(index - m_position) >= 1.0)
            continue;
        const auto it = m_pages.constFind(index);
        if (it == m_pages.cend())
            continue;
        const qreal offset = index - m_position;
        if (it->state == PageState::Failed) {
            const QPointF centre(width() / 2.0 + offset * width(), height() / 2.0);
            if (!m_failedMark.isNull()) {
                // The same mark a tile shows for it: the picture could not be had.
                const qreal side
                    = std::min<qreal>(m_failedMark.deviceIndependentSize().width(), std::min(width(), height()) / 4.0);
                p.drawImage(QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), m_failedMark);
                continue;
            }
            // A picture that could not be had: a plain frame where it would stand.
            const QRectF frame(centre - QPointF(24, 18), QSizeF(48, 36));
            p.setPen(QPen(palette().color(QPalette::Mid), 2));
            p.drawRoundedRect(frame, 4, 4);
            continue;
        }
        if (it->preview.isNull())
            continue;
        const QRectF target = pictureRectOf(*it, offset, index == current);
        p.drawImage(target, it->preview);
        // Lies over the preview, which goes on filling the area outside the part. The place is
        // worked out as shares of the full picture, so the detail stays aligned while zoom and pan
        // change.
        if (index == current && !it->detail.isNull() && !it->detailSource.isEmpty()) {
            const QSizeF full(it->fullSize);
            const QRectF part(target.left() + it->detailSource.left() / full.width() * target.width(),
                target.top() + it->detailSource.top() / full.height() * target.height(),
                it->detailSource.width() / full.width() * target.width(),
                it->detailSource.height() / full.height() * target.height());
            p.drawImage(part, it->detail);
        }
    }
}

void ZoomableGallery::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The zoom is kept, so the pan has to be brought within the limits of the new size.
    clampPan();
    placeLoadingView();
    scheduleDetail();
}

void ZoomableGallery::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragged = false;
    m_longPressed = false;
    // The first point and m_pressPosition stay fixed for the whole gesture, as paging is measured
    // from them. m_lastPos follows the pointer to give the steps of a pan.
    m_pressPos = event->position();
    m_lastPos = m_pressPos;
    m_pressPosition = m_position;
    m_longPress->start();
    event->accept();
}

void ZoomableGallery::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    // Smaller movements are ignored, so an unsteady press is still a tap. Once set, m_dragged
    // lasts until the next press, even if the pointer returns to where it began.
    if (!m_dragged && (pos - m_pressPos).manhattanLength() >= DragStart) {
        m_dragged = true;
        m_longPress->stop();
        m_animation->stop();
    }
    if (m_dragged) {
        if (m_zoom > 1.0) {
            m_pan += pos - m_lastPos;
            clampPan();
            scheduleDetail();
            update();
        } else if (width() > 0) {
            // From page 1 in a view 800 wide, moving 200 pixels to the left gives 1 + 0.25 = 1.25.
            setPosition(m_pressPosition - (pos.x() - m_pressPos.x()) / width());
        }
    }
    m_lastPos = pos;
}

void ZoomableGallery::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_longPress->stop();
    if (!m_dragged) {
        if (!m_longPressed)
            emit tapped(event->position().toPoint());
        return;
    }
    // Panning a zoomed picture does not move m_position, so its release turns no page.
    if (m_zoom > 1.0)
        return;
    // A swipe past a fifth of the width turns the page; a shorter one settles back.
    const qreal moved = m_position - m_pressPosition;
    // Rounded, because the press may have caught an animation between two pages.
    const int from = static_cast<int>(std::lround(m_pressPosition));
    int target = from;
    // From page 2, a release at 2.25 goes on to page 3 and one at 2.15 returns to page 2.
    if (moved > SwipeThreshold)
        target = from + 1;
    else if (moved < -SwipeThreshold)
        target = from - 1;
    target = std::clamp(target, 0, std::max(0, m_count - 1));
    animateToPage(target, SettleMs, QEasingCurve::OutCubic);
}

void ZoomableGallery::wheelEvent(QWheelEvent* event)
{
    // With a power, steps multiply: eight events of 15 zoom as far as one of 120, and a notch back
    // undoes a notch forward unless a zoom limit was met. An event without vertical movement is
    // left to the parent.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // One notch (120) zooms by about a fifth.
    zoomAbout(event->position(), std::pow(1.0015, delta));
    event->accept();
}

void ZoomableGallery::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        // On the first page this asks for -1, which animateToPage refuses, so nothing moves.
        animateToPage(currentIndex() - 1);
        break;
    case Qt::Key_Right:
        animateToPage(currentIndex() + 1);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // 1.25 and the 0.8 below multiply to 1, so Minus takes back one Plus.
        zoomAbout(QPointF(width() / 2.0, height() / 2.0), 1.25);
        break;
    case Qt::Key_Minus:
        zoomAbout(QPointF(width() / 2.0, height() / 2.0), 0.8);
        break;
    case Qt::Key_0:
        resetZoom();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before the accept below, so a key not used here can still reach the parent.
        return;
    }
    event->accept();
}

void ZoomableGallery::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

} // namespace kolvane::views
