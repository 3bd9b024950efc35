/*
 * Assembles the picture editor's views and routes input between them and the state object. Button
 * clicks call the state or its panel controller; the controller's signals come back to mark the
 * tools, recolour the swatches and slide the bars and the delete card. An application-wide event
 * filter feeds pointer moves to the controller, and a filter on the host keeps the editor at the
 * host's size. Closing is left to the opener, which is told through backRequested.
 */
#include "widgets/imageEditor/CustomImageEditor.h"

#include "router/Router.h"
#include "widgets/DialogManager.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/CustomImageEditorState.h"
#include "widgets/imageEditor/DefaultImageEditorDelegate.h"
#include "widgets/imageEditor/EditorDeleteCard.h"
#include "widgets/imageEditor/EditorNum.h"
#include "widgets/imageEditor/EditorPaintedButton.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/EditorPictureArea.h"
#include "widgets/imageEditor/EditorToolButton.h"
#include "widgets/imageEditor/TextEditorPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The top bar is see-through: it takes the pointer only on its buttons, so
// a stroke can start under it.
class TopBar : public QWidget {
public:
    using QWidget::QWidget;

    // Has to run again whenever a button is shown, hidden or moved, as the mask is a snapshot of
    // the children's boxes. Visibility is asked relative to the bar, so the result is right even
    // while the bar itself is not yet shown.
    void updateMask()
    {
        QRegion region;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(this))
                region += child->geometry();
        }
        // An empty mask would mean "no mask"; a single pixel off to the side
        // stands for "nothing".
        setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        updateMask();
    }
};

// A plain child widget fills no background by default, so the bar paints its own white over the
// picture area.
class WhiteBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};
} // namespace

ImageEditorDelegate& CustomImageEditor::uiDelegate()
{
    // One delegate is shared by all editors and by the controls that ask for it while painting.
    static DefaultImageEditorDelegate delegate;
    return delegate;
}

CustomImageEditor::CustomImageEditor(
    QString file, QString savePath, CanvasLauncher launcher, std::function<void(const QString&)> onSave, QWidget* host)
    : QWidget(host)
    , m_state(nullptr)
    , m_area(nullptr)
    , m_deleteCard(nullptr)
{
    setObjectName(QStringLiteral("imageEditor"));
    setFocusPolicy(Qt::StrongFocus);
    if (host)
        setGeometry(host->rect());
    // The state comes first: the picture area and delete card are constructed from it, and the
    // bars read their sizes and colours from it.
    m_state = new CustomImageEditorState(this, std::move(file), std::move(savePath), launcher, std::move(onSave), this);
    connect(m_state, &CustomImageEditorState::openFailed, this, &CustomImageEditor::openFailed);

    m_area = new EditorPictureArea(m_state, this);
    // Later siblings lie above earlier ones, so the creation order is also the stacking order:
    // picture area, bottom bar, delete card, top bar.
    buildBottomBar();
    m_deleteCard = new EditorDeleteCard(&m_state->panelController(), this);
    buildTopBar();

    EditorPanelController& panel = m_state->panelController();
    connect(&panel, &EditorPanelController::operateTypeChanged, this, &CustomImageEditor::followTool);
    connect(&panel, &EditorPanelController::panelsChanged, this, [this] { placePanels(true); });
    connect(&panel, &EditorPanelController::colorSelectedChanged, this, [this] {
        for (CircleColorWidget* swatch : m_swatches)
            swatch->setSelection(m_state->panelController().colorSelected());
    });
    if (host)
        host->installEventFilter(this);
    // Every pointer move over the editor's views reaches the panel, also
    // while a view holds the mouse for a drag.
    qApp->installEventFilter(this);
    // Brings the freshly built controls in line with the controller, which signals only later
    // changes. Both bars must exist by now, and nothing slides on opening.
    followTool();
    placePanels(false);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

CustomImageEditor::~CustomImageEditor() = default;

void CustomImageEditor::start()
{
    // After the first frame, as the area's height depends on the picture.
    QTimer::singleShot(0, this, [this] { m_state->computeImageDisplayHeight(m_state->file(), width()); });
}

// Returns null for a tool that has no button in the bar.
EditorToolButton* CustomImageEditor::toolButton(OperateType tool) const
{
    for (EditorToolButton* button : m_tools) {
        if (button->tool() == tool)
            return button;
    }
    return nullptr;
}

// Marks do not count while a save is running, so the back arrow then leaves without asking.
bool CustomImageEditor::hasUnsavedMarks() const { return m_state->hasMarks() && !m_state->isSaving(); }

QCoro::Task<> CustomImageEditor::leaveByBack()
{
    // A second click while the question is open does nothing, so no two questions stack up.
    if (m_askingToLeave)
        co_return;
    if (!hasUnsavedMarks()) {
        Q_EMIT backRequested();
        co_return;
    }
    // The editor can be deleted while the coroutine waits for an answer. The guard lives in the
    // coroutine's own frame, so it can be tested before any member is touched.
    const QPointer<CustomImageEditor> self(this);
    m_askingToLeave = true;
    auto asking = DialogManager::showConfirmDialog(this, Router::LeaveQuestion);
    const std::optional<bool> answer = co_await asking;
    if (!self)
        co_return;
    m_askingToLeave = false;
    // A question closed without an answer counts as staying.
    if (answer.value_or(false))
        Q_EMIT backRequested();
}

void CustomImageEditor::buildTopBar()
{
    auto* bar = new TopBar(this);
    bar->setObjectName(QStringLiteral("topBar"));
    m_topBar = bar;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 0, 8, 0);
    layout->setSpacing(0);
    EditorPaintedButton* back = uiDelegate().buildBackWidget();
    connect(back, &QAbstractButton::clicked, this, [this] { leaveByBack(); });
    layout->addWidget(back);
    layout->addStretch(1);
    m_resetButton = uiDelegate().resetWidget();
    // The button only ever shows while the rotate tool is marked; followTool sees to that.
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] { m_state->resetCanvasPlate(); });
    layout->addWidget(m_resetButton);
}

void CustomImageEditor::buildBottomBar()
{
    m_bottomBar = new WhiteBar(this);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    auto* column = new QVBoxLayout(m_bottomBar);
    column->setContentsMargins(16, 0, 16, int(m_state->windowBottomBarHeight()));
    column->setSpacing(0);

    // Upper row: the swatches and undo, shown only while the brush is marked.
    m_colorRow = new QWidget;
    m_colorRow->setObjectName(QStringLiteral("colorRow"));
    auto* colors = new QHBoxLayout(m_colorRow);
    colors->setContentsMargins(0, 0, 0, 0);
    colors->setSpacing(0);
    // The stretches of 1 at the ends and 2 between the items make the outer margins half as wide
    // as the inner gaps.
    colors->addStretch(1);
    for (QRgb value : EditorPanelController::panelColors) {
        auto* swatch = new CircleColorWidget(
            QColor::fromRgba(value), m_state->panelController().colorSelected(), [this](QColor color) {
                // The test is against the pen's colour, not the mark. The pen may start in a
                // colour that no swatch has, and a tap on the already marked swatch must then
                // still change it.
                if (color != m_state->painterColor())
                    m_state->changePainterColor(color);
            });
        m_swatches.append(swatch);
        colors->addWidget(swatch);
        colors->addStretch(2);
    }
    colors->addWidget(EditorNum::hGap(35));
    colors->addStretch(2);
    EditorPaintedButton* undo = uiDelegate().buildUndoWidget();
    connect(undo, &QAbstractButton::clicked, this, [this] { m_state->undo(); });
    colors->addWidget(undo);
    colors->addStretch(1);

    // Lower row: the tools, then "完成" at the right.
    auto* tools = new QWidget;
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(20);
    const QList<std::pair<OperateType, QString>> entries { { OperateType::brush, QStringLiteral("线条") },
        { OperateType::text, QStringLiteral("批注") }, { OperateType::rotated, QStringLiteral("旋转") } };
    for (const auto& [tool, label] : entries) {
        auto* button = new EditorToolButton(tool, label);
        button->setObjectName(QStringLiteral("tool_") + label);
        // The tool is copied into the lambda, because the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, tool = tool] { tapTool(tool); });
        m_tools.append(button);
        toolRow->addWidget(button);
    }
    toolRow->addStretch(1);
    EditorPaintedButton* done = uiDelegate().buildDoneWidget();
    connect(done, &QAbstractButton::clicked, this, [this] { m_state->saveImage(); });
    toolRow->addWidget(done);

    // Equal stretch gives both rows the same share of the bar's height.
    column->addWidget(m_colorRow, 1);
    column->addWidget(tools, 1);
}

// The tool is marked before its action runs. A tap on the unmarked rotate tool marks it and turns
// the picture at once; while it stays marked, the next tap only unmarks it and turns nothing.
void CustomImageEditor::tapTool(OperateType tool)
{
    EditorPanelController& panel = m_state->panelController();
    if (panel.isCurrentOperateType(tool)) {
        panel.cancelOperateType();
        return;
    }
    panel.switchOperateType(tool);
    if (tool == OperateType::rotated)
        m_state->rotateCanvasPlate();
    else if (tool == OperateType::text)
        m_state->toTextEditorPage();
}

void CustomImageEditor::followTool()
{
    const EditorPanelController& panel = m_state->panelController();
    for (EditorToolButton* button : m_tools)
        button->setMarked(panel.isCurrentOperateType(button->tool()));
    // The row keeps its height; only its contents go.
    const bool brush = panel.show2ndPanel();
    // The children are hidden one by one because hiding the row itself would take it out of the
    // layout and let the tools spread over the whole bar.
    for (QWidget* child : m_colorRow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(brush);
    m_resetButton->setVisible(panel.isCurrentOperateType(OperateType::rotated));
    // The reset button may just have appeared or gone without the bar being resized. With the old
    // mask a newly shown button would be neither visible nor clickable.
    static_cast<TopBar*>(m_topBar)->updateMask();
}

// Works out each panel's place from the controller's flags, with hidden panels parked just outside
// the editor. At a height of 800 and a bottom bar of 100, the bar's top is at 700 when shown and
// 800 when hidden; the top bar goes to -44.
void CustomImageEditor::placePanels(bool animate)
{
    const EditorPanelController& panel = m_state->panelController();
    const int w = width();
    const int h = height();
    const int bottomHeight = int(m_state->bottomBarHeight());
    m_topBar->resize(w, topBarHeight);
    m_bottomBar->resize(w, bottomHeight);
    slide(m_topBar, m_topAnimation, QPoint(0, panel.topBarVisible() ? 0 : -topBarHeight), animate);
    slide(m_bottomBar, m_bottomAnimation, QPoint(0, panel.bottomBarVisible() ? h - bottomHeight : h), animate);
    // Only the card's vertical place changes; hidden, it waits below the lower edge at the same
    // left position.
    const QRectF card = panel.trashCanRect();
    slide(m_deleteCard, m_cardAnimation, QPoint(int(card.left()), panel.trashCanVisible() ? int(card.top()) : h),
        animate);
}

void CustomImageEditor::slide(QWidget* widget, QPropertyAnimation*& animation, QPoint target, bool animate)
{
    // One change signal places all three panels, so a panel already on its way to the same target
    // is left alone. Restarting it would begin the easing again and delay its arrival.
    if (animation && animate && animation->state() == QAbstractAnimation::Running && animation->endValue() == target)
        return;
    // Stopped before any direct move, as a running animation would overwrite the new position on
    // its next step.
    if (animation)
        animation->stop();
    if (!animate || widget->pos() == target) {
        widget->move(target);
        return;
    }
    if (!animation) {
        // Made on the first real slide and kept through the caller's pointer, so each panel reuses
        // one animation, owned by the editor.
        animation = new QPropertyAnimation(widget, "pos", this);
        animation->setDuration(EditorPanelController::panelDuration);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    // Starting from the present position lets a panel turn round halfway without a jump.
    animation->setStartValue(widget->pos());
    animation->setEndValue(target);
    animation->start();
}

// Only observes: events go on to their receivers, since the base implementation filters nothing
// out.
bool CustomImageEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The editor is not in a layout, so it has to follow its host by hand; the new size then leads
    // to resizeEvent.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The application-wide filter sees the moves of every widget. Only the editor and its
        // descendants in the same window pass, which is also what mapTo needs to translate the
        // position into the editor's coordinates.
        if (widget == this || isAncestorOf(widget)) {
            const QPointF position = static_cast<QMouseEvent*>(event)->position();
            m_state->panelController().pointerMoving(widget->mapTo(this, position));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomImageEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

// An ignored press would travel on to the host, so presses on bare parts of the editor end here.
void CustomImageEditor::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CustomImageEditor::keyPressEvent(QKeyEvent* event)
{
    // No key closes the editor or reaches the page below.
    event->accept();
}

// Claiming success without moving the focus swallows Tab and Shift+Tab, so focus cannot wander to
// the page below.
bool CustomImageEditor::focusNextPrevChild(bool) { return true; }

void CustomImageEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_area)
        m_area->relayout();
    // The top bar is built last, so once it exists the bottom bar and the delete card do too. The
    // panels jump instead of sliding, to stay at the edges while the window is being resized.
    if (m_topBar)
        placePanels(false);
}
