#pragma once

#include "app_export.h"

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolvane::chat {

// The sticker sets that ship with the client, in the bundled folders
// "assets/custom_face_resource/4350", "4351" and "4352", and the emoji characters of
// the sticker panel. A sticker message carries the set's number as its index and the
// sticker's name as its data; a name from a peer resolves only to a picture inside
// the bundled folders.
class APP_EXPORT ChatStickers {
public:
    using PathPart = std::function<QString(const QString& name)>;

    struct Set {
        int id = 0;
        QString title;
        QStringList names;
    };

    static const QString& folder();
    static const QList<Set>& sets();
    static const QStringList& emojis();
    // `base` with the colour emoji font tried first, for a text of emoji alone:
    // the desktop's own fonts draw many faces in outline, and which font a
    // face falls back to would otherwise differ from one emoji to the next.
    static QFont emojiFont(const QFont& base);

    // The resource path of the sticker's picture: prefix(name) + name + suffix(name)
    // under the bundled folders. Nothing for an empty name, one with a path separator
    // or "..", or one that names no bundled picture.
    static std::optional<QString> resolve(const QString& name, const PathPart& prefix, const PathPart& suffix);
    // The picture, or the unknown-sticker placeholder, at `size` pixels.
    static QPixmap picture(const QString& name, const PathPart& prefix, const PathPart& suffix, int size);
    static QPixmap placeholder(int size);
};

} // namespace kolvane::chat
