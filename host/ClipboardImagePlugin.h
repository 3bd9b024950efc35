#pragma once

#include "HostPlugin.h"

// Clipboard pictures, passed as PNG bytes.
class ClipboardImagePlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit ClipboardImagePlugin(QObject* parent = nullptr);
};
