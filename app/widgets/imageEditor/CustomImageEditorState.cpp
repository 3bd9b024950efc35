/*
 * Holds the picture, its layout, the brush layers and the captions, and turns them into a saved
 * PNG. computeImageDisplayHeight decodes on a worker and sets the picture, its natural size and
 * the area height, on which the layout functions depend. A turn, pan, zoom or resize changes
 * m_quarterTurns or m_panZoom first and then calls followPicture, which carries strokes and
 * captions from the stored layout to the new one. saveImage gathers everything into a
 * CapturedScene that a worker renders and writes. Both coroutines can resume after the object is
 * gone, so they check a QPointer to it after each wait.
 */
#include "widgets/imageEditor/CustomImageEditorState.h"

#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/Signature.h"
#include "widgets/imageEditor/SignatureController.h"
#include "widgets/imageEditor/TextEditorPage.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDebug>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The natural size is in upright source pixels and may be larger than the image, which can be
// decoded reduced. The error is filled only when the image is null.
struct Decoded {
    QImage image;
    QSizeF natural;
    QString error;
};

// Reads the picture upright, deciding the format from its bytes. A picture
// far larger than the area can ever show (full width at the highest zoom) is
// decoded at a reduced size; its natural size is kept for the layout.
Decoded decodePicture(const QString& file, qreal shownWidthInPixels)
{
    Decoded result;
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (raw.isValid() && shownWidthInPixels > 0) {
        // The flag is part of each transformation that swaps the sides, the 270 degree one
        // included, so a raw 6000 × 8000 picture with it counts as 8000 wide.
        const bool swapped = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const qreal uprightWidth = swapped ? raw.height() : raw.width();
        if (uprightWidth > shownWidthInPixels) {
            const qreal factor = shownWidthInPixels / uprightWidth;
            // The scaled size applies before the automatic rotation, so it is given in raw
            // orientation. With 4000 pixels shown, an 8000 × 6000 picture gets factor 0.5 and is
            // read as 4000 × 3000; qMax keeps a very flat picture at least one pixel high.
            reader.setScaledSize(QSize(qMax(1, qRound(raw.width() * factor)), qMax(1, qRound(raw.height() * factor))));
        }
        result.natural = swapped ? QSizeF(raw.height(), raw.width()) : QSizeF(raw);
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    // Some formats cannot tell their size before decoding. The picture was then read unscaled and
    // already upright, so its own size is the natural one.
    if (result.natural.isEmpty())
        result.natural = result.image.size();
    return result;
}

// PNG whatever the path's extension says; the old contents stay in place
// until the new ones are complete.
QString writePng(const QImage& image, const QString& path)
{
    if (image.isNull())
        return QStringLiteral("the capture is empty");
    // Encoding goes to memory first, so a picture that cannot be encoded never touches the target
    // file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return writer.errorString();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write must cancel: only commit() puts the new file in place of the old one.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

// Plain functions start the workers: g++ 12 destroys the captures of a
// lambda made inside a coroutine's co_await expression twice.
QFuture<Decoded> decodeLater(const QString& file, qreal shownWidthInPixels)
{
    return QtConcurrent::run(decodePicture, file, shownWidthInPixels);
}

QFuture<QString> writeLater(const CapturedScene& scene, qreal ratio, const QString& path)
{
    // The lambda owns copies of its arguments, since it runs on a worker after this function has
    // returned. Both rendering and encoding happen there, off the event loop.
    return QtConcurrent::run([scene, ratio, path] { return writePng(scene.render(ratio), path); });
}
} // namespace

// The pen colour is read from m_launcher, so that member must stay declared before m_painterColor.
// The panel controller gets a function for the height rather than a number, because the view may
// be resized later.
CustomImageEditorState::CustomImageEditorState(QWidget* view, QString file, QString savePath, CanvasLauncher launcher,
    std::function<void(const QString&)> onSave, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_file(std::move(file))
    , m_savePath(std::move(savePath))
    , m_launcher(launcher)
    , m_onSave(std::move(onSave))
    , m_panelController(new EditorPanelController([this] { return screenHeight(); }, windowBottomBarHeight(), this))
    , m_painterColor(m_launcher.penColor)
{
    // The controller must exist before the first board is built over it. From here on the last
    // entry of m_brushLayers is the live layer, which liveBoard() relies on.
    initPainter();
    m_brushLayers.append(BrushLayer { m_painterController,
        new Signature(
            m_painterController, [this] { return ++m_nextPointerId; }, this) });
    // A caption that has not been laid out yet has no size, and the panel controller is told so by
    // nullopt; other kinds of object give the same answer.
    m_panelController->setCaptionSize([](QObject* caption) -> std::optional<QSizeF> {
        auto* text = qobject_cast<FloatTextModel*>(caption);
        return text ? text->size : std::nullopt;
    });
    connect(m_panelController, &EditorPanelController::operateTypeChanged, this, [this] {
        // The board takes input only while the brush is marked; a stroke
        // under way ends where it was.
        if (!m_panelController->isCurrentOperateType(OperateType::brush)) {
            if (Signature* board = liveBoard())
                board->cancel();
        }
        Q_EMIT layersChanged();
    });
}

CustomImageEditorState::~CustomImageEditorState()
{
    // Closing the editor closes its progress dialog with it.
    finishProgress();
}

QSizeF CustomImageEditorState::windowSize() const { return m_view ? QSizeF(m_view->size()) : QSizeF(); }

Signature* CustomImageEditorState::liveBoard() const
{
    return m_brushLayers.isEmpty() ? nullptr : m_brushLayers.last().board;
}

void CustomImageEditorState::initPainter()
{
    m_painterController = new SignatureController(m_painterColor, this);
    Q_EMIT liveControllerChanged();
}

// Ends the stroke under way, freezes the current controller as a layer without a board, and puts a
// new controller and board on top. The old live entry shares its controller with the frozen one,
// so only its board is deleted. After red then blue the list is red frozen, blue live.
void CustomImageEditorState::changePainterColor(QColor color)
{
    if (Signature* board = liveBoard())
        board->cancel();
    m_painterColor = color;
    m_panelController->selectColor(color);
    // The former strokes freeze below every layer already frozen.
    m_brushLayers.prepend(BrushLayer { m_painterController, nullptr });
    initPainter();
    if (m_brushLayers.size() > 1) {
        BrushLayer former = m_brushLayers.takeLast();
        delete former.board;
    }
    m_brushLayers.append(BrushLayer { m_painterController,
        new Signature(
            m_painterController, [this] { return ++m_nextPointerId; }, this) });
    Q_EMIT layersChanged();
}

// Frozen layers count too, so undoing each stroke in the current colour still leaves marks if an
// earlier colour was used.
bool CustomImageEditorState::hasMarks() const
{
    if (!m_textModels.isEmpty())
        return true;
    for (const BrushLayer& layer : m_brushLayers) {
        if (layer.controller && !layer.controller->points().isEmpty())
            return true;
    }
    return m_painterController && !m_painterController->points().isEmpty();
}

// Reaches only the current controller: strokes made before the last colour change sit in frozen
// layers and stay.
void CustomImageEditorState::undo()
{
    if (m_painterController)
        m_painterController->undo();
}

void CustomImageEditorState::rotateCanvasPlate()
{
    // The turn is counted before the viewport is set, because capturedSize() depends on it, and
    // the marks follow once both are new. The count keeps growing; readers take it modulo 2 or 4.
    ++m_quarterTurns;
    m_panZoom.setViewport(capturedSize());
    followPicture();
    Q_EMIT geometryChanged();
}

void CustomImageEditorState::resetCanvasPlate()
{
    m_quarterTurns = 0;
    m_panZoom.setViewport(capturedSize());
    followPicture();
    Q_EMIT geometryChanged();
}

void CustomImageEditorState::panBy(QPointF delta)
{
    m_panZoom.panBy(delta);
    followPicture();
}

void CustomImageEditorState::wheelZoom(QPointF at, int angleDelta)
{
    m_panZoom.wheel(at, angleDelta);
    followPicture();
}

void CustomImageEditorState::fitViewport()
{
    m_panZoom.setViewport(capturedSize());
    followPicture();
}

QTransform CustomImageEditorState::pictureTransform() const
{
    const QRectF shown = pictureRect();
    if (m_naturalSize.isEmpty() || shown.isEmpty())
        return {};
    // QTransform products apply from left to right: natural pixels are scaled to the fitted
    // rectangle, shifted to its corner, then panned and zoomed. Natural size is used, not that of
    // the decoded image, so a reduced decode changes nothing here.
    return QTransform::fromScale(shown.width() / m_naturalSize.width(), shown.height() / m_naturalSize.height())
        * QTransform::fromTranslate(shown.x(), shown.y()) * m_panZoom.transform();
}

void CustomImageEditorState::followPicture()
{
    const QTransform now = pictureTransform();
    // With an unchanged layout there is nothing to move, and without an inverse on both sides no
    // mapping exists. The new layout is then only recorded and the marks keep their coordinates.
    if (now == m_marksLayout || !m_marksLayout.isInvertible() || !now.isInvertible()) {
        m_marksLayout = now;
        return;
    }
    // Goes back from the old captured coordinates to picture pixels and out again through the new
    // layout. If a picture point moves from (100, 50) to (120, 50), a mark on it moves by the same
    // 20.
    const QTransform move = m_marksLayout.inverted() * now;
    m_marksLayout = now;
    QList<SignatureController*> moved;
    for (const BrushLayer& layer : m_brushLayers) {
        // A controller found in two layers must be remapped once, or its strokes would move twice
        // as far.
        if (layer.controller && !moved.contains(layer.controller)) {
            layer.controller->remap(move);
            moved.append(layer.controller);
        }
    }
    for (FloatTextModel* caption : m_textModels) {
        // Only the corner is carried along; the caption's size and font do not change with the
        // zoom.
        const QPointF corner = move.map(QPointF(caption->left, caption->top));
        caption->left = corner.x();
        caption->top = corner.y();
    }
    Q_EMIT layersChanged();
    refreshTextCanvas();
}

QSizeF CustomImageEditorState::areaSize() const { return QSizeF(screenWidth(), m_imageDisplayHeight.value_or(0)); }

QSizeF CustomImageEditorState::capturedSize() const
{
    const QSizeF area = areaSize();
    return m_quarterTurns % 2 == 0 ? area : area.transposed();
}

QTransform CustomImageEditorState::turnTransform() const
{
    const QSizeF area = areaSize();
    const QSizeF captured = capturedSize();
    // Each call acts before the earlier ones on a point: the captured centre goes to the origin,
    // is turned, then lands on the area's centre. With an area of 400 × 300 and one turn, captured
    // (0, 0) becomes (-150, -200), then (200, -150), then (400, 0), the top right corner.
    QTransform transform;
    transform.translate(area.width() / 2, area.height() / 2);
    transform.rotate(90.0 * (m_quarterTurns % 4));
    transform.translate(-captured.width() / 2, -captured.height() / 2);
    return transform;
}

QRectF CustomImageEditorState::pictureRect() const { return CapturedScene::fitPicture(m_naturalSize, capturedSize()); }

CapturedScene CustomImageEditorState::scene() const
{
    CapturedScene scene;
    scene.size = capturedSize();
    scene.picture = m_picture;
    scene.pictureRect = pictureRect();
    scene.panZoom = m_panZoom.transform();
    for (const BrushLayer& layer : m_brushLayers) {
        if (layer.controller)
            scene.layers.append(CapturedScene::Layer { layer.controller->points(), layer.controller->penColor() });
    }
    for (const FloatTextModel* caption : m_textModels) {
        scene.captions.append(CapturedScene::Caption {
            caption->text, caption->font(), caption->style.color, caption->box(), caption->isSelected });
    }
    return scene;
}

void CustomImageEditorState::toTextEditorPage()
{
    // One page at a time: m_textPage is a QPointer and becomes null when the page is destroyed,
    // which allows the next one.
    if (!m_view || m_textPage)
        return;
    m_panelController->hidePanel();
    auto* page = new TextEditorPage(m_view);
    m_textPage = page;
    // The picture behind the page once more when the bars are away.
    QTimer::singleShot(EditorPanelController::panelDuration, page, [page] { page->refreshBackdrop(); });
    connect(page, &TextEditorPage::closed, this, [this](FloatTextModel* result) {
        m_panelController->showPanel();
        if (!result)
            return;
        // The page gives the corner where the words were typed on screen.
        // With the area turned the caption shows turned too: its box is
        // placed so that, as seen, it still begins at that corner.
        const QTransform turn = turnTransform();
        const QTransform back = turn.inverted();
        const QPointF typed(result->left, result->top);
        // Turned boxes extend from another corner, so the box is tried at the typed point and the
        // miss is added back. In a 400 × 300 area after one turn, a 100 × 20 caption typed at (50,
        // 40) is first seen at (30, 40); mapping (70, 40) back instead gives captured (40, 330),
        // which is seen at (50, 40).
        const QRectF seen = turn.mapRect(QRectF(back.map(typed), result->layoutSize()));
        const QPointF corner = back.map(typed + (typed - seen.topLeft()));
        result->left = corner.x();
        result->top = corner.y();
        addText(result);
    });
}

TextEditorPage* CustomImageEditorState::textEditorPage() const { return m_textPage; }

void CustomImageEditorState::addText(FloatTextModel* caption)
{
    if (!caption)
        return;
    caption->setParent(this);
    m_textModels.append(caption);
    refreshTextCanvas();
}

void CustomImageEditorState::deleteTextWidget(FloatTextModel* caption)
{
    if (!m_textModels.removeOne(caption))
        return;
    // The caption leaves the list at once but lives until the event loop runs again, so a caller
    // still using it in its handler can finish.
    caption->deleteLater();
    refreshTextCanvas();
}

void CustomImageEditorState::refreshTextCanvas() { Q_EMIT textCanvasChanged(); }

FloatTextModel* CustomImageEditorState::captionAt(QPointF position) const
{
    // Later captions are drawn above earlier ones, so the search runs from the end.
    for (auto it = m_textModels.crbegin(); it != m_textModels.crend(); ++it) {
        if ((*it)->box().contains(position))
            return *it;
    }
    return nullptr;
}

void CustomImageEditorState::settleCaptionSizes()
{
    for (FloatTextModel* caption : m_textModels)
        caption->settleSize();
}

QCoro::Task<> CustomImageEditorState::computeImageDisplayHeight(QString file, qreal width)
{
    // The parameters are taken by value because the coroutine outlives the caller's arguments; the
    // object itself may not, hence the guard.
    QPointer<CustomImageEditorState> self(this);
    const qreal ratio = m_view ? m_view->devicePixelRatioF() : 1.0;
    const qreal shownWidth = width * ratio * PanZoomTransform::maxScale;
    QFuture<Decoded> decoding = decodeLater(file, shownWidth);
    const Decoded decoded = co_await decoding;
    if (!self)
        co_return;
    if (decoded.image.isNull() || decoded.natural.isEmpty() || width <= 0) {
        const QString reason = decoded.error.isEmpty() ? QStringLiteral("the picture is empty") : decoded.error;
        Q_EMIT openFailed(reason);
        co_return;
    }
    m_picture = decoded.image;
    m_naturalSize = decoded.natural;
    // A 4000 × 3000 picture at width 800 gives a height of 600. It has to be set before the
    // viewport, as capturedSize() reads it.
    m_imageDisplayHeight = decoded.natural.height() * (width / decoded.natural.width());
    m_panZoom.setViewport(capturedSize());
    // A new picture has no former layout to carry marks from, so the layout is recorded directly
    // instead of through followPicture().
    m_marksLayout = pictureTransform();
    Q_EMIT geometryChanged();
}

QCoro::Task<> CustomImageEditorState::saveImage()
{
    if (m_isSaving)
        co_return;
    // Set before the first wait, so a second call while the question is still open returns at
    // once. Each later exit with the object alive must clear it, or saving would stay blocked.
    m_isSaving = true;
    QPointer<CustomImageEditorState> self(this);
    const std::optional<bool> confirmed
        = co_await DialogManager::showConfirmDialog(m_view, QStringLiteral("确定已完成修改建议？"));
    if (!self)
        co_return;
    // A dialog closed without an answer gives nullopt, which counts as a refusal.
    if (confirmed != true || !m_view) {
        m_isSaving = false;
        co_return;
    }

    auto* text = new QLabel(QStringLiteral("图片处理中..."));
    text->setProperty("kind", QStringLiteral("card"));
    text->setAttribute(Qt::WA_StyledBackground);
    text->setContentsMargins(24, 16, 24, 16);
    m_progress = text;
    // Only the end of the writing closes it, hence not awaited here.
    QCoro::connect(
        DialogManager::open(m_view, text, DialogManager::Closing::ByContentOnly), this, [](std::optional<int>) {});
    const qreal ratio = m_view->devicePixelRatioF();
    const QString path = m_savePath;
    // The scene is taken after the confirmation, on this thread, so the worker does not read the
    // live controllers or captions.
    QFuture<QString> writing = writeLater(scene(), ratio, path);
    const QString error = co_await writing;
    if (!self)
        co_return;
    finishProgress();
    if (!error.isEmpty()) {
        // The editor stays with every mark, so the user can try again.
        qWarning().noquote() << "保存编辑图片失败:" << error;
        showErrorToast(m_view, QStringLiteral("图片保存失败，请重试"));
        m_isSaving = false;
        co_return;
    }
    // Cleared before the callback, which may start closing the editor; no member is used after it.
    m_isSaving = false;
    if (m_onSave)
        m_onSave(path);
}

void CustomImageEditorState::finishProgress()
{
    if (m_progress)
        DialogManager::dismiss(m_progress);
    // Forgetting the dialog makes a second call do nothing, as when the destructor runs after a
    // finished save.
    m_progress = nullptr;
}
