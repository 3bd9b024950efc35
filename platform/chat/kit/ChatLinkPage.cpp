/*
 * Turns the bytes of an HTML page into a link preview without building a document tree. read walks
 * from one meta tag to the next: findTag gives the start, readAttributes takes the tag apart and
 * returns where the search goes on, so the position moves forward through the page. The title
 * element is looked for when no og:title was found. The chosen texts then pass through plainText,
 * and a page that yields neither a title nor a description is marked as failed.
 */
#include "platform/chat/kit/ChatLinkPage.h"

#include <QStringView>
#include <QTextDocumentFragment>
#include <QtConcurrent>

namespace kolvane::chat {

namespace {
QString plainText(const QString& html, int limit)
{
    // Titles and attribute values are text with character references, never markup.
    QString raw = html;
    // Escaping the angle brackets first lets fromHtml resolve character references while it finds
    // no tags, so a bracketed word in a title is kept instead of swallowed. Ampersands are left
    // alone, because escaping them would turn the references into literal text.
    raw.replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    QString text = QTextDocumentFragment::fromHtml(raw).toPlainText().simplified();
    // The ellipsis counts towards the limit: with 200, a text of 201 code units becomes its first
    // 199 and the ellipsis.
    if (text.size() > limit)
        text = text.left(limit - 1) + QChar(0x2026);
    return text;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Where a tag named `name` ("<meta", "<title") starts at or after `from`, as
// a whole word; -1 when there is none.
qsizetype findTag(QStringView page, QLatin1StringView name, qsizetype from)
{
    while (true) {
        const qsizetype at = page.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
        const qsizetype after = at + name.size();
        // The character after the name decides: "metadata" is passed over when "meta" is sought,
        // while a name at the very end of the page counts as found.
        if (after >= page.size() || !isWordCharacter(page.at(after)))
            return at;
        from = after;
    }
}

struct MetaTag {
    QString key; // "property" followed by "name", lower case
    QString content;
};

// The attributes of the tag whose name ends just before `at`, up to its ">".
// Gives the position after the ">", or -1 when the page ends inside the tag.
qsizetype readAttributes(QStringView page, qsizetype at, MetaTag& tag)
{
    QString property;
    QString name;
    bool hasProperty = false;
    bool hasName = false;
    bool hasContent = false;
    const qsizetype size = page.size();
    while (at < size) {
        const QChar c = page.at(at);
        if (isSpace(c) || c == QLatin1Char('/')) {
            ++at;
            continue;
        }
        if (c == QLatin1Char('>')) {
            // The two values are simply joined, so a tag with property "og:title" and name "title"
            // gets the key "og:titletitle", which read does not match.
            tag.key = (property + name).toLower();
            return at + 1;
        }
        const qsizetype nameStart = at;
        while (at < size && !isSpace(page.at(at)) && page.at(at) != QLatin1Char('=') && page.at(at) != QLatin1Char('>')
            && page.at(at) != QLatin1Char('/'))
            ++at;
        const QStringView attribute = page.sliced(nameStart, at - nameStart);
        while (at < size && isSpace(page.at(at)))
            ++at;
        QStringView value;
        // An attribute without "=" keeps an empty value. A stray "=" where a name should start
        // gives an empty name, but the sign is consumed here, so the position still advances.
        if (at < size && page.at(at) == QLatin1Char('=')) {
            ++at;
            while (at < size && isSpace(page.at(at)))
                ++at;
            if (at >= size)
                return -1;
            const QChar quote = page.at(at);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                // A quoted value may hold spaces and ">", so only the same quote ends it. When
                // that is missing the whole reading stops, which keeps later tags from scanning
                // the rest of the page again.
                const qsizetype end = page.indexOf(quote, at + 1);
                if (end < 0)
                    return -1;
                value = page.sliced(at + 1, end - at - 1);
                at = end + 1;
            } else {
                const qsizetype valueStart = at;
                while (at < size && !isSpace(page.at(at)) && page.at(at) != QLatin1Char('>'))
                    ++at;
                value = page.sliced(valueStart, at - valueStart);
            }
        }
        // The first of each attribute counts, as in a browser.
        if (!hasProperty && attribute.compare(QLatin1StringView("property"), Qt::CaseInsensitive) == 0) {
            hasProperty = true;
            property = value.toString();
        } else if (!hasName && attribute.compare(QLatin1StringView("name"), Qt::CaseInsensitive) == 0) {
            hasName = true;
            name = value.toString();
        } else if (!hasContent && attribute.compare(QLatin1StringView("content"), Qt::CaseInsensitive) == 0) {
            hasContent = true;
            tag.content = value.toString();
        }
    }
    return -1;
}

QString titleOf(QStringView page)
{
    const qsizetype open = findTag(page, QLatin1StringView("<title"), 0);
    if (open < 0)
        return {};
    const qsizetype textStart = page.indexOf(QLatin1Char('>'), open);
    if (textStart < 0)
        return {};
    const qsizetype close = page.indexOf(QLatin1StringView("</title>"), textStart + 1, Qt::CaseInsensitive);
    if (close < 0)
        return {};
    return page.sliced(textStart + 1, close - textStart - 1).toString();
}
} // namespace

ChatLinkPreviewData ChatLinkPage::read(const QString& url, const QByteArray& body)
{
    const QString text = QString::fromUtf8(body);
    const QStringView page(text);
    QString ogTitle;
    QString ogDescription;
    QString description;
    for (qsizetype at = findTag(page, QLatin1StringView("<meta"), 0); at >= 0;) {
        MetaTag tag;
        // The tag's opening bracket and name are 5 characters, so the attributes start right
        // behind them.
        const qsizetype end = readAttributes(page, at + 5, tag);
        // What earlier tags gave is kept when the page ends inside this one.
        if (end < 0)
            break;
        // An empty content leaves the field open, so a later tag with the same key can still fill
        // it.
        if (tag.key == QLatin1String("og:title") && ogTitle.isEmpty())
            ogTitle = tag.content;
        else if (tag.key == QLatin1String("og:description") && ogDescription.isEmpty())
            ogDescription = tag.content;
        else if (tag.key == QLatin1String("description") && description.isEmpty())
            description = tag.content;
        at = findTag(page, QLatin1StringView("<meta"), end);
    }
    ChatLinkPreviewData preview;
    preview.url = url;
    preview.title = plainText(!ogTitle.isEmpty() ? ogTitle : titleOf(page), MaxTitle);
    preview.description = plainText(!ogDescription.isEmpty() ? ogDescription : description, MaxDescription);
    preview.failed = preview.title.isEmpty() && preview.description.isEmpty();
    return preview;
}

QFuture<ChatLinkPreviewData> ChatLinkPage::readAside(const QString& url, const QByteArray& body, QThreadPool* pool)
{
    // run copies its arguments into the task, so the caller's url and body need not outlive this
    // call.
    return QtConcurrent::run(pool, &ChatLinkPage::read, url, body);
}

} // namespace kolvane::chat
