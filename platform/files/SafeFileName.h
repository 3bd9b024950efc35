#pragma once

#include "app_export.h"

#include <QString>
#include <QUrl>

// Names that come from outside (addresses, server records) become a plain base
// name before they touch the file system.
class APP_EXPORT SafeFileName {
public:
    // The address's last path segment, or empty when it is not a safe name.
    static QString fromUrl(const QUrl& url);
    // The name without invisible format characters (direction marks and
    // overrides, zero-width characters); empty for "", ".", "..", anything
    // with a separator, a NUL or a control character.
    static QString check(const QString& name);
    // Text to show for a name from a peer or a drive: its invisible format
    // characters taken out, so that it reads as the name it is.
    static QString withoutFormatCharacters(const QString& text);
};
