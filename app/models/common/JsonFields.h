#pragma once

#include "app_export.h"
#include "models/common/JsonReadError.h"

#include <QString>

#include <nlohmann/json.hpp>

// Strict and lenient reading of single fields, for the places that read a key
// or two outside a record (records use the table in JsonRecord.h, whose kinds
// these share). The strict forms throw JsonReadError naming the key; the
// lenient ones give empty text, 0 or false. Integers are those of the signed
// 64-bit range.
class APP_EXPORT JsonFields {
public:
    using Json = nlohmann::ordered_json;

    static QString requireText(const Json& object, const char* key);
    static qint64 requireInteger(const Json& object, const char* key);
    static bool requireBool(const Json& object, const char* key);
    static const Json& require(const Json& object, const char* key);

    static QString text(const Json& object, const char* key);
    static qint64 integer(const Json& object, const char* key);
    static bool boolean(const Json& object, const char* key);

    // A number, or a text holding a decimal number; 0.0 otherwise.
    static double lenientReal(const Json& object, const char* key);

    static Json fromText(const QString& text);
    static QString toText(const Json& value);
};
