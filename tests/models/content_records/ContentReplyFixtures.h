#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// Well-formed content replies, for the tests to spoil one key at a time.
namespace contentreplies {
using Json = nlohmann::ordered_json;
Json listedPost(qint64 id);
Json envelope(const Json& data);
Json listing();
Json editing();
Json topics();
Json users();
} // namespace contentreplies
