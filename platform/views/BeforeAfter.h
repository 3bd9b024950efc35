#pragma once

#include "app_export.h"

#include <QPixmap>
#include <QWidget>

namespace kolvane::views {

// Two pictures on top of each other and a thin vertical line the user drags
// sideways: left of the line the first ("before") picture, right of it the
// second. A new view shows only the first picture; new pictures keep the line.
class APP_EXPORT BeforeAfter : public QWidget {
    Q_OBJECT
public:
    explicit BeforeAfter(QWidget* parent = nullptr);

    void setImages(const QPixmap& beforeImage, const QPixmap& afterImage);
    // Share of the width left of the line; any value is kept within [0, 1].
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }

    QSize sizeHint() const override;

signals:
    void fractionChanged(qreal fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void dragTo(qreal x);
    QRectF pictureBox(const QPixmap& pixmap) const;

    QPixmap m_before;
    QPixmap m_after;
    qreal m_fraction = 1;
};

} // namespace kolvane::views
