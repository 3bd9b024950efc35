#pragma once

#include "app_export.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "widgets/cardGrid/CardPixmapCache.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>

#include <QStyledItemDelegate>

class QStyleOptionButton;

#include <functional>
#include <optional>

class DriveThumbnails;
class PictureListModel;

// Paints a tab's pictures as list rows (check box, small picture, name, tags,
// size of the original and time) or as grid tiles (picture with its tags,
// name without extension, check box), and takes clicks on the check box.
// Pictures come from the drive thumbnails, decoded there at the size drawn.
class APP_EXPORT PictureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The shared pieces of the rows (for tests: each is painted once).
    const CardPixmapCache& stamps() const { return m_stamps; }
    // The mark of a picture that could not be fetched or decoded.
    static inline const QString FailedMarkPath = QStringLiteral(":/assets/icons/picture_failed.png");
    static constexpr int RowHeight = 44;
    static constexpr int ListThumb = 20;
    static constexpr int SizeBox = 200;
    static constexpr int TimeBox = 160;
    static constexpr int TrailingGap = 40;
    static constexpr int MaxTileWidth = 160;
    static constexpr int NameHeight = 18;
    static constexpr int GridCheck = 14;

    PictureDelegate(const ManageImagePageState* state, const PictureListModel* model, DriveThumbnails* thumbnails,
        bool grid, QObject* parent = nullptr);

    // The grid's cell for a view this wide: as many columns as fit tiles at
    // most 160 wide; a tile is 0.8 times as wide as it is high.
    static QSize cellSize(int viewWidth);
    void setCellSize(const QSize& size) { m_cell = size; }
    bool isGrid() const { return m_grid; }
    void setState(const ManageImagePageState* state) { m_state = state; }
    void setThumbnails(DriveThumbnails* thumbnails) { m_thumbnails = thumbnails; }

    // Where the parts of a row or tile stand inside `cell`.
    QRect checkRect(const QRect& cell) const;
    QRect pictureRect(const QRect& cell) const;
    QRect nameRect(const QRect& cell, const QString& name) const;

    // A check box was clicked: the picture and its new state.
    std::function<void(const ManageImagePageState::Picture&, bool ticked)> onTicked;
    // The picture or the name was clicked: the row.
    std::function<void(int row)> onOpened;

    // The size of the original ("0 B" and the like without one) and the time
    // of the compressed copy, as a row shows them.
    static QString sizeText(const BaiduImageFile& picture);
    static QString timeText(const BaiduImageFile& picture);
    // Whether the list row shows a picture (else a picture glyph): jpg, jpeg, png.
    static bool showsPicture(const DriveFileEntry& file);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    // The pieces drawn alike on many rows (tags, check boxes, the glyph of a
    // picture not shown small) are painted once and copied after.
    CardPixmapCache m_stamps { 2 * 1024 };
    // A font's measures, made again only when the font asked for changes.
    const QFontMetrics& metricsOf(const QFont& font) const;
    void drawCheck(QPainter* painter, const QStyleOptionButton& check, QStyle* style, const QWidget* widget) const;
    const QString& fontKey(const QFont& font) const;
    mutable QFont m_keyedFont;
    mutable QString m_fontKey;
    mutable QFont m_metricsFont;
    mutable std::optional<QFontMetrics> m_metrics;
    mutable QHash<QString, QSize> m_tagSizes;
    mutable QHash<qint64, QString> m_times;
    // A list row's name box for a name `nameWidth` wide.
    QRect listNameRect(const QRect& cell, int nameWidth) const;
    void paintPicture(QPainter* painter, const QRect& box, const DriveFileEntry& file, qreal radius) const;
    // A row's tags with their sizes, worked out once per paint of the row.
    struct SizedTag {
        ManageImagePageState::Tag tag;
        QSize size;
    };
    QList<SizedTag> sizedTags(const QFont& base, const ManageImagePageState::Picture& picture) const;
    void paintTags(QPainter* painter, QPoint at, const QFont& base, const QList<SizedTag>& tags, int rightLimit) const;

    const ManageImagePageState* m_state;
    const PictureListModel* m_model;
    DriveThumbnails* m_thumbnails;
    bool m_grid;
    QSize m_cell { MaxTileWidth, MaxTileWidth * 5 / 4 };
};
