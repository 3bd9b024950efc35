#pragma once

#include "app_export.h"
#include "widgets/imageEditor/CanvasLauncher.h"
#include "widgets/imageEditor/OperateType.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class CircleColorWidget;
class CustomImageEditorState;
class EditorDeleteCard;
class EditorPaintedButton;
class EditorPictureArea;
class EditorToolButton;
class ImageEditorDelegate;
class QPropertyAnimation;

// The picture editor: a white layer over the whole window with the picture
// area at its top-left, a transparent top bar (back, and "重置" while
// "旋转" is marked), the bottom bar with the swatches, the tools and "完成",
// and the delete card. No click or key beside its controls closes it; only
// the back arrow and a completed save do, through whoever opened it. The
// back arrow asks first when there are marks, as leaving any editor does.
class APP_EXPORT CustomImageEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int topBarHeight = 44;

    // The look of the editor's controls, made at first use, never replaced.
    static ImageEditorDelegate& uiDelegate();

    CustomImageEditor(QString file, QString savePath, CanvasLauncher launcher,
        std::function<void(const QString&)> onSave, QWidget* host);
    ~CustomImageEditor() override;

    CustomImageEditorState& state() const { return *m_state; }
    EditorPictureArea* pictureArea() const { return m_area; }
    EditorToolButton* toolButton(OperateType tool) const;
    QList<CircleColorWidget*> swatches() const { return m_swatches; }
    QWidget* topBar() const { return m_topBar; }
    QWidget* bottomBar() const { return m_bottomBar; }
    EditorDeleteCard* deleteCard() const { return m_deleteCard; }

    // Starts the picture's decoding once the editor has been shown.
    void start();
    // Taps of the tools: a second tap on the current tool only unmarks it.
    void tapTool(OperateType tool);
    // Strokes or captions that leaving would drop.
    bool hasUnsavedMarks() const;
    // The back arrow: leaves at once without marks, else only on "确认".
    QCoro::Task<> leaveByBack();

Q_SIGNALS:
    void backRequested();
    void openFailed(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTopBar();
    void buildBottomBar();
    void followTool();
    void placePanels(bool animate);
    void slide(QWidget* widget, QPropertyAnimation*& animation, QPoint target, bool animate);

    CustomImageEditorState* m_state;
    EditorPictureArea* m_area;
    QWidget* m_topBar = nullptr;
    EditorPaintedButton* m_resetButton = nullptr;
    QWidget* m_bottomBar = nullptr;
    QWidget* m_colorRow = nullptr;
    QList<CircleColorWidget*> m_swatches;
    QList<EditorToolButton*> m_tools;
    EditorDeleteCard* m_deleteCard;
    bool m_askingToLeave = false;
    QPropertyAnimation* m_topAnimation = nullptr;
    QPropertyAnimation* m_bottomAnimation = nullptr;
    QPropertyAnimation* m_cardAnimation = nullptr;
};
