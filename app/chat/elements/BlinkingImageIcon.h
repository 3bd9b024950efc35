#pragma once

#include "app_export.h"

#include <QWidget>

class QVariantAnimation;

// The loading placeholder of an avatar: a picture icon whose opacity runs from 0 to
// 1 and back, one second each way, while it is shown.
class APP_EXPORT BlinkingImageIcon : public QWidget {
    Q_OBJECT
public:
    explicit BlinkingImageIcon(QWidget* parent = nullptr);
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_animation;
    qreal m_opacity = 0;
};
