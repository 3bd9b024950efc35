/*
 * Shows a tool as an icon widget from the editor's delegate with a painted label below it. The
 * icon is a child widget made anew whenever the mark changes, while paintEvent draws just the
 * label in the matching colour. Size and label position both come from the delegate's icon size
 * and the two constants below, so they must change together.
 */
#include "widgets/imageEditor/EditorToolButton.h"

#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/ImageEditorDelegate.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int LabelGap = 2;
constexpr int LabelHeight = 20;
} // namespace

EditorToolButton::EditorToolButton(OperateType tool, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_tool(tool)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The label must be set before this, since sizeHint measures it.
    setFixedSize(sizeHint());
    rebuildIcon();
}

void EditorToolButton::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    rebuildIcon();
    update();
}

QColor EditorToolButton::labelColor() const { return QColor::fromRgba(m_marked ? markedLabel : idleLabel); }

QFont EditorToolButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(14);
    return font;
}

QSize EditorToolButton::sizeHint() const
{
    const int icon = CustomImageEditor::uiDelegate().toolIconSize();
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
    // A 24 icon with a 40 wide label gives 48 × 46: 40 + 8 across, 24 + 2 + 20 down.
    return QSize(std::max(icon, textWidth) + 8, icon + LabelGap + LabelHeight);
}

void EditorToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    const int top = CustomImageEditor::uiDelegate().toolIconSize() + LabelGap;
    painter.drawText(QRect(0, top, width(), LabelHeight), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

void EditorToolButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (m_icon)
        m_icon->move((width() - m_icon->width()) / 2, 0);
}

void EditorToolButton::rebuildIcon()
{
    // The button owns its icon and deletes it here, so the delegate has to return a new widget on
    // each call.
    delete m_icon;
    m_icon = CustomImageEditor::uiDelegate().buildOperateWidget(m_tool, m_marked);
    m_icon->setParent(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->move((width() - m_icon->width()) / 2, 0);
    // Needed because setParent hides the widget.
    m_icon->show();
}
