/*
 * Puts clipboard text behind HostPlugin's method table, filled by the constructor.
 */
#pragma once

#include "HostPlugin.h"

// Clipboard text.
class PasteboardPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit PasteboardPlugin(QObject* parent = nullptr);
};
