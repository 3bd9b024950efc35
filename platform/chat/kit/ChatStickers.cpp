/*
 * Holds the fixed sticker and emoji tables and turns a sticker name into a picture. The tables are
 * built on first use and then shared by reference. picture() asks resolve() for a resource path,
 * then loads and scales it, and falls back on placeholder() when either step fails. resolve()
 * checks the bare name first and the assembled path second, and accepts just the folders of the
 * sets in sets(), so a new set must be listed there before its pictures can show.
 */
#include "platform/chat/kit/ChatStickers.h"

#include "platform/chat/kit/ChatThemeModel.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace kolvane::chat {

namespace {
QStringList numbered(const QString& prefix)
{
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << prefix + QStringLiteral("%1@2x.png").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}
} // namespace

const QString& ChatStickers::folder()
{
    static const QString path = QStringLiteral("assets/custom_face_resource/");
    return path;
}

const QList<ChatStickers::Set>& ChatStickers::sets()
{
    static const QList<Set> all = [] {
        QList<Set> list;
        list.append(Set { 4350, QStringLiteral("4350"), numbered(QStringLiteral("yz")) });
        list.append(Set { 4351, QStringLiteral("4351"), numbered(QStringLiteral("ys")) });
        list.append(Set { 4352, QStringLiteral("4352"), numbered(QStringLiteral("gcs")) });
        return list;
    }();
    return all;
}

QFont ChatStickers::emojiFont(const QFont& base)
{
    QFont font = base;
    QStringList families { QStringLiteral("Noto Color Emoji") };
    // When the base has no family list its single family is used, so the base font stays as the
    // fallback after the emoji font.
    families += base.families().isEmpty() ? QStringList { base.family() } : base.families();
    font.setFamilies(families);
    return font;
}

const QStringList& ChatStickers::emojis()
{
    static const QStringList all = QStringLiteral("😀 😃 😄 😁 😆 😅 😂 😉 😊 😇 😍 😘 😋 😜 😐 😑 😶 😏 😴 😌 "
                                                  "😛 "
                                                  "😒 😓 😔 😕 😲 😞 😟 😢 😭 😨 😩 😬 😱 😳 😵 😡 😠 😷 👍 👎 👏 🙏 "
                                                  "💪 "
                                                  "👌 ✌️ 🎉 🎂 🌹 ❤️ 💔 ⭐ 🔥 📷 📸 🎬 ☕")
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return all;
}

std::optional<QString> ChatStickers::resolve(const QString& name, const PathPart& prefix, const PathPart& suffix)
{
    // A peer's name is a bare file name: anything that could walk elsewhere is refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QStringLiteral("..")) || name.contains(QLatin1Char(':')))
        return std::nullopt;
    const QString path = (prefix ? prefix(name) : QString()) + name + (suffix ? suffix(name) : QString());
    for (const Set& set : sets()) {
        // The closing slash keeps a folder such as "43501" from passing as set 4350.
        const QString setFolder = folder() + QString::number(set.id) + QLatin1Char('/');
        if (!path.startsWith(setFolder))
            continue;
        const QString file = path.mid(setFolder.size());
        // The name has no slash by now, but the prefix or suffix may have added one; a path into a
        // subfolder, or back out through "..", ends here.
        if (file.contains(QLatin1Char('/')))
            return std::nullopt;
        const QString resource = QStringLiteral(":/") + path;
        return QFile::exists(resource) ? std::optional<QString>(resource) : std::nullopt;
    }
    return std::nullopt;
}

QPixmap ChatStickers::picture(const QString& name, const PathPart& prefix, const PathPart& suffix, int size)
{
    if (const auto path = resolve(name, prefix, suffix)) {
        QPixmap pixmap(*path);
        // A file that exists but cannot be decoded also ends in the placeholder. The size is a
        // bounding box: a 200 by 100 picture at size 128 becomes 128 by 64.
        if (!pixmap.isNull())
            return pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return placeholder(size);
}

QPixmap ChatStickers::placeholder(int size)
{
    // A dashed rounded square with a question mark, in the theme's weak text colour.
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = ChatThemeModel::instance().theme().weakTextColor;
    if (!colour.isValid())
        colour = Qt::gray;
    // Measures grow with the size: 128 gives a pen of 4, an inset of 12.8, a corner radius of 16
    // and a 64-pixel font. The lower bounds keep the pen and the letter visible at very small
    // sizes.
    QPen pen(colour, std::max(1, size / 32), Qt::DashLine);
    painter.setPen(pen);
    const qreal inset = size / 10.0;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 8.0, size / 8.0);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, size / 2));
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

} // namespace kolvane::chat
