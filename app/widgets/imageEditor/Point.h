#pragma once

#include <QPointF>

// One sampled pointer position of a stroke; the points of one press share
// its id, so the id is what keeps two strokes apart.
struct Point {
    QPointF offset;
    int pointerId = 0;

    bool operator==(const Point&) const = default;
};
