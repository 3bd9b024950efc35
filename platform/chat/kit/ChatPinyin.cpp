/*
 * Maps the first character of a name to a letter from "A" to "Z" or to "#". Latin letters are
 * mapped directly, while Han characters first pass through an ICU transliterator that is built
 * once and shared by later calls. If it cannot be built, Han names go under "#" too.
 */
#include "platform/chat/kit/ChatPinyin.h"

#include <QList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace kolvane::chat {

namespace {
// The static keeps ownership, so callers must not delete the result. It is null when creation
// failed, and call_once does not try again.
icu::Transliterator* hanToLatin()
{
    static std::unique_ptr<icu::Transliterator> transliterator;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transliterator.reset();
    });
    return transliterator.get();
}

bool isHan(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0x20000 && c <= 0x3134F);
}

QString latinLetterOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return QString(QChar(char16_t(c - 'a' + 'A')));
    if (c >= 'A' && c <= 'Z')
        return QString(QChar(char16_t(c)));
    return QStringLiteral("#");
}
} // namespace

QString ChatPinyin::initialTag(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("#");
    // toUcs4 joins surrogate pairs, so "𠮷" arrives whole as U+20BB7 and passes isHan; the first
    // QChar would be only half of it.
    const char32_t first = name.toUcs4().constFirst();
    if (!isHan(first))
        return latinLetterOf(first);
    icu::Transliterator* transliterator = hanToLatin();
    if (!transliterator)
        return QStringLiteral("#");
    const QString character = QString::fromUcs4(&first, 1);
    icu::UnicodeString text(reinterpret_cast<const UChar*>(character.utf16()), int32_t(character.size()));
    transliterator->transliterate(text);
    const QString latin = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
    if (latin.isEmpty())
        return QStringLiteral("#");
    // For example, "中" becomes "zhong", whose first letter gives "Z".
    return latinLetterOf(char32_t(latin.at(0).unicode()));
}

} // namespace kolvane::chat
