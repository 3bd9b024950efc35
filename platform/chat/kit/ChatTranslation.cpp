/*
 * Finds the text for a key in the current table and fills in its placeholders, with one shared
 * instance holding the language and its table.
 */
#include "platform/chat/kit/ChatTranslation.h"

namespace kolvane::chat {

ChatTranslation& ChatTranslation::instance()
{
    static ChatTranslation translation;
    return translation;
}

void ChatTranslation::resetForTest() { instance().setLanguage(QStringLiteral("zh")); }

void ChatTranslation::setLanguage(const QString& language, const QHash<QString, QString>& table)
{
    m_language = language;
    m_table = table;
}

QString ChatTranslation::text(const QString& key, const Options& options) const
{
    // A key the table lacks serves as its own template, placeholders included.
    return fill(m_table.value(key, key), options);
}

QString ChatTranslation::fill(QString text, const Options& options)
{
    // Placeholders are filled in one pass, so a value that itself looks like a
    // placeholder is never replaced again.
    QString out;
    qsizetype from = 0;
    while (true) {
        const auto open = text.indexOf(QLatin1String("{{"), from);
        if (open < 0)
            break;
        const auto close = text.indexOf(QLatin1String("}}"), open + 2);
        // An opening without its closing braces ends the loop, and the tail is copied unchanged
        // below.
        if (close < 0)
            break;
        const auto name = text.mid(open + 2, close - open - 2);
        out += QStringView(text).mid(from, open - from);
        // An unknown name stays with its braces: "{{a}} {{b}}" with only a = 1 gives "1 {{b}}".
        if (options.contains(name))
            out += options.value(name);
        else
            out += QStringView(text).mid(open, close + 2 - open);
        from = close + 2;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace kolvane::chat
