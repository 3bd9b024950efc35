/*
 * Lays out the shot edit dialog: delete and save on top, below them a draggable strip of reference
 * pictures ending in an add tile. The sheet keeps no picture list, only the count it needs for
 * placing; its owner passes the full list to setPictures() after a change. User actions leave as
 * signals, with a removal naming the picture's id. Thumbnails are decoded on worker threads, so
 * filling the strip does not wait for the files.
 */
#include "pages/editScriptPage/ShotEditSheet.h"

#include "platform/views/ReorderableGrid.h"
#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include <QFutureWatcher>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

using kolvane::views::ReorderableGrid;

namespace {
// A picture file shown at thumbnail size, decoded on a worker.
class Thumbnail : public QWidget {
public:
    Thumbnail(const QString& file, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(ShotEditSheet::Thumb, ShotEditSheet::Thumb);
        setCursor(Qt::OpenHandCursor);
        // Without a local file the tile stays on its placeholder.
        if (file.isEmpty())
            return;
        QPointer<Thumbnail> self(this);
        // The watcher belongs to the tile, so if the tile is deleted while decoding, the result is
        // dropped and the callback never runs.
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
            m_image = watcher->result();
            watcher->deleteLater();
            update();
        });
        // The worker captures a copy of the path and nothing of the widget, which may be gone
        // before it ends.
        watcher->setFuture(QtConcurrent::run([file] {
            QImageReader reader(file);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Decodes at about twice the tile size, enough for sharp display on dense screens
            // without holding the full picture. A 4000x3000 file comes out 2 * Thumb high and a
            // third wider. As the target is square, a rotation applied afterwards does not matter.
            // If the size cannot be read beforehand, the picture is decoded in full.
            if (size.isValid())
                reader.setScaledSize(
                    size.scaled(QSize(ShotEditSheet::Thumb, ShotEditSheet::Thumb) * 2, Qt::KeepAspectRatioByExpanding));
            return reader.read();
        }));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Covers three cases: no file, still decoding, and a file that could not be read.
        if (m_image.isNull()) {
            p.fillRect(rect(), palette().color(QPalette::Midlight));
            const QPixmap icon
                = ShotTiles::icon(ShotTiles::Icon::Picture, 32, palette().color(QPalette::PlaceholderText));
            p.drawPixmap(rect().center() - QPoint(16, 16), icon);
            return;
        }
        // Fills the tile and crops the overhang evenly. With a 400x200 image and a 100x100 tile,
        // scaled is 200x100, the factor is 400 / 200 = 2, and the source is the middle 200x200 of
        // the image.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        QRect source(QPoint(), size() * (qreal(m_image.width()) / qMax(1, scaled.width())));
        source.moveCenter(m_image.rect().center());
        p.drawImage(rect(), m_image, source);
    }

private:
    QImage m_image;
};

// The strip's end: transparent to the sheet's ground.
class Fade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        QColor ground = palette().color(QPalette::Base);
        // Both stops share the ground colour and differ only in alpha, so pictures beneath blend
        // into the sheet.
        QColor clear = ground;
        clear.setAlpha(0);
        g.setColorAt(0, clear);
        g.setColorAt(1, ground);
        p.fillRect(rect(), g);
    }
};
} // namespace

ShotEditSheet::ShotEditSheet(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setProperty("kind", "weak");
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setProperty("kind", "link");
    for (QPushButton* button : { m_delete, m_save }) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        QFont f = button->font();
        f.setPixelSize(17);
        button->setFont(f);
    }
    header->addWidget(m_delete);
    header->addStretch();
    header->addWidget(m_save);
    column->addLayout(header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("参考图片"), m_body);
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    body->addWidget(label);
    // This row has no layout: strip, fade and add tile overlap, and placeAddTile() sets their
    // geometry.
    m_stripRow = new QWidget(m_body);
    m_stripRow->setFixedHeight(Thumb + 16);
    m_strip = new ReorderableGrid(ReorderableGrid::Flow::Horizontal, m_stripRow);
    m_strip->setTileSize(QSize(Thumb, Thumb), Gap);
    // placeAddTile() counts the same AddWidth into the row's width; change both together.
    m_strip->setTrailingSpace(AddWidth);
    m_fade = new Fade(m_stripRow);
    m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_add = new QToolButton(m_stripRow);
    m_add->setObjectName(QStringLiteral("addTile"));
    m_add->setIcon(ShotTiles::icon(ShotTiles::Icon::Plus, 40, palette().color(QPalette::PlaceholderText)));
    m_add->setIconSize(QSize(40, 40));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setAutoRaise(true);
    m_add->setProperty("kind", "card");
    body->addWidget(m_stripRow);
    body->addStretch();
    column->addWidget(m_body, 1);

    connect(m_save, &QPushButton::clicked, this, &ShotEditSheet::saveClicked);
    connect(m_delete, &QPushButton::clicked, this, &ShotEditSheet::deleteClicked);
    connect(m_add, &QToolButton::clicked, this, &ShotEditSheet::addClicked);
    connect(m_strip, &ReorderableGrid::tileMoved, this, &ShotEditSheet::moved);
    // Starts in the empty state, with the add tile alone. It must come last, since it uses the
    // strip, the fade and the add tile.
    setPictures({});
}

// Rebuilds every tile, so each call decodes the files again. An empty list is valid and hides the
// strip.
void ShotEditSheet::setPictures(const QList<Picture>& pictures)
{
    QList<QWidget*> tiles;
    for (const Picture& picture : pictures) {
        auto* tile = new Thumbnail(picture.file, nullptr);
        auto* remove = new QToolButton(tile);
        // removeMark() finds the button by this name.
        remove->setObjectName(QStringLiteral("removeMark"));
        remove->setAutoRaise(true);
        remove->setIcon(ShotTiles::icon(ShotTiles::Icon::Remove, 15, palette().color(QPalette::Dark)));
        remove->setIconSize(QSize(15, 15));
        remove->setGeometry(Thumb - 20, 0, 20, 20);
        remove->setCursor(Qt::PointingHandCursor);
        // The id is captured rather than the index, because a drag can change a tile's place while
        // its id stays the same.
        const quint64 id = picture.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { Q_EMIT removeClicked(id); });
        tiles << tile;
    }
    // Must be set before placeAddTile(), which chooses its arrangement by this count.
    m_count = static_cast<int>(pictures.size());
    m_strip->setTiles(tiles);
    placeAddTile();
}

// The index follows the strip's present tile order; outside it the result is null.
QToolButton* ShotEditSheet::removeMark(int index) const
{
    const QList<QWidget*> tiles = m_strip->tiles();
    if (index < 0 || index >= tiles.size())
        return nullptr;
    return tiles.at(index)->findChild<QToolButton*>(QStringLiteral("removeMark"));
}

void ShotEditSheet::setSaving(bool saving) { m_save->setEnabled(!saving); }

void ShotEditSheet::setDeleting(bool deleting) { m_delete->setEnabled(!deleting); }

void ShotEditSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAddTile();
}

// Runs after each resize and each new list, as the row's width depends on both.
void ShotEditSheet::placeAddTile()
{
    const int height = Thumb + 16;
    if (m_count == 0) {
        // Alone: the add tile is a full tile.
        m_strip->hide();
        m_fade->hide();
        m_add->setGeometry(0, 0, Thumb, Thumb);
        return;
    }
    m_strip->show();
    // The row, at most the window's width less 8, ends in the fade and the add tile.
    const int available = window() ? window()->width() - 8 - 32 : m_stripRow->width();
    // The narrowest limit wins. Two pictures need 2 * (Thumb + Gap) + AddWidth, so the add tile
    // follows directly after them; with many pictures the row stops at the available width and the
    // add tile stays at its right end.
    const int rowWidth = qMin(qMin(m_stripRow->width(), available), m_count * (Thumb + Gap) + AddWidth);
    m_strip->setGeometry(0, 0, rowWidth, height);
    m_fade->setGeometry(rowWidth - AddWidth, 0, AddWidth, Thumb);
    m_fade->show();
    m_fade->raise();
    m_add->setGeometry(rowWidth - AddWidth, 0, AddWidth, Thumb);
    // Raised after the fade, which covers the same rectangle, so that the add tile is on top and
    // gets the clicks.
    m_add->raise();
}
