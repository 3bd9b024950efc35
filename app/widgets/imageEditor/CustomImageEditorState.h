#pragma once

#include "app_export.h"
#include "platform/views/PanZoomTransform.h"
#include "widgets/imageEditor/CanvasLauncher.h"
#include "widgets/imageEditor/CapturedScene.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>

class EditorPanelController;
class FloatTextModel;
class TextEditorPage;
class QWidget;
class Signature;
class SignatureController;

// The picture editor's state: the picture and its area, the drawing layers,
// the quarter turns and the save. It knows the editor view only as the
// window it measures and lays its dialogs over.
//
// Geometry: the picture area is the view's width W wide and the picture's
// height scaled to W high. Marks live in the captured area's coordinates,
// which are W × H unturned and H × W after an odd number of quarter turns;
// the view turns that area clockwise to fill W × H. A turn re-fits the
// picture into the reshaped area, and pan and zoom move it: the marks move
// with it, so that they stay on the spot of the picture they were made on.
class APP_EXPORT CustomImageEditorState : public QObject {
    Q_OBJECT
public:
    // A drawing layer: frozen layers keep their former controller, the live
    // one has a board over the current controller.
    struct BrushLayer {
        SignatureController* controller = nullptr;
        Signature* board = nullptr;
    };

    CustomImageEditorState(QWidget* view, QString file, QString savePath, CanvasLauncher launcher,
        std::function<void(const QString&)> onSave, QObject* parent = nullptr);
    ~CustomImageEditorState() override;

    EditorPanelController& panelController() const { return *m_panelController; }
    QString file() const { return m_file; }
    QString savePath() const { return m_savePath; }

    // Window metrics (the insets are 0 on the desktop).
    QSizeF windowSize() const;
    qreal screenWidth() const { return windowSize().width(); }
    qreal screenHeight() const { return windowSize().height(); }
    qreal windowStatusBarHeight() const { return 0; }
    qreal windowBottomBarHeight() const { return 0; }
    qreal bottomBarHeight() const { return 105 + windowBottomBarHeight(); }

    // Drawing layers.
    QColor painterColor() const { return m_painterColor; }
    SignatureController* painterController() const { return m_painterController; }
    const QList<BrushLayer>& brushLayers() const { return m_brushLayers; }
    Signature* liveBoard() const;
    void initPainter();
    void changePainterColor(QColor color);
    void undo();

    // Turns and the picture area.
    int quarterTurns() const { return m_quarterTurns; }
    void rotateCanvasPlate();
    void resetCanvasPlate();
    std::optional<qreal> imageDisplayHeight() const { return m_imageDisplayHeight; }
    // The picture area in the view: W × H (H is 0 until the picture is decoded).
    QSizeF areaSize() const;
    // The captured area: the picture area, its sides swapped for odd turns.
    QSizeF capturedSize() const;
    // Captured-area coordinates to view coordinates.
    QTransform turnTransform() const;
    const PanZoomTransform& panZoom() const { return m_panZoom; }
    // Pan and zoom in captured coordinates; the marks follow the picture.
    void panBy(QPointF delta);
    void wheelZoom(QPointF at, int angleDelta);
    // The view's size may have changed: re-fits the picture and the marks.
    void fitViewport();
    // The picture's own pixels to captured coordinates, as laid out now.
    QTransform pictureTransform() const;
    const QImage& picture() const { return m_picture; }
    QRectF pictureRect() const;
    CapturedScene scene() const;

    // Decodes the file off the event loop and fixes the area's height.
    QCoro::Task<> computeImageDisplayHeight(QString file, qreal width);

    // Captions, in placing order (later ones above).
    const QList<FloatTextModel*>& textModels() const { return m_textModels; }
    // Opens the caption page over the editor; its "完成" places a caption.
    void toTextEditorPage();
    TextEditorPage* textEditorPage() const;
    // Takes ownership.
    void addText(FloatTextModel* caption);
    void deleteTextWidget(FloatTextModel* caption);
    void refreshTextCanvas();
    // The topmost caption whose box holds the point (captured coordinates).
    FloatTextModel* captionAt(QPointF position) const;
    // Gives captions laid out for the first time their size.
    void settleCaptionSizes();

    bool isSaving() const { return m_isSaving; }
    // A stroke (frozen or live) or a caption has been made and not saved.
    bool hasMarks() const;
    QCoro::Task<> saveImage();

Q_SIGNALS:
    // The layer stack changed as a whole (colour change, tool, undo of the
    // live board is announced by its controller).
    void layersChanged();
    void liveControllerChanged();
    void geometryChanged();
    void sceneChanged();
    void textCanvasChanged();
    // The picture could not be opened; the editor cannot go on.
    void openFailed(const QString& reason);

private:
    void finishProgress();
    // Carries the marks from the layout they were last placed in to the current one.
    void followPicture();

    QPointer<QWidget> m_view;
    QString m_file;
    QString m_savePath;
    CanvasLauncher m_launcher;
    std::function<void(const QString&)> m_onSave;
    EditorPanelController* m_panelController;

    QColor m_painterColor;
    SignatureController* m_painterController = nullptr;
    QList<BrushLayer> m_brushLayers;
    int m_nextPointerId = 0;

    int m_quarterTurns = 0;
    std::optional<qreal> m_imageDisplayHeight;
    QImage m_picture;
    QSizeF m_naturalSize;
    PanZoomTransform m_panZoom;
    // The layout the marks' coordinates belong to.
    QTransform m_marksLayout;

    QList<FloatTextModel*> m_textModels;
    QPointer<TextEditorPage> m_textPage;

    bool m_isSaving = false;
    QPointer<QWidget> m_progress;
};
