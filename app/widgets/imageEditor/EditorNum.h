#pragma once

#include "app_export.h"

class QWidget;

// Empty boxes used as fixed gaps between the editor's controls.
class APP_EXPORT EditorNum {
public:
    static QWidget* hGap(int width);
    static QWidget* vGap(int height);
};
