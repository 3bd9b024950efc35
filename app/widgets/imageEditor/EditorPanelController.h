#pragma once

#include "app_export.h"
#include "widgets/imageEditor/MoveStuff.h"
#include "widgets/imageEditor/OperateType.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

// The editor's panel state: the marked swatch, the current tool, which bars
// and whether the delete card show, and the card's hot colour while a
// caption is dragged over it. Views follow its signals; it knows no widget.
class APP_EXPORT EditorPanelController : public QObject {
    Q_OBJECT
public:
    static inline const QList<QRgb> panelColors { 0xFFFA4D32, 0xFFFF7F1E, 0xFF2DA24A, 0xFF1F8BE5, 0xFF4E43DB,
        0xFFF2F2F2, 0xFF222222 };
    static constexpr QRgb trashCanIdle = 0x26FFFFFF;
    static constexpr QRgb trashCanHot = 0xFFF44336;
    static constexpr int panelDuration = 300;
    static inline const QSizeF trashCanSize { 153, 77 };
    static constexpr qreal trashCanLeft = 400;
    static constexpr qreal trashCanBottomGap = 80;

    // windowHeight gives the editor's current height (the card's place is
    // measured from the bottom edge); bottomInset is 0 on the desktop.
    explicit EditorPanelController(
        std::function<qreal()> windowHeight, qreal bottomInset = 0, QObject* parent = nullptr);

    QRgb colorSelected() const { return m_colorSelected; }
    OperateType operateType() const { return m_operateType; }
    bool topBarVisible() const { return m_topBarVisible; }
    bool bottomBarVisible() const { return m_bottomBarVisible; }
    bool trashCanVisible() const { return m_trashCanVisible; }
    QRgb trashCanColor() const { return m_trashCanColor; }
    MoveStuff movingStuff() const { return m_movingStuff; }
    QObject* movingText() const { return m_movingText; }
    std::optional<QPointF> lastPointer() const { return m_lastPointer; }
    // From the left edge and from the bottom edge of the editor.
    QPointF trashCanOffset() const { return { trashCanLeft, trashCanBottomGap + m_bottomInset }; }
    // The card where it lies when shown, in editor coordinates.
    QRectF trashCanRect() const;

    void switchOperateType(OperateType type);
    void cancelOperateType();
    OperateType currentOperateType() const { return m_operateType; }
    bool isCurrentOperateType(OperateType type) const { return m_operateType == type; }
    bool show2ndPanel() const { return m_operateType == OperateType::brush; }
    void selectColor(QColor color);
    void hidePanel();
    void showPanel();
    void switchTrashCan(bool visible);
    void switchTrashCanColor(bool hot);

    // Dragging a caption over the card. A caption is any object; its size is
    // read through captionSize (unset before its first layout).
    using CaptionSize = std::function<std::optional<QSizeF>(QObject* caption)>;
    void setCaptionSize(CaptionSize captionSize) { m_captionSize = std::move(captionSize); }
    void moveText(QObject* caption);
    void pointerMoving(QPointF position);
    // Whether the caption's box, centred on the pointer, overlaps the card
    // with some area (touching edges do not count). An unset size is 1 × 1.
    bool isThrowText(QPointF pointer, std::optional<QSizeF> captionSize) const;
    void releaseText(QObject* caption, const std::function<void()>& deleteAction);
    void doIdle();

Q_SIGNALS:
    void colorSelectedChanged();
    void operateTypeChanged();
    void panelsChanged();
    void trashCanColorChanged();

private:
    std::optional<QSizeF> sizeOf(QObject* caption) const;

    std::function<qreal()> m_windowHeight;
    qreal m_bottomInset;
    QRgb m_colorSelected = 0xFFFA4D32;
    OperateType m_operateType = OperateType::non;
    bool m_topBarVisible = true;
    bool m_bottomBarVisible = true;
    bool m_trashCanVisible = false;
    QRgb m_trashCanColor = trashCanIdle;
    MoveStuff m_movingStuff = MoveStuff::non;
    QObject* m_movingText = nullptr;
    std::optional<QPointF> m_lastPointer;
    CaptionSize m_captionSize;
};
