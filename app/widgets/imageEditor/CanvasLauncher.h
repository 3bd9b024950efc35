#pragma once

#include <QColor>

// The editor's start values: the pen starts in the toolkit's standard red,
// even though the first swatch (a different red) is the one marked.
struct CanvasLauncher {
    QColor penColor = QColor::fromRgba(0xFFF44336);
};
