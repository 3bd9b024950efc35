/*
 * Lays a page over the editor in which a caption is typed and styled. The controls write to
 * TextEditorPageState, whose changed signal runs followState(); that passes the style on to the
 * swatches, the slider and the field. The field in turn announces a new wanted height, which makes
 * relayout() place everything again. Either button ends in close(), which hands out a caption or
 * null once and then lets the page delete itself.
 */
#include "widgets/imageEditor/TextEditorPage.h"

#include "platform/views/GaussianBlur.h"
#include "widgets/imageEditor/CaptionSizeSlider.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/EditorNum.h"
#include "widgets/imageEditor/EditorPaintedButton.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/ImageEditorDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

CaptionField::CaptionField(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("captionField"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // See-through: the blurred editor shows behind the text.
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    // Hides Qt's own cursor; paintEvent() draws one in its place.
    setCursorWidth(0);
    // Bound to the layout the document has now; giving the field another document or layout would
    // cut this connection.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &CaptionField::wantedHeightChanged);
    // Redraws the whole viewport at each cursor move, so that the bar drawn by paintEvent() is
    // wiped from its old place.
    connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
}

void CaptionField::applyStyle(const FloatTextModel::Style& style)
{
    QFont font;
    // QFont takes only pixel sizes above 0, hence the lower bound of 1.
    font.setPixelSize(qMax(1, qRound(style.fontSize)));
    font.setWeight(QFont::Weight(style.fontWeight));
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color);
    // What is typed and what is already there both follow at once.
    document()->setDefaultFont(font);
    // A cursor of its own restyles the whole text, so the user's cursor and selection stay as they
    // are.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    // Covers the text typed next, also in an empty field, where the merge above finds no
    // characters.
    mergeCurrentCharFormat(format);
    // The wanted height depends on the font's line spacing too, so it is announced here even if
    // the document's size stays the same.
    Q_EMIT wantedHeightChanged();
}

int CaptionField::wantedHeight() const
{
    // With a line spacing of 24 and a document margin of 4, the height stays between 32 (one line)
    // and 1208 (50 lines). Rounding up keeps the last pixel row from being cut off.
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal margins = 2 * document()->documentMargin();
    const qreal oneLine = metrics.lineSpacing() + margins;
    const qreal most = metrics.lineSpacing() * maxLines + margins;
    return qCeil(qBound(oneLine, document()->size().height(), most));
}

void CaptionField::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // Without the focus no bar is drawn, so the cursor shows only while the field can be typed in.
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    const QRect at = cursorRect();
    painter.fillRect(QRect(at.left(), at.top(), 2, at.height()), QColor::fromRgba(cursorColor));
}

TextEditorPageState::TextEditorPageState(TextEditorPage* page)
    : QObject(page)
    , m_page(page)
{
}

FloatTextModel::Style TextEditorPageState::style() const
{
    return FloatTextModel::Style { QColor::fromRgba(selectedColor), fontSize, fontWeight };
}

void TextEditorPageState::tapBoldBtn()
{
    // Any weight other than Bold becomes Bold, so the first tap always has an effect.
    fontWeight = fontWeight == QFont::Bold ? int(QFont::Normal) : int(QFont::Bold);
    Q_EMIT changed();
}

void TextEditorPageState::selectColor(QRgb color)
{
    selectedColor = color;
    Q_EMIT changed();
}

void TextEditorPageState::setFontSize(qreal size)
{
    // An unchanged size ends here, so no new round of changed and followState() begins.
    if (qFuzzyCompare(fontSize, size))
        return;
    fontSize = size;
    Q_EMIT changed();
}

FloatTextModel* TextEditorPageState::buildModel() const
{
    // Used only when there is no page or field to measure.
    QPointF position(100, 200);
    if (m_page && m_page->field()) {
        // The caption is placed where the field stands, measured from below the top bar: a field
        // at y 244 in the window gives 200, while x is taken over as it is.
        const QPoint inWindow = m_page->field()->mapTo(m_page->window(), QPoint(0, 0));
        // The top bar's height (and the top inset, 0 on the desktop) above it.
        position = QPointF(inWindow) - QPointF(0, TextEditorPage::topBarHeight);
    }
    const QString text = m_page && m_page->field() ? m_page->field()->toPlainText() : QString();
    return new FloatTextModel(text, style(), position.x(), position.y());
}

void TextEditorPageState::popWithResult()
{
    // The model is built before close() hides the page, from the field as it stands on screen.
    if (m_page)
        m_page->close(buildModel());
}

TextEditorPage::TextEditorPage(QWidget* editor)
    : QWidget(editor)
    , m_state(new TextEditorPageState(this))
    , m_field(new CaptionField(this))
{
    setObjectName(QStringLiteral("textEditorPage"));
    setFocusPolicy(Qt::StrongFocus);
    const ImageEditorDelegate& delegate = CustomImageEditor::uiDelegate();

    m_topBar = new QWidget(this);
    auto* top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(8, 0, 16, 0);
    auto* cancel = new EditorPaintedButton(QSize(48, topBarHeight), [](QPainter& painter, const QRect& box) {
        QFont font = painter.font();
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("取消"));
    });
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setText(QStringLiteral("取消"));
    // Null is what tells the receiver of closed that nothing is to be placed.
    connect(cancel, &QAbstractButton::clicked, this, [this] { close(nullptr); });
    top->addWidget(cancel);
    top->addStretch(1);
    EditorPaintedButton* done = delegate.buildDoneWidget();
    done->setObjectName(QStringLiteral("captionDoneButton"));
    connect(done, &QAbstractButton::clicked, this, [this] { m_state->popWithResult(); });
    top->addWidget(done);

    m_sizeRow = new QWidget(this);
    auto* sizes = new QHBoxLayout(m_sizeRow);
    sizes->setContentsMargins(20, 0, 20, 0);
    sizes->setSpacing(0);
    EditorPaintedButton* bold = delegate.boldTagWidget();
    connect(bold, &QAbstractButton::clicked, this, [this] { m_state->tapBoldBtn(); });
    sizes->addWidget(bold);
    sizes->addWidget(EditorNum::hGap(24));
    sizes->addWidget(delegate.sliderLeftWidget());
    sizes->addWidget(EditorNum::hGap(8));
    m_slider = new CaptionSizeSlider;
    // Set before valueChanged is connected, so the starting size is not reported back to the
    // state.
    m_slider->setValue(qRound(m_state->fontSize));
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { m_state->setFontSize(value); });
    // The stretch of 1 gives the slider all the width the fixed items leave.
    sizes->addWidget(m_slider, 1);
    sizes->addWidget(EditorNum::hGap(8));
    sizes->addWidget(delegate.sliderRightWidget());
    sizes->addWidget(EditorNum::hGap(2));

    m_swatchRow = new QWidget(this);
    auto* swatches = new QHBoxLayout(m_swatchRow);
    swatches->setContentsMargins(20, 0, 20, 0);
    // A stretch before, between and after the swatches spreads them evenly over the row.
    swatches->addStretch(1);
    for (QRgb value : EditorPanelController::panelColors) {
        auto* swatch = new CircleColorWidget(QColor::fromRgba(value), m_state->selectedColor,
            [this](QColor color) { m_state->selectColor(color.rgba()); });
        m_swatches.append(swatch);
        swatches->addWidget(swatch);
        swatches->addStretch(1);
    }

    connect(m_state, &TextEditorPageState::changed, this, &TextEditorPage::followState);
    connect(m_field, &CaptionField::wantedHeightChanged, this, &TextEditorPage::relayout);
    m_field->installEventFilter(this);
    editor->installEventFilter(this);
    // Must come before followState(): applyStyle() announces a wanted height, and the relayout()
    // that follows reads the page's width and height.
    setGeometry(editor->rect());
    refreshBackdrop();
    followState();
    show();
    raise();
    // Until the field takes over, the page itself holds the focus, so keys end in its
    // keyPressEvent() and not in the editor below.
    setFocus(Qt::OtherFocusReason);
    // The field takes the focus a moment after the page opens, if the page
    // is still open then (the timer goes with the page).
    QTimer::singleShot(focusDelayMs, this, [this] { m_field->setFocus(Qt::OtherFocusReason); });
}

void TextEditorPage::close(FloatTextModel* result)
{
    // Once the page is closed nobody will be handed another caption, so it is deleted here; the
    // caller has given it up in either case.
    if (m_closed) {
        delete result;
        return;
    }
    // Set before the signal, so a receiver that calls close() again cannot cause a second one.
    m_closed = true;
    hide();
    Q_EMIT closed(result);
    // Deferred because close() runs inside the click of a button that belongs to this page.
    deleteLater();
}

void TextEditorPage::refreshBackdrop()
{
    QWidget* editor = parentWidget();
    if (!editor)
        return;
    // The editor alone, without this page; a quarter-size copy blurred with
    // a quarter of the sigma looks the same and costs little.
    const bool wasVisible = isVisible();
    setVisible(false);
    const QImage snapshot = editor->grab().toImage();
    // In the constructor the page is not visible yet and stays so until show().
    setVisible(wasVisible);
    // An 800 by 600 grab becomes 200 by 150, blurred with a sigma of 2.5. The lower bound of 1 by
    // 1 keeps a tiny editor from giving an empty image.
    const QSize small = (QSizeF(snapshot.size()) / 4).toSize().expandedTo(QSize(1, 1));
    m_backdrop
        = GaussianBlur::blurred(snapshot.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), blurSigma / 4);
    update();
}

void TextEditorPage::followState()
{
    for (CircleColorWidget* swatch : m_swatches)
        swatch->setSelection(m_state->selectedColor);
    // The slider holds whole numbers, so it is compared with the rounded size: at 20.4 a slider on
    // 20 is left alone.
    if (m_slider->value() != qRound(m_state->fontSize))
        m_slider->setValue(qRound(m_state->fontSize));
    m_field->applyStyle(m_state->style());
}

void TextEditorPage::relayout()
{
    const int w = width();
    const int h = height();
    m_topBar->setGeometry(0, 0, w, topBarHeight);
    m_swatchRow->setGeometry(0, h - swatchRowHeight, w, swatchRowHeight);
    m_sizeRow->setGeometry(0, h - swatchRowHeight - sizeRowHeight, w, sizeRowHeight);
    // Centred between the top bar and the two rows.
    const int spaceTop = topBarHeight;
    const int spaceBottom = h - swatchRowHeight - sizeRowHeight;
    // In a page 600 high the room runs from 44 to 523, so a field 79 high is put at 44 + (479 -
    // 79) / 2 = 244. If the room is smaller than the text the field is cut to it, and to 0 when
    // the rows meet the top bar.
    const int fieldHeight = qMin(m_field->wantedHeight(), qMax(0, spaceBottom - spaceTop));
    m_field->setGeometry(20, spaceTop + (spaceBottom - spaceTop - fieldHeight) / 2, qMax(0, w - 40), fieldHeight);
}

void TextEditorPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the quarter-size picture over the whole page; the smooth transform hint keeps its
    // pixels from showing as blocks.
    if (!m_backdrop.isNull())
        painter.drawImage(QRectF(rect()), m_backdrop);
    painter.fillRect(rect(), QColor(0, 0, 0, dimAlpha));
}

void TextEditorPage::mousePressEvent(QMouseEvent* event)
{
    // A click that no control takes gives the field the focus.
    event->accept();
    if (!m_field->hasFocus())
        m_field->setFocus(Qt::MouseFocusReason);
}

// Accepted and dropped, since an ignored key event would travel on to the parent, the editor.
void TextEditorPage::keyPressEvent(QKeyEvent* event) { event->accept(); }

void TextEditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool TextEditorPage::eventFilter(QObject* watched, QEvent* event)
{
    // Follows the editor's size; the new geometry leads through resizeEvent() to relayout(). The
    // backdrop is not taken again, only stretched to the new size when painted.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
