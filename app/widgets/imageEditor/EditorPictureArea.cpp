/*
 * Paints the picture, the drawing layers and the captions under one turn transform, and turns
 * mouse and wheel input into caption drags, brush strokes, pans and zooms. Changes of geometry,
 * layers or scene mark two images stale; paintEvent rebuilds what is stale, then draws the cache,
 * the live layer and the captions in that order. New stroke points take a shorter path:
 * onPointAdded draws them straight into the live layer and repaints a small rectangle. The mouse
 * handlers check for a caption drag first, then the brush, then a pan.
 */
#include "widgets/imageEditor/EditorPictureArea.h"

#include "widgets/imageEditor/CustomImageEditorState.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/Signature.h"
#include "widgets/imageEditor/SignatureController.h"
#include "widgets/imageEditor/SignaturePainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <cstring>

EditorPictureArea::EditorPictureArea(CustomImageEditorState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("pictureArea"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(state, &CustomImageEditorState::geometryChanged, this, &EditorPictureArea::relayout);
    connect(state, &CustomImageEditorState::layersChanged, this, &EditorPictureArea::invalidateCache);
    connect(state, &CustomImageEditorState::sceneChanged, this, &EditorPictureArea::invalidateCache);
    // Captions are in neither image, so a change to them needs a repaint but no rebuild.
    connect(state, &CustomImageEditorState::textCanvasChanged, this, qOverload<>(&QWidget::update));
    connect(state, &CustomImageEditorState::liveControllerChanged, this, &EditorPictureArea::watchLiveController);
    watchLiveController();
    relayout();
}

// Undoes the turn transform used for painting, so a position under the pointer maps to the spot
// drawn there. All mouse and wheel handlers go through it before they touch captions, the board or
// the pan.
QPointF EditorPictureArea::toCaptured(QPointF viewPosition) const
{
    return m_state->turnTransform().inverted().map(viewPosition);
}

QPointF EditorPictureArea::fromCaptured(QPointF capturedPosition) const
{
    return m_state->turnTransform().map(capturedPosition);
}

void EditorPictureArea::relayout()
{
    const QSizeF area = m_state->areaSize();
    m_state->fitViewport();
    // What lies below the window's edge is cut from view, not fitted.
    setGeometry(0, 0, qCeil(area.width()), qCeil(area.height()));
    invalidateCache();
}

// Only marks both images stale; the rebuild waits for paintEvent, so several changes before one
// repaint cost a single rebuild.
void EditorPictureArea::invalidateCache()
{
    m_cacheValid = false;
    // The live layer is turned, panned and sized as the cache is.
    m_liveValid = false;
    update();
}

void EditorPictureArea::invalidateLive()
{
    m_liveValid = false;
    update();
}

// Opens the painter on the live layer with the turn and clip that paintEvent uses for captions, so
// whole and partial paints land on the same pixels. The painter passed in must not be active yet,
// and m_live must already have its size and ratio. It is returned so that the call can stand as an
// argument.
QPainter& EditorPictureArea::beginLive(QPainter& painter)
{
    painter.begin(&m_live);
    painter.setTransform(m_state->turnTransform());
    painter.setClipRect(QRectF(QPointF(0, 0), m_state->capturedSize()));
    return painter;
}

// Gives the device pixels of m_live that a captured rectangle touches, rounded outwards and cut to
// the image. At ratio 1.5 a view rectangle at (10, 10) of 7 × 7 becomes (15, 15) of 10.5 × 10.5,
// hence 11 × 11 pixels. The cut keeps the row copies in addToLive inside the image.
QRect EditorPictureArea::liveRect(const QRectF& captured) const
{
    const qreal ratio = m_live.devicePixelRatio();
    const QRectF view = m_state->turnTransform().mapRect(captured);
    return QRectF(view.topLeft() * ratio, view.size() * ratio).toAlignedRect().intersected(m_live.rect());
}

void EditorPictureArea::buildLive(qreal ratio)
{
    // Rounded up so the image covers the whole widget: 801 units at ratio 1.25 give 1001.25, so
    // 1002 pixels. An image of the right size is kept and just cleared.
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (m_live.size() != pixels)
        m_live = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_live.setDevicePixelRatio(ratio);
    m_live.fill(Qt::transparent);
    if (SignatureController* live = m_state->painterController()) {
        QPainter painter;
        SignaturePainter::paint(beginLive(painter), *live);
    }
    // Whatever lay under a short stroke's dot is now painted afresh.
    m_underDot = QImage();
    m_liveValid = true;
    ++m_liveBuilds;
}

void EditorPictureArea::buildCache(qreal ratio)
{
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (m_cache.size() != pixels)
        m_cache = QImage(pixels, QImage::Format_RGB32);
    m_cache.setDevicePixelRatio(ratio);
    m_cache.fill(Qt::white);
    QPainter painter(&m_cache);
    painter.setTransform(m_state->turnTransform());
    const CapturedScene scene = [this] {
        // Works on a copy of the scene, so taking out the last layer and the captions leaves the
        // state's own scene as it was.
        CapturedScene lower = m_state->scene();
        // The live board and the captions are painted on top of the cache,
        // not into it: a dragged or deleted caption leaves no copy behind.
        if (!lower.layers.isEmpty())
            lower.layers.removeLast();
        lower.captions.clear();
        return lower;
    }();
    scene.paint(painter);
    painter.end();
    m_cacheValid = true;
    ++m_cacheBuilds;
}

void EditorPictureArea::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // A ratio change, as when the window moves to another screen, makes the images stale without
    // any signal, so it is checked here.
    if (!m_cacheValid || !qFuzzyCompare(m_cache.devicePixelRatio(), ratio))
        buildCache(ratio);
    if (!m_liveValid || !qFuzzyCompare(m_live.devicePixelRatio(), ratio))
        buildLive(ratio);
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPointF(0, 0), m_cache);
    painter.drawImage(QPointF(0, 0), m_live);
    painter.setTransform(m_state->turnTransform());
    // Intersecting keeps the event's region in force; replacing the clip would let captions paint
    // over pixels outside the damaged part.
    painter.setClipRect(QRectF(QPointF(0, 0), m_state->capturedSize()), Qt::IntersectClip);
    // Captions above every drawing layer.
    m_state->settleCaptionSizes();
    for (const FloatTextModel* caption : m_state->textModels())
        FloatTextModel::paint(
            painter, caption->text, caption->font(), caption->style.color, caption->box(), caption->isSelected);
}

bool EditorPictureArea::brushMarked() const
{
    return m_state->panelController().isCurrentOperateType(OperateType::brush);
}

void EditorPictureArea::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF position = toCaptured(event->position());
    // Captions lie above the board: they take drags whatever the tool.
    if (!m_dragCaption && !m_state->liveBoard()->activePointer() && !m_panFrom) {
        if (FloatTextModel* caption = m_state->captionAt(position)) {
            m_dragCaption = caption;
            m_dragFrom = position;
            m_dragButton = event->button();
            m_state->panelController().moveText(caption);
            return;
        }
    }
    // A second button pressed during a caption drag starts neither a stroke nor a pan.
    if (m_dragCaption)
        return;
    if (brushMarked()) {
        if (Signature* board = m_state->liveBoard())
            board->press(position, event->button());
        return;
    }
    if (!m_panFrom) {
        m_panFrom = position;
        m_panButton = event->button();
    }
}

void EditorPictureArea::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF position = toCaptured(event->position());
    if (m_dragCaption) {
        // Moved in the caption layer's own coordinates, so the caption
        // follows the pointer also while the area is turned.
        m_dragCaption->isSelected = true;
        m_dragCaption->left += position.x() - m_dragFrom.x();
        m_dragCaption->top += position.y() - m_dragFrom.y();
        // The start moves along with the pointer, so each event adds only its own step: from (100,
        // 50) to (104, 53) the caption shifts by 4 and 3.
        m_dragFrom = position;
        m_state->refreshTextCanvas();
        m_state->panelController().hidePanel();
        return;
    }
    if (brushMarked()) {
        if (Signature* board = m_state->liveBoard())
            board->move(position);
        return;
    }
    if (m_panFrom) {
        m_state->panBy(position - *m_panFrom);
        m_panFrom = position;
        invalidateCache();
    }
}

void EditorPictureArea::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF position = toCaptured(event->position());
    if (m_dragCaption) {
        // Only the button that began the drag can end it.
        if (event->button() != m_dragButton)
            return;
        // The guarded pointer is needed because releaseText may delete the caption; it turns null
        // when the object is destroyed. The member is cleared first, so code reached from the
        // calls below finds no drag under way.
        QPointer<FloatTextModel> caption = m_dragCaption;
        m_dragCaption = nullptr;
        EditorPanelController& panel = m_state->panelController();
        panel.releaseText(caption, [this, caption] { m_state->deleteTextWidget(caption); });
        if (caption)
            caption->isSelected = false;
        m_state->refreshTextCanvas();
        panel.showPanel();
        return;
    }
    if (brushMarked()) {
        if (Signature* board = m_state->liveBoard())
            board->release(position, event->button());
    }
    // Runs also after the brush branch, so a pan begun before the tool changed still ends. With no
    // pan, m_panButton is NoButton and matches no release.
    if (event->button() == m_panButton) {
        m_panFrom.reset();
        m_panButton = Qt::NoButton;
    }
}

void EditorPictureArea::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // While the brush is marked the board lies above the picture and takes
    // the pointer; it does nothing with the wheel.
    if (brushMarked())
        return;
    m_state->wheelZoom(toCaptured(event->position()), event->angleDelta().y());
    invalidateCache();
}

void EditorPictureArea::watchLiveController()
{
    // Drops the old controller's connections, so its points can no longer reach the new live
    // layer. The collected samples go too, since they belong to the old board.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = m_state->painterController();
    m_strokeId = -1;
    m_strokeSamples.clear();
    if (!m_watched)
        return;
    connect(m_watched, &SignatureController::pointAdded, this, &EditorPictureArea::onPointAdded);
    connect(m_watched, &SignatureController::pointsReset, this, &EditorPictureArea::invalidateLive);
    invalidateLive();
}

void EditorPictureArea::onPointAdded(const Point& point)
{
    // Another pointer id begins a new stroke, and its samples are counted from one again;
    // addToLive relies on that count.
    if (point.pointerId != m_strokeId) {
        m_strokeId = point.pointerId;
        m_strokeSamples.clear();
    }
    m_strokeSamples.append(point.offset);
    // A stale layer is left alone: the next paintEvent builds it whole from the controller.
    if (m_liveValid && m_watched)
        addToLive();
    // Up to the fourth sample a stroke may turn from a dot into a line, so
    // the whole stroke is repainted; after that only the newest segment.
    QList<QPointF> changed = m_strokeSamples;
    if (changed.size() > 4)
        changed = changed.mid(changed.size() - 2);
    const QRectF damage = m_state->turnTransform().mapRect(SignaturePainter::damageOf(changed));
    update(damage.toAlignedRect());
}

// Adds the newest sample by its number in the stroke. The first saves the pixels under the dot and
// draws it, the second and third draw nothing, the fourth puts the saved pixels back and draws the
// line, and later ones extend it.
void EditorPictureArea::addToLive()
{
    const qsizetype count = m_strokeSamples.size();
    if (count == 4) {
        // The dot gives way to a line: what lay under it comes back first.
        const QRect under = liveRect(SignaturePainter::damageOf({ m_strokeSamples.first() }));
        // If the layer was rebuilt since the dot or the dot's place changed, the saved pixels are
        // of no use, so the whole layer is painted again.
        if (m_underDot.isNull() || under != m_underDotRect) {
            invalidateLive();
            return;
        }
        // Copied row by row because the two images have different row lengths; the factor 4 is the
        // bytes per pixel of the live layer's format.
        for (int y = 0; y < under.height(); ++y)
            std::memcpy(
                m_live.scanLine(under.y() + y) + under.x() * 4, m_underDot.constScanLine(y), size_t(under.width()) * 4);
    }
    if (count == 1) {
        m_underDotRect = liveRect(SignaturePainter::damageOf({ m_strokeSamples.first() }));
        m_underDot = m_live.copy(m_underDotRect);
    }
    // The second and third samples leave the dot as it is.
    if (count == 2 || count == 3)
        return;
    QPainter painter;
    SignaturePainter::paintStrokeEnd(beginLive(painter), m_strokeSamples, m_watched->penColor());
}

// Ends the drag through doIdle instead of releaseText, so the caption is kept even when it lies
// over the delete card.
void EditorPictureArea::cancelDrag()
{
    if (!m_dragCaption)
        return;
    QPointer<FloatTextModel> caption = m_dragCaption;
    m_dragCaption = nullptr;
    m_state->panelController().doIdle();
    caption->isSelected = false;
    m_state->refreshTextCanvas();
    m_state->panelController().showPanel();
}
