#pragma once

#include "app_export.h"
#include "widgets/imageEditor/FloatTextModel.h"

#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <optional>

class CaptionSizeSlider;
class CircleColorWidget;
class TextEditorPage;

// The caption field: frameless, see-through, its height following its text
// up to 50 lines (then it scrolls). Qt draws a text cursor by inverting what
// lies below it, never in a colour of its own, so the field draws its red
// cursor itself.
class APP_EXPORT CaptionField : public QTextEdit {
    Q_OBJECT
public:
    static constexpr QRgb cursorColor = 0xFFF83112;
    static constexpr int maxLines = 50;

    explicit CaptionField(QWidget* parent = nullptr);

    void applyStyle(const FloatTextModel::Style& style);
    // The height for the current text, one line to 50 lines.
    int wantedHeight() const;

Q_SIGNALS:
    void wantedHeightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the caption page holds while it is open: the chosen colour, size and
// weight, and the result it closes with.
class APP_EXPORT TextEditorPageState : public QObject {
    Q_OBJECT
public:
    static constexpr QRgb startColor = 0xFFFA4D32;
    static constexpr qreal startFontSize = 20;

    explicit TextEditorPageState(TextEditorPage* page);

    QRgb selectedColor = startColor;
    qreal fontSize = startFontSize;
    int fontWeight = QFont::Normal;

    FloatTextModel::Style style() const;
    void tapBoldBtn();
    void selectColor(QRgb color);
    void setFontSize(qreal size);
    // The caption the page would place now; the caller owns it.
    FloatTextModel* buildModel() const;
    void popWithResult();

Q_SIGNALS:
    void changed();

private:
    TextEditorPage* m_page;
};

// The caption page: laid over the editor (not a route), the editor blurred
// and darkened behind it, "取消" and "完成" at the top, the caption field in
// the middle, the weight and size row and the swatch row at the bottom.
class APP_EXPORT TextEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 160;
    static constexpr int topBarHeight = 44;
    static constexpr int sizeRowHeight = 36;
    static constexpr int swatchRowHeight = 41;
    static constexpr qreal blurSigma = 10;
    static constexpr int dimAlpha = 97; // 38 % of 255

    // Lays itself over `editor`, which it blurs behind it.
    explicit TextEditorPage(QWidget* editor);

    TextEditorPageState& state() const { return *m_state; }
    CaptionField* field() const { return m_field; }
    CaptionSizeSlider* slider() const { return m_slider; }
    QList<CircleColorWidget*> swatches() const { return m_swatches; }
    const QImage& backdrop() const { return m_backdrop; }

    // Closes the page; a result means "完成", none "取消".
    void close(FloatTextModel* result);
    // Takes the picture behind the page again (after the bars slid away).
    void refreshBackdrop();

Q_SIGNALS:
    // Once; the receiver owns the caption.
    void closed(FloatTextModel* result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void followState();

    TextEditorPageState* m_state;
    CaptionField* m_field;
    QWidget* m_topBar;
    QWidget* m_sizeRow;
    QWidget* m_swatchRow;
    CaptionSizeSlider* m_slider;
    QList<CircleColorWidget*> m_swatches;
    QImage m_backdrop;
    bool m_closed = false;
};
