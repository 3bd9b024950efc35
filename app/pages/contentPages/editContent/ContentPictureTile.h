#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

// One picture of the post editor's grid: the compressed copy cropped to fill
// the tile with rounded corners, and a delete mark 4 px in from the bottom
// right corner. A click on the mark asks to remove; elsewhere it opens.
class APP_EXPORT ContentPictureTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int MarkSide = 15;

    ContentPictureTile(const QString& url, QWidget* parent = nullptr);

    QString url() const { return m_url; }
    QRect markRect() const;

Q_SIGNALS:
    void opened();
    void removeAsked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_url;
    QPoint m_pressAt;
    bool m_pressed = false;
};
