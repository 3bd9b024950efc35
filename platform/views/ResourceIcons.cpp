/*
 * Turns icon masks from the resources into coloured pixmaps and icons, and keeps those shown on
 * widgets in step with the palette. setIcon and setPixmap both go through tint, which gives a
 * widget one IconTint child; that child watches palette, style and polish events and asks icon or
 * pixmap for a new drawing when the colour has changed. Both look in a shared store first, and
 * pixmap draws what it lacks from a mask loaded once per name. The stores are plain static tables
 * holding QPixmap and QIcon without a lock, so calls belong on the GUI thread.
 */
#include "platform/views/ResourceIcons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {
struct IconFile {
    ResourceIcons::Name name;
    const char* file;
};

// Ties each name to the base name of its resource file. resourcePath searches it from the top and
// all() lists names in this order, so a name without a row has no path and is not listed.
constexpr IconFile Files[] = {
    { ResourceIcons::Name::Back, "back" },
    { ResourceIcons::Name::Forward, "forward" },
    { ResourceIcons::Name::Expand, "expand" },
    { ResourceIcons::Name::Close, "close" },
    { ResourceIcons::Name::Plus, "plus" },
    { ResourceIcons::Name::Check, "check" },
    { ResourceIcons::Name::Error, "error" },
    { ResourceIcons::Name::Warning, "warning" },
    { ResourceIcons::Name::Dot, "dot" },
    { ResourceIcons::Name::BellOff, "bell-off" },
    { ResourceIcons::Name::ClearAll, "clear-all" },
    { ResourceIcons::Name::PinTop, "pin-top" },
    { ResourceIcons::Name::PinBottom, "pin-bottom" },
    { ResourceIcons::Name::Delete, "delete" },
    { ResourceIcons::Name::Play, "play" },
    { ResourceIcons::Name::Pause, "pause" },
    { ResourceIcons::Name::Stop, "stop" },
    { ResourceIcons::Name::Smile, "smile" },
    { ResourceIcons::Name::Reply, "reply" },
    { ResourceIcons::Name::Share, "share" },
    { ResourceIcons::Name::More, "more" },
    { ResourceIcons::Name::Settings, "settings" },
    { ResourceIcons::Name::Grid, "grid" },
    { ResourceIcons::Name::List, "list" },
    { ResourceIcons::Name::CheckboxOff, "checkbox-off" },
    { ResourceIcons::Name::CheckboxOn, "checkbox-on" },
    { ResourceIcons::Name::Sort, "sort" },
    { ResourceIcons::Name::Folder, "folder" },
    { ResourceIcons::Name::File, "file" },
    { ResourceIcons::Name::Text, "text" },
    { ResourceIcons::Name::Archive, "archive" },
    { ResourceIcons::Name::Picture, "picture" },
};

// Draws its widget's icon again in the widget's current colour.
class IconTint : public QObject {
public:
    // Being a child of the widget, the tint is deleted with it, which is why a raw pointer to the
    // widget is enough.
    IconTint(QWidget* widget, ResourceIcons::Name name, int side, QPalette::ColorRole role)
        : QObject(widget)
        , m_widget(widget)
        , m_name(name)
        , m_side(side)
        , m_role(role)
    {
        // tint() finds an earlier tint by this object name. If the two strings differed, every
        // call would put another filter on the same widget.
        setObjectName(QStringLiteral("iconTint"));
        widget->installEventFilter(this);
        apply();
    }

    void change(ResourceIcons::Name name, int side, QPalette::ColorRole role)
    {
        m_name = name;
        m_side = side;
        m_role = role;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
                || event->type() == QEvent::Polish))
            apply();
        // False lets the event go on to the widget, which still has to handle it itself.
        return false;
    }

private:
    void apply()
    {
        const QColor colour = m_widget->palette().color(m_role);
        const qreal ratio = m_widget->devicePixelRatioF();
        // A polish or palette change that leaves the colour as it was (the
        // first show of every widget) keeps the icon drawn.
        if (m_drawn && m_drawnName == m_name && m_drawnSide == m_side && m_drawnColour == colour
            && m_drawnRatio == ratio)
            return;
        // The drawn values are noted before the widget is touched, so a nested apply() would find
        // nothing changed and return.
        m_drawn = true;
        m_drawnName = m_name;
        m_drawnSide = m_side;
        m_drawnColour = colour;
        m_drawnRatio = ratio;
        // A button gets an icon holding several sizes and picks among them, so m_side plays no
        // part in its drawing. A label gets exactly one pixmap of m_side logical pixels at its own
        // pixel ratio. Other widget types are left as they are.
        if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
            button->setIcon(ResourceIcons::icon(m_name, colour));
        else if (auto* label = qobject_cast<QLabel*>(m_widget))
            label->setPixmap(ResourceIcons::pixmap(m_name, colour, m_side, label->devicePixelRatioF()));
    }

    QWidget* m_widget;
    ResourceIcons::Name m_name;
    int m_side;
    QPalette::ColorRole m_role;
    bool m_drawn = false;
    ResourceIcons::Name m_drawnName {};
    int m_drawnSide = 0;
    QColor m_drawnColour;
    qreal m_drawnRatio = 0;
};

// Reuses the widget's tint if it has one. Only direct children are searched, so the tint of a
// nested widget is not mistaken for this one's. IconTint has no Q_OBJECT, hence the search for a
// plain QObject by name, followed by a dynamic_cast.
void tint(QWidget* widget, ResourceIcons::Name name, int side, QPalette::ColorRole role)
{
    auto* existing
        = dynamic_cast<IconTint*>(widget->findChild<QObject*>(QStringLiteral("iconTint"), Qt::FindDirectChildrenOnly));
    if (existing)
        existing->change(name, side, role);
    else
        new IconTint(widget, name, side, role);
}

// The mask once per run: every tint is drawn from it.
QImage maskOf(ResourceIcons::Name name)
{
    // A mask that could not be loaded is stored too, as a null image, so the resource is not tried
    // again.
    static QHash<int, QImage> masks;
    const int key = static_cast<int>(name);
    auto found = masks.constFind(key);
    if (found != masks.constEnd())
        return *found;
    const QImage mask = QImage(ResourceIcons::resourcePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    masks.insert(key, mask);
    return mask;
}
// The tints drawn so far. Emptied while the application object still
// exists: pixmaps must not outlive it.
struct Tints {
    QHash<QString, QPixmap> pixmaps;
    QHash<QPair<int, QRgb>, QIcon> icons;
};

Tints& tints()
{
    // The struct is never deleted; its tables are only cleared, by a routine that runs as the
    // application object is destroyed. References to it therefore stay valid until the end of the
    // run. The inner calls to tints() happen long after this initialiser has finished, so they do
    // not re-enter it.
    static Tints* const made = [] {
        qAddPostRoutine([] {
            tints().pixmaps.clear();
            tints().icons.clear();
        });
        return new Tints;
    }();
    return *made;
}
} // namespace

QList<ResourceIcons::Name> ResourceIcons::all()
{
    QList<Name> names;
    for (const IconFile& file : Files)
        names.append(file.name);
    return names;
}

// Back, for example, gives ":/icons/back.png".
QString ResourceIcons::resourcePath(Name name)
{
    for (const IconFile& file : Files) {
        if (file.name == name)
            return QStringLiteral(":/icons/") + QLatin1String(file.file) + QStringLiteral(".png");
    }
    return {};
}

QPixmap ResourceIcons::pixmap(Name name, const QColor& colour, int side, qreal devicePixelRatio)
{
    // Pages made again and again draw the same few tints: each is drawn once a run.
    QHash<QString, QPixmap>& drawn = tints().pixmaps;
    // All four inputs are in the key, the colour with its alpha. Side 16 at ratio 2 and side 32 at
    // ratio 1 both have 32 pixels but need separate entries, because the pixmap carries its ratio.
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(static_cast<int>(name))
                            .arg(colour.rgba())
                            .arg(side)
                            .arg(devicePixelRatio);
    const auto found = drawn.constFind(key);
    if (found != drawn.constEnd())
        return *found;
    const QImage mask = maskOf(name);
    // This return comes before the insert, so an empty pixmap is never stored.
    if (mask.isNull() || side <= 0)
        return {};
    // Side 16 at ratio 1.25 gives 20 device pixels. The lower bound of 1 keeps a tiny product from
    // rounding to an image without pixels.
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    QImage tinted = mask.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&tinted);
    // SourceIn keeps the alpha of the mask and takes the colour from the fill, so only the shape
    // is coloured. The two alphas multiply: a half-transparent colour gives a fainter icon.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), colour);
    // The painter has to let go of the image before it is moved into the pixmap.
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(tinted));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    drawn.insert(key, pixmap);
    return pixmap;
}

void ResourceIcons::setIcon(QAbstractButton* button, Name name, QPalette::ColorRole role)
{
    // Side 0 is only a filler here, since icon() works from its own list of sizes.
    tint(button, name, 0, role);
}

void ResourceIcons::setPixmap(QLabel* label, Name name, int side, QPalette::ColorRole role)
{
    tint(label, name, side, role);
}

QIcon ResourceIcons::icon(Name name, const QColor& colour)
{
    // The key has no pixel ratio: the pixmaps are made at ratio 1, and QIcon chooses among them by
    // pixel size, so a 16-pixel button at ratio 2 can use the 32-pixel one.
    QHash<QPair<int, QRgb>, QIcon>& made = tints().icons;
    const QPair<int, QRgb> key(static_cast<int>(name), colour.rgba());
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    QIcon icon;
    // Sizes a button asks for most, so that none is scaled from far away.
    for (const int side : { 16, 20, 24, 32, 48 })
        icon.addPixmap(pixmap(name, colour, side));
    made.insert(key, icon);
    return icon;
}
