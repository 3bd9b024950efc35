#include "platform/files/SafeFileName.h"

QString SafeFileName::fromUrl(const QUrl& url)
{
    // Split before decoding: an encoded "/" inside the last segment must not
    // turn into a folder step.
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        return {};
    const QByteArray segment = path.section(QLatin1Char('/'), -1).toLatin1();
    return check(QString::fromUtf8(QByteArray::fromPercentEncoding(segment)));
}

QString SafeFileName::withoutFormatCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        out.append(QStringView(QChar::fromUcs4(c)));
    }
    return out;
}

QString SafeFileName::check(const QString& given)
{
    // An invisible reordering mark turns "exe.gpj" around into a name that
    // reads as a picture; without them the name reads as it is.
    const QString name = withoutFormatCharacters(given);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    }
    return name;
}
