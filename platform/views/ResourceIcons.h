#pragma once

#include "app_export.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

class QAbstractButton;
class QLabel;

// The client's own icon set: alpha masks in the resources (":/icons/", drawn
// by scripts/make-icons.py), tinted with the colour of the place that shows
// them. Desktop icon themes and emoji fonts are missing on many installs and
// would show boxes or nothing there, so no icon is taken from either.
class APP_EXPORT ResourceIcons {
public:
    enum class Name {
        Back,
        Forward,
        Expand,
        Close,
        Plus,
        Check,
        Error,
        Warning,
        Dot,
        BellOff,
        ClearAll,
        PinTop,
        PinBottom,
        Delete,
        Play,
        Pause,
        Stop,
        Smile,
        Reply,
        Share,
        More,
        Settings,
        Grid,
        List,
        CheckboxOff,
        CheckboxOn,
        Sort,
        Folder,
        File,
        Text,
        Archive,
        Picture,
    };
    static QList<Name> all();
    static QString resourcePath(Name name);

    // `side` logical pixels square at `devicePixelRatio`; empty only when the
    // resource is missing.
    static QPixmap pixmap(Name name, const QColor& colour, int side, qreal devicePixelRatio = 1.0);
    static QIcon icon(Name name, const QColor& colour);

    // The icon of `button` (the picture of `label`) in the widget's own colour
    // of `role`, drawn again whenever its palette changes: a style sheet or a
    // themed parent colours a widget only after it was made. Calling again
    // changes the icon.
    static void setIcon(QAbstractButton* button, Name name, QPalette::ColorRole role = QPalette::ButtonText);
    static void setPixmap(QLabel* label, Name name, int side, QPalette::ColorRole role = QPalette::WindowText);
};
