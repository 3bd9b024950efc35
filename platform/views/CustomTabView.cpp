/*
 * Shows a row of equally wide headers above a stack of pages, with scroll buttons when the headers
 * do not fit and an optional footer at the end of the row. relayout() derives the header width,
 * the strip's geometry and the valid scroll range, and has to run after a change to any of its
 * inputs. The strip paints and hit-tests from the view's m_tabWidth and m_offset, so both agree on
 * where a header is. Clicks and shortcuts just emit changed(); the selection moves when
 * setCurrentIndex() is called.
 */
#include "platform/views/CustomTabView.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kolvane::views {

namespace {
constexpr int TabRadius = 6;
constexpr int HeaderMaxWidth = 240;
constexpr int TextPadding = 12;
constexpr int TabButtonWidth = 32;
constexpr int TabButtonHeight = 24;

// The selected header: curved top corners, bottom corners flaring outwards into
// the strip's bottom edge so the header reads as joined to the page below.
QPainterPath selectedShape(const QRectF& box)
{
    const qreal x = box.x();
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal r = TabRadius;
    // Starts and ends a radius outside the box: for x = 100 and a width of 80 the foot runs from
    // 94 to 186. The y values assume the box starts at 0.
    QPainterPath path(QPointF(x - r, h));
    path.quadTo(QPointF(x, h), QPointF(x, h - r));
    path.lineTo(QPointF(x, r));
    path.quadTo(QPointF(x, 0), QPointF(x + r, 0));
    path.lineTo(QPointF(x + w - r, 0));
    path.quadTo(QPointF(x + w, 0), QPointF(x + w, r));
    path.lineTo(QPointF(x + w, h - r));
    path.quadTo(QPointF(x + w, h), QPointF(x + w + r, h));
    path.closeSubpath();
    return path;
}

// Another header: the top corners rounded, the bottom square, a pixel short
// of the next header.
QPainterPath headerShape(const QRectF& box)
{
    const qreal r = TabRadius;
    const QRectF shape = box.adjusted(0, 0, -1, 0);
    QPainterPath path(shape.bottomLeft());
    path.lineTo(shape.left(), shape.top() + r);
    // Qt measures angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
    // from the left edge up to the top.
    path.arcTo(QRectF(shape.left(), shape.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(shape.right() - r, shape.top());
    path.arcTo(QRectF(shape.right() - 2 * r, shape.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(shape.bottomRight());
    path.closeSubpath();
    return path;
}
} // namespace

// The headers themselves, drawn at the view's scroll offset.
class TabStrip : public QWidget {
public:
    explicit TabStrip(CustomTabView* view)
        : QWidget(view)
        , m_view(view)
    {
        // Without tracking, move events arrive only while a button is held, and hover would not
        // follow the pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    int indexAt(const QPoint& pos) const
    {
        const qreal tw = m_view->m_tabWidth;
        // The width is 0 while there are no tabs; this avoids dividing by it.
        if (tw <= 0) {
            return -1;
        }
        // With headers 100 wide and an offset of 250, x = 60 gives 310 / 100, index 3. floor()
        // matters left of the first header: -0.05 becomes -1, where a plain cast would give 0.
        const int index = static_cast<int>(std::floor((pos.x() + m_view->m_offset) / tw));
        return index >= 0 && index < m_view->count() ? index : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal tw = m_view->m_tabWidth;
        const QPalette& pal = palette();
        for (int i = 0; i < m_view->count(); ++i) {
            // The header's place in the strip: index 2 at width 100 and offset 50 starts at 150.
            const QRectF box(i * tw - m_view->m_offset, 0, tw, height());
            // Skips headers out of sight, but with a radius to spare, because the selected shape
            // reaches that far beyond its box.
            if (box.right() < -TabRadius || box.left() > width() + TabRadius) {
                continue;
            }
            const bool selected = i == m_view->m_currentIndex;
            QColor text = pal.color(QPalette::PlaceholderText);
            if (selected) {
                p.fillPath(selectedShape(box), pal.color(QPalette::Mid));
                text = pal.color(QPalette::Text);
            } else if (i == m_pressed) {
                p.fillRect(box.adjusted(0, 0, -1, 0), pal.color(QPalette::Dark));
            } else {
                // Unselected headers fill their own box, with rounded top corners.
                QColor fill = pal.color(QPalette::Mid);
                if (i == m_hovered) {
                    text = pal.color(QPalette::Text);
                } else {
                    fill = pal.color(QPalette::Button);
                    fill.setAlphaF(0.5);
                }
                p.fillPath(headerShape(box), fill);
            }
            // relayout() measures titles with the same pixel size and the DemiBold weight; change
            // them together or titles may no longer fit their headers.
            QFont f = font();
            f.setPixelSize(12);
            f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
            p.setFont(f);
            p.setPen(text);
            const QRectF textBox = box.adjusted(TextPadding, 0, -TextPadding, 0);
            // A title too long for its header is cut at the header's edge.
            p.save();
            p.setClipRect(textBox);
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_view->m_texts.at(i));
            p.restore();
            if (m_view->dividerShown(i)) {
                p.fillRect(QRectF(box.right() - 1, 0, 1, height()), pal.color(QPalette::Mid));
            }
            if (hasFocus() && selected) {
                QPen pen(pal.color(QPalette::Highlight), 1);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box.adjusted(0.5, 0.5, -1.5, TabRadius), TabRadius, TabRadius);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = indexAt(event->position().toPoint());
        if (index < 0) {
            return;
        }
        if (event->button() == Qt::MiddleButton) {
            m_view->close(index);
        } else if (event->button() == Qt::LeftButton) {
            // Just remembers the header; the click counts on release, so the user can still move
            // away to drop it.
            m_pressed = index;
            update();
        }
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The state is cleared before changed() is emitted, as a handler may replace the tabs. A
        // release elsewhere, or of another button, also ends the press.
        const int pressed = m_pressed;
        m_pressed = -1;
        update();
        if (event->button() == Qt::LeftButton && pressed >= 0 && pressed == indexAt(event->position().toPoint())) {
            emit m_view->changed(pressed);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int index = indexAt(event->position().toPoint());
        if (index != m_hovered) {
            m_hovered = index;
            // The tooltip gives the full title, which the header may have cut.
            setToolTip(index >= 0 ? m_view->m_texts.at(index) : QString());
            update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        m_hovered = -1;
        update();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        if (delta.x() != 0 && std::abs(delta.x()) > std::abs(delta.y())) {
            // angleDelta counts eighths of a degree, so a notch of 120 is 15 degrees and moves the
            // headers by 30 pixels.
            m_view->scrollTo(m_view->m_offset - delta.x() / 8.0 * 2, false);
        } else if (delta.y() != 0) {
            // A wheel turned towards the user (downwards) moves to the end.
            m_view->scrollByTabs(delta.y() < 0 ? 1 : -1, false);
        }
        event->accept(); // enclosing scroll views must not scroll as well
    }

private:
    CustomTabView* m_view;
    int m_hovered = -1;
    int m_pressed = -1;
};

CustomTabView::CustomTabView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_strip = new TabStrip(this);
    auto makeButton = [this](Qt::ArrowType arrow, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        b->setFixedSize(TabButtonWidth, TabButtonHeight);
        b->setIconSize(QSize(8, 8));
        b->setToolTip(tip);
        // Hidden explicitly, since scrollButtonsShown() reads this flag; relayout() shows the
        // buttons on overflow.
        b->hide();
        return b;
    };
    m_backward = makeButton(Qt::LeftArrow, tr("Scroll tab list backward"));
    m_forward = makeButton(Qt::RightArrow, tr("Scroll tab list forward"));
    connect(m_backward, &QToolButton::clicked, this,
        [this] { scrollByTabs(layoutDirection() == Qt::RightToLeft ? 1 : -1, true); });
    connect(m_forward, &QToolButton::clicked, this,
        [this] { scrollByTabs(layoutDirection() == Qt::RightToLeft ? -1 : 1, true); });
    m_line = new QWidget(this);
    m_line->setBackgroundRole(QPalette::Mid);
    m_line->setAutoFillBackground(true);
    m_stack = new QStackedWidget(this);
    m_stack->hide();
    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(ScrollAnimationMs);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Clamped on each step because the range can shrink while the animation runs, for instance
        // when the view is widened.
        m_offset = std::clamp(v.toReal(), 0.0, maxScrollOffset());
        updateButtons();
        m_strip->update();
    });
}

CustomTabView::~CustomTabView() = default;

// Takes over the bodies and replaces all pages. A body that is already in the view must not be
// passed again, because the old pages are scheduled for deletion.
void CustomTabView::setTabs(const QList<Tab>& tabs)
{
    while (m_stack->count() > 0) {
        QWidget* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        // Deletion waits for the event loop, so a page whose own signal led to this call is not
        // destroyed while its code still runs.
        old->deleteLater();
    }
    m_texts.clear();
    for (const Tab& tab : tabs) {
        m_texts << tab.text;
        // A tab without a body gets a blank page, which keeps page indices equal to title indices.
        m_stack->addWidget(tab.body ? tab.body : new QWidget);
    }
    if (!m_texts.isEmpty()) {
        // Needs at least one tab, since std::clamp requires an upper bound not below the lower.
        // Only the page shown is clamped; m_currentIndex stays as it was set.
        m_stack->setCurrentIndex(std::clamp(m_currentIndex, 0, int(m_texts.size()) - 1));
    }
    relayout();
}

QWidget* CustomTabView::bodyParent() const { return m_stack; }

int CustomTabView::count() const { return int(m_texts.size()); }

// The stack returns null for an index out of range.
QWidget* CustomTabView::body(int index) const { return m_stack->widget(index); }

void CustomTabView::setTabText(int index, const QString& text)
{
    if (index >= 0 && index < count() && m_texts[index] != text) {
        m_texts[index] = text;
        // The widest title can decide the header width, so a new text may resize the whole row.
        relayout();
    }
}

QString CustomTabView::tabText(int index) const
{
    return index >= 0 && index < count() ? m_texts.at(index) : QString();
}

// An index out of range, such as -1, is stored as well: no header is then drawn as selected and
// the page shown stays. changed() is not emitted, so a handler of that signal can call this
// without looping.
void CustomTabView::setCurrentIndex(int index)
{
    const bool changedIndex = index != m_currentIndex;
    m_currentIndex = index;
    if (index >= 0 && index < m_stack->count()) {
        m_stack->setCurrentIndex(index); // the pages are hidden but the selected one, so out of the focus chain
    }
    // Setting the same index again does not scroll, which leaves a position the user scrolled to
    // alone.
    if (changedIndex) {
        ensureCurrentVisible();
    }
    m_strip->update();
}

// The view takes ownership of the footer and deletes the one it replaces; null removes the footer.
void CustomTabView::setFooter(QWidget* footer)
{
    if (m_footer && m_footer != footer) {
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer) {
        footer->setParent(this);
        footer->show();
        // A footer whose content changes (a longer label) asks for room again.
        footer->installEventFilter(this);
    }
    relayout();
}

bool CustomTabView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_footer && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void CustomTabView::setTabWidthBounds(int minTabWidth, int maxTabWidth)
{
    m_minTabWidth = minTabWidth;
    // Keeps the bounds in order, as std::clamp in relayout() needs: (200, 100) becomes 200 for
    // both.
    m_maxTabWidth = std::max(minTabWidth, maxTabWidth);
    relayout();
}

void CustomTabView::setTabWidthBehavior(TabWidthBehavior behavior)
{
    m_widthBehavior = behavior;
    relayout();
}

qreal CustomTabView::tabWidth() const { return m_tabWidth; }

QRect CustomTabView::headerRect(int index) const
{
    // In the view's coordinates: with the strip at 32, width 100 and offset 150, header 3 starts
    // at 32 + 300 - 150 = 182. The result is cut to the visible strip and is empty for a header
    // scrolled out of it.
    const QRectF box(m_strip->x() + index * m_tabWidth - m_offset, 0, m_tabWidth, StripHeight);
    return box.toAlignedRect().intersected(m_strip->geometry());
}

// isHidden() tells whether the button itself was hidden, so the answer also holds before the view
// is on screen.
bool CustomTabView::scrollButtonsShown() const { return !m_backward->isHidden(); }

bool CustomTabView::backwardEnabled() const { return m_backward->isEnabled(); }

bool CustomTabView::forwardEnabled() const { return m_forward->isEnabled(); }

qreal CustomTabView::scrollOffset() const { return m_offset; }

// Five headers of 100 in a strip of 300 can scroll by 200; a row that fits gives 0.
qreal CustomTabView::maxScrollOffset() const { return std::max<qreal>(0, m_tabWidth * count() - m_strip->width()); }

bool CustomTabView::dividerShown(int index) const
{
    // No divider touches the selected header: not the one after it, nor the one before it.
    return index >= 0 && index < count() && index != m_currentIndex && index != m_currentIndex - 1;
}

bool CustomTabView::bodyShown() const { return !m_stack->isHidden(); }

void CustomTabView::close(int) { }

void CustomTabView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CustomTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and must not
    // move the focus. Nor is it taken from a child that already has it.
    if (!event->spontaneous() && !focusWidget()) {
        setFocus(Qt::OtherFocusReason); // shortcuts work as soon as the page shows
    }
}

bool CustomTabView::event(QEvent* event)
{
    // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of triggering a
    // matching shortcut elsewhere. The action waits for the KeyPress, or it would run twice.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that digits there count too; Ctrl with Shift or Alt
        // does not match.
        const bool modifier = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        const int k = key->key();
        const bool ours
            = modifier && ((k >= Qt::Key_1 && k <= Qt::Key_9) || k == Qt::Key_W || k == Qt::Key_F4 || k == Qt::Key_T);
        if (ours) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (k >= Qt::Key_1 && k <= Qt::Key_8) {
                    // Ctrl+3 asks for position 2; a position past the last tab is dropped by
                    // selectByShortcut().
                    selectByShortcut(k - Qt::Key_1);
                } else if (k == Qt::Key_9) {
                    // Ctrl+9 means the last tab, however many there are. With no tabs this passes
                    // -1, which is refused.
                    selectByShortcut(count() - 1);
                } else if (k == Qt::Key_W || k == Qt::Key_F4) {
                    close(m_currentIndex);
                } // Ctrl+T: no new tabs here
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void CustomTabView::selectByShortcut(int position)
{
    if (position >= 0 && position < count()) {
        emit changed(position);
    }
}

// The order matters: the footer leaves the space, the space and titles give the header width, and
// that decides overflow and the strip's size, on which the scroll range depends.
void CustomTabView::relayout()
{
    const int n = count();
    const int w = width();
    int footerWidth = 0;
    if (m_footer) {
        // Room for the footer comes first; it may take the whole width, but not more.
        footerWidth = std::clamp(std::max(m_footer->sizeHint().width(), m_footer->minimumWidth()), 0, w);
        const int fh = std::clamp(std::max(m_footer->sizeHint().height(), m_footer->minimumHeight()), 1, StripHeight);
        m_footer->setGeometry(w - footerWidth, (StripHeight - fh) / 2, footerWidth, fh);
    }
    const int space = std::max(0, w - footerWidth - (m_footer ? FooterGap : 0));
    if (n == 0) {
        m_tabWidth = 0;
    } else if (m_widthBehavior == TabWidthBehavior::equal) {
        // Four tabs in 600 pixels get 150 each. The lower bound may hold headers wider than their
        // share, and that is what makes the row overflow.
        m_tabWidth = std::clamp(qreal(space) / n, qreal(m_minTabWidth), qreal(m_maxTabWidth));
    } else {
        // The other behaviours keep headers at their natural width; the widest decides.
        QFont f = font();
        f.setPixelSize(12);
        // Measured in the weight of the selected header, so that selecting a tab does not change
        // the widths.
        f.setWeight(QFont::DemiBold);
        int natural = 0;
        for (const QString& t : m_texts) {
            natural = std::max(natural, QFontMetrics(f).horizontalAdvance(t) + 2 * TextPadding);
        }
        m_tabWidth = std::clamp(natural, m_minTabWidth, std::min(m_maxTabWidth, HeaderMaxWidth));
    }
    // Five headers of 150 need 750 pixels; with a space of 600 the strip keeps 600 - 2 * 32 = 536
    // between the buttons and can scroll by 214.
    const bool overflow = m_tabWidth * n > space;
    if (overflow) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QToolButton* first = rtl ? m_forward : m_backward;
        QToolButton* last = rtl ? m_backward : m_forward;
        first->setGeometry(0, (StripHeight - TabButtonHeight) / 2, TabButtonWidth, TabButtonHeight);
        last->setGeometry(space - TabButtonWidth, (StripHeight - TabButtonHeight) / 2, TabButtonWidth, TabButtonHeight);
        m_backward->show();
        m_forward->show();
        m_strip->setGeometry(TabButtonWidth, 0, std::max(0, space - 2 * TabButtonWidth), StripHeight);
    } else {
        m_backward->hide();
        m_forward->hide();
        // Rounded up so a fractional total such as 301.5 does not lose its last pixel or leave a
        // scroll range of half a pixel.
        m_strip->setGeometry(0, 0, static_cast<int>(std::ceil(m_tabWidth * n)), StripHeight);
    }
    // Must follow the strip's new geometry, because maxScrollOffset() reads its width. After
    // widening, this pulls the row back so no gap stays at the end.
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());
    m_line->setGeometry(0, StripHeight, w, 1);
    m_stack->setVisible(n > 0);
    m_stack->setGeometry(0, StripHeight + 1, w, std::max(0, height() - StripHeight - 1));
    updateButtons();
    m_strip->update();
}

void CustomTabView::updateButtons()
{
    m_backward->setEnabled(m_offset != 0);
    m_forward->setEnabled(m_offset != maxScrollOffset());
}

void CustomTabView::scrollByTabs(int tabs, bool animated)
{
    // Hidden buttons mean that the headers fit, so there is nothing to scroll.
    if (count() == 0 || !scrollButtonsShown()) {
        return;
    }
    // One step is the whole scrollable length shared by the tabs.
    const qreal step = (m_strip->width() + maxScrollOffset()) / count();
    // Steps add up from where a running animation is heading: with a step of 150, two quick clicks
    // from 0 aim at 300 if the range allows it, not at 150 plus the part already covered.
    const qreal from
        = animated && m_scroll->state() == QAbstractAnimation::Running ? m_scroll->endValue().toReal() : m_offset;
    scrollTo(from + tabs * step, animated);
}

void CustomTabView::scrollTo(qreal offset, bool animated)
{
    const qreal target = std::clamp(offset, 0.0, maxScrollOffset());
    // Stopped first, or the next animation step would overwrite an offset set directly below.
    m_scroll->stop();
    if (!animated || target == m_offset) {
        m_offset = target;
        updateButtons();
        m_strip->update();
        return;
    }
    // From here m_offset is moved by the valueChanged handler set up in the constructor.
    m_scroll->setStartValue(m_offset);
    m_scroll->setEndValue(target);
    m_scroll->start();
}

// Scrolls by the least that brings the selected header fully into view. With headers of 150 and a
// strip of 536, index 4 spans 600 to 750, so from offset 0 the row moves to 750 - 536 = 214. Going
// back to index 0 then finds the offset beyond its start and returns to 0.
void CustomTabView::ensureCurrentVisible()
{
    if (m_currentIndex < 0 || m_currentIndex >= count() || !scrollButtonsShown()) {
        return;
    }
    const qreal start = m_currentIndex * m_tabWidth;
    const qreal endAligned = start + m_tabWidth - m_strip->width();
    // Tested first, so in a strip narrower than one header the header's end is what gets aligned.
    if (m_offset < endAligned) {
        scrollTo(endAligned, true);
    } else if (m_offset > start) {
        scrollTo(start, true);
    }
}

} // namespace kolvane::views
