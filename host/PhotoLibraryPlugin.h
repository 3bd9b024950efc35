#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; the photo library
// has no implementation on Linux here.
class PhotoLibraryPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit PhotoLibraryPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::PhotoLibrary, parent) {}
};
