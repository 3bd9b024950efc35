#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QColor>
#include <QPixmap>

class QWidget;
class QLabel;

// The pieces a shot's card is made of, shared by the script page and the
// history picker: the first pictures of its lists and its grey text chips.
namespace ShotTiles {

enum class Icon { Picture, Light, Landscape, Edit, CheckCircle, Plus, Remove, Back };

// Pictures on the platform's bucket are fetched through its connection
// address (the loopback double in local runs); set once, before the first.
APP_EXPORT void routeBucketPictures();

// Icons drawn with paths (there is no icon set to take them from).
APP_EXPORT QPixmap icon(Icon kind, int side, const QColor& color);

// The first reference picture, `side` square and cropped to fill; a grey tile
// with a picture icon when the list is empty.
APP_EXPORT QWidget* referenceTile(const QString& firstUrl, int side, QWidget* parent);
// A small tile: the picture under a dark veil bearing the icon, or a grey
// tile with the icon.
APP_EXPORT QWidget* smallTile(const QString& firstUrl, Icon icon, int side, QWidget* parent);
// The camera position reads with one word wherever a shot is shown: cards,
// history cards and the detail view.
inline const QString CameraPositionLabel = QStringLiteral("机位：");

// "焦段：" + value; the label alone for an absent value.
APP_EXPORT QString labelled(const QString& label, const std::optional<QString>& value);
// A grey chip of text of `pixelSize`, wrapping over at most `maxLines` lines.
APP_EXPORT QLabel* chip(const QString& text, int pixelSize, int maxLines, QWidget* parent);

template <class Picture> QString firstUrl(const QList<Picture>& list)
{
    return list.isEmpty() ? QString() : list.first().imageUrl;
}

} // namespace ShotTiles
