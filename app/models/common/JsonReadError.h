#pragma once

#include "app_export.h"

#include <stdexcept>
#include <string>

// A stored or received value of the wrong JSON kind, passed to the caller that
// decides what a broken value means.
class APP_EXPORT JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const std::string& what) : std::runtime_error(what) {}
};
