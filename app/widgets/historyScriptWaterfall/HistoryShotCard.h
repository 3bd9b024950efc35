#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QTimer>
#include <QWidget>

// One earlier shot in the history picker: its first pictures as received
// and its texts. A click marks or unmarks it, a long press asks to remove it.
class APP_EXPORT HistoryShotCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int LongPressMs = 600;

    explicit HistoryShotCard(const MovieScriptData& shot, QWidget* parent = nullptr);

    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

Q_SIGNALS:
    void clicked();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_mark;
    bool m_marked = false;
    bool m_pressed = false;
    QTimer m_longPress;
};
