#pragma once

#include "app_export.h"

#include <stdexcept>
#include <string>

// A record could not be read: a required key is missing or has another type.
class APP_EXPORT JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const std::string& what)
        : std::runtime_error(what)
    {
    }
};
