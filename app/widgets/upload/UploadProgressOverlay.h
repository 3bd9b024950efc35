#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;

// Laid over a page's area while pictures upload: the area dims and takes the
// clicks there, and a small card in its centre shows how far the upload has
// come. Hidden it takes no room and no clicks. It follows the size of the
// widget it is placed on, so a page only creates it and sets its two values.
class APP_EXPORT UploadProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int CardSide = 150;
    static constexpr int CardRadius = 8;
    static constexpr int RingSide = 64;

    // `parent` is the area to cover.
    explicit UploadProgressOverlay(QWidget* parent, double progress = 0, bool isVisible = false);

    double progress() const { return m_progress; }
    // A fraction from 0 to 1; values outside are held to that range.
    void setProgress(double progress);
    bool isOverlayVisible() const { return m_visible; }
    void setOverlayVisible(bool visible);

    // "上传进度: " and the progress in whole percent.
    QString text() const;
    static QString textFor(double progress);
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void cover();

    double m_progress = 0;
    bool m_visible = false;
    QLabel* m_label;
};
