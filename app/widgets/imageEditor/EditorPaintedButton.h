#pragma once

#include "app_export.h"

#include <QAbstractButton>

#include <functional>

// A button of a fixed size whose whole look is one paint routine; the
// editor's controls are drawn this way because they are shapes, not text in
// a frame.
class APP_EXPORT EditorPaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    using PaintRoutine = std::function<void(QPainter& painter, const QRect& box)>;

    EditorPaintedButton(QSize size, PaintRoutine paint, QWidget* parent = nullptr);

    void setPaintRoutine(PaintRoutine paint);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    PaintRoutine m_paint;
};
