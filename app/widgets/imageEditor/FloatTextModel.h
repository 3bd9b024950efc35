#pragma once

#include "app_export.h"
#include "widgets/imageEditor/BaseFloatModel.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// A placed caption: its text as typed (line breaks included) and its style.
class APP_EXPORT FloatTextModel : public BaseFloatModel {
    Q_OBJECT
public:
    struct Style {
        QColor color;
        qreal fontSize = 20;
        int fontWeight = QFont::Normal;
    };

    static constexpr qreal padding = 4;
    static constexpr qreal minWidth = 10;
    static constexpr qreal maxWidth = 335;

    FloatTextModel(QString text, Style style, qreal left, qreal top, QObject* parent = nullptr);

    QString text;
    Style style;

    QFont font() const;
    // The caption box for its text: the text plus 4 on every side, as narrow
    // as the text allows but 10 to 335 wide; longer lines wrap inside.
    QSizeF layoutSize() const;
    // Sets size from the first layout; later calls change nothing.
    void settleSize();
    QRectF box() const;

    // Paints a caption's text in its box (4 inside each side), with the
    // dashed outline while it is dragged. Safe on a worker thread.
    static void paint(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& box,
        bool selected);
};
