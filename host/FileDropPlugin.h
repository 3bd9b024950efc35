#pragma once

#include "HostPlugin.h"

class MainWindow;

// Files dragged onto the main window reach the library as events:
// "onDragEntered" (x, y), "onDragExited", "onDrop" (paths, x, y).
class FileDropPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit FileDropPlugin(MainWindow* window, QObject* parent = nullptr);
};
