#pragma once

#include "app_export.h"

#include <QObject>
#include <QSizeF>

#include <optional>

// Something placed on the picture that can be dragged about: its box's
// top-left corner in the captured area's coordinates, its size once laid
// out, and whether it is being dragged.
class APP_EXPORT BaseFloatModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    qreal top = 0;
    qreal left = 0;
    // Set once, after the first layout; never updated.
    std::optional<QSizeF> size;
    bool isSelected = false;
};
