#pragma once

#include "app_export.h"

#include <stdexcept>
#include <string>

namespace kolvane::chat {

// A chat record's JSON had a key of the wrong type (absent keys and null take defaults).
class APP_EXPORT ChatJsonError : public std::runtime_error {
public:
    explicit ChatJsonError(const std::string& what) : std::runtime_error(what) { }
};

} // namespace kolvane::chat
