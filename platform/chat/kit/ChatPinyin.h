#pragma once

#include "app_export.h"

#include <QString>

namespace kolvane::chat {

// The letter a name is listed under in the A–Z lists: the first character of the
// name's pinyin (a Han first character through ICU's "Han-Latin; Latin-ASCII"),
// upper-cased. Only a Han first character is transliterated: any other character
// stays as it is, so "Émile" goes under "#" like a digit, a symbol, an emoji or an
// empty name.
class APP_EXPORT ChatPinyin {
public:
    static QString initialTag(const QString& name);
};

} // namespace kolvane::chat
