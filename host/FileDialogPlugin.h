#pragma once

#include "HostPlugin.h"

// File and folder pickers. The dialogs are opened modeless-async: the answer
// comes when the user closes them, without a nested event loop.
class FileDialogPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit FileDialogPlugin(QObject* parent = nullptr);
};
