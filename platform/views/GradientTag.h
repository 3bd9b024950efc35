#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace kolvane::views {

// A small tag on a picture: one line of text in a box with rounded corners,
// filled with a left-to-right gradient.
class APP_EXPORT GradientTag : public QWidget {
    Q_OBJECT
public:
    GradientTag(const QString& text, int fontSize, const QColor& from, const QColor& to, const QColor& textColor,
        QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor fromColor() const { return m_from; }
    QColor toColor() const { return m_to; }
    QColor textColor() const { return m_textColor; }

    QSize sizeHint() const override;

    // The colours of one kind of tag, for views that paint tags themselves
    // (rows and tiles of a long list) instead of holding tag widgets.
    struct Look {
        QColor from;
        QColor to;
        QColor text;
    };
    static QSize sizeFor(const QFont& base, const QString& text, int fontSize);
    static void paint(
        QPainter* painter, const QRect& box, const QFont& base, const QString& text, int fontSize, const Look& look);
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_from;
    QColor m_to;
    QColor m_textColor;
};

// The gold tag ("摄影推荐", "人生照片").
class APP_EXPORT GoldenLabel : public GradientTag {
    Q_OBJECT
public:
    explicit GoldenLabel(const QString& text, int fontSize = 10, QWidget* parent = nullptr);
    static Look look();
};

// A tag in one colour fading to the same colour at alpha 200 ("顾客预选", "对外展示").
class APP_EXPORT SimpleLabel : public GradientTag {
    Q_OBJECT
public:
    SimpleLabel(const QString& text, int fontSize, const QColor& color, QWidget* parent = nullptr);
    // The order pages' tag blue (0xFF7E91FA), also the progress ring's arc.
    static QColor defaultColor();
    static Look look(const QColor& color = defaultColor());
};

} // namespace kolvane::views
