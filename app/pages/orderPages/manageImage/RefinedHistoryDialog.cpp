/*
 * Builds one block per version of a refined picture and shows in each that version against the one
 * chosen as compare target. The chosen index lives in the shared history object: a chip click
 * writes it there, and the change signal runs follow(), which redraws every block. Pictures arrive
 * one by one through coroutines that decode on a worker thread and fill a map by drive path, which
 * follow() reads. The constructor only wires the signal; openOver() builds the content and starts
 * the fetches, once per dialog.
 */
#include "pages/orderPages/manageImage/RefinedHistoryDialog.h"

#include "pages/orderPages/manageImage/RefinedPictureHistory.h"
#include "platform/files/SafeFileName.h"
#include "platform/views/BeforeAfter.h"
#include "services/core/FormatDate.h"
#include "services/drive/PictureCache.h"
#include "widgets/DialogManager.h"

#include "platform/views/ResourceIcons.h"
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using kolvane::views::BeforeAfter;

namespace {
// Runs on a worker thread, hence a QImage and no QPixmap. The target size is set before reading,
// so a large file is decoded small: 4000 x 3000 within 810 x 486 becomes 648 x 486. When the size
// cannot be told, the picture is read unscaled.
QImage decodeWithin(const QString& path, QSize area)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && area.isValid() && !area.isEmpty())
        reader.setScaledSize(full.scaled(area, Qt::KeepAspectRatio));
    return reader.read();
}

const char* const SelectedChip = "已选择";
const char* const ChooseChip = "设为对比";
} // namespace

RefinedHistoryDialog::RefinedHistoryDialog(RefinedPictureHistory& history, std::shared_ptr<BaiduImageFile> current,
    std::shared_ptr<BaiduDiskManager> drive, qint64 limit, QWidget* parent)
    : QWidget(parent)
    , m_history(&history)
    , m_current(std::move(current))
    , m_drive(std::move(drive))
    , m_limit(limit)
{
    setObjectName(QStringLiteral("refinedHistoryDialog"));
    setProperty("kind", "card");
    setAttribute(Qt::WA_StyledBackground);
    connect(&history.compareIndex, &ObservableInt::changed, this, [this] { follow(); });
}

QString RefinedHistoryDialog::title() const
{
    // The title names the requests one picture allows, as the menu counts
    // them: a refined picture counts as its first version, so a limit of
    // three leaves two requests.
    const qint64 requests = std::max<qint64>(0, m_limit - 1);
    return QStringLiteral("单图重修次数不超过") + QString::number(requests) + QStringLiteral("次");
}

// -1 stands for the current version. An index past the list, or a history already gone, falls back
// to it as well, so callers can use any other result as a position without checking.
int RefinedHistoryDialog::effectiveIndex() const
{
    if (!m_history)
        return -1;
    const qint64 index = m_history->compareIndex.value();
    return index >= 0 && index < m_history->historyList.size() ? int(index) : -1;
}

// Every block has the same target, so the block number is not used.
DriveFileEntry RefinedHistoryDialog::blockTarget(int) const
{
    const int index = effectiveIndex();
    return index < 0 ? m_current->file : m_history->historyList.at(index);
}

void RefinedHistoryDialog::openOver(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    const QSize windowSize = window ? window->size() : QSize(1000, 600);
    // A 1000 x 600 window gives a dialog of 900 x 540 and picture views of 810 x 486.
    setFixedSize(windowSize * 0.9);
    const QSize area = windowSize * 0.81;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    m_title = new QLabel(title(), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty("kind", "title");
    m_title->setAlignment(Qt::AlignCenter);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("historyClose"));
    m_close->setProperty("kind", "danger");
    ResourceIcons::setIcon(m_close, ResourceIcons::Name::Close);
    m_close->setIconSize(QSize(14, 14));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFixedSize(28, 28);
    connect(m_close, &QPushButton::clicked, this, [this] { DialogManager::finish(this, 0); });
    // As wide as the close button on the other side, so the title stays centred.
    bar->addSpacing(28);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_close);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("historyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* column = new QWidget(scroll);
    auto* entries = new QVBoxLayout(column);
    entries->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QList<DriveFileEntry> versions = m_history ? m_history->historyList : QList<DriveFileEntry>();
    // Without earlier versions there is nothing to compare: the title bar alone.
    for (int i = 0; i < versions.size(); ++i) {
        if (i == 0)
            entries->addWidget(makeBlock(column, m_current->file, -1, area));
        entries->addWidget(makeBlock(column, versions.at(i), i, area));
    }
    scroll->setWidget(column);
    layout->addWidget(scroll, 1);

    follow();
    QList<DriveFileEntry> wanted;
    if (!versions.isEmpty())
        wanted.append(m_current->file);
    wanted.append(versions);
    // Set before the first fetch starts: without a drive a fetch runs to its end at once, and a
    // count still growing could reach 0 too early. Two earlier versions make 3.
    m_pending = int(wanted.size());
    for (const DriveFileEntry& entry : std::as_const(wanted))
        fetch(entry, area * devicePixelRatioF());
    DialogManager::open(context, this, DialogManager::Closing::ByContentOnly);
}

QWidget* RefinedHistoryDialog::makeBlock(QWidget* parent, const DriveFileEntry& entry, int index, QSize area)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 12, 0, 12);
    auto* name = new QLabel(SafeFileName::withoutFormatCharacters(entry.fileName()), block);
    name->setTextFormat(Qt::PlainText);
    auto* date = new QLabel(FormatDate::int2DateTime(entry.serverCtime).value_or(QString()), block);
    date->setTextFormat(Qt::PlainText);
    date->setProperty("kind", "weak");
    layout->addWidget(name);
    layout->addWidget(date);

    auto* view = new BeforeAfter(block);
    view->setFixedSize(area);
    // A child of the view and in no layout, so it lies over the picture; follow() places it.
    auto* chip = new QPushButton(view);
    chip->setObjectName(QStringLiteral("compareChip"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 10px; padding: 2px 10px; }"));
    connect(chip, &QPushButton::clicked, this, [this, index] {
        if (m_history)
            m_history->compareIndex.setValue(index);
    });
    layout->addWidget(view);
    m_blocks.append(Block { entry, index, view, chip });
    return block;
}

void RefinedHistoryDialog::follow()
{
    const int target = effectiveIndex();
    const DriveFileEntry second = blockTarget(0);
    for (const Block& block : std::as_const(m_blocks)) {
        const bool chosen = block.index == target;
        block.chip->setText(QString::fromUtf8(chosen ? SelectedChip : ChooseChip));
        block.chip->setProperty("kind", chosen ? "primary" : "secondary");
        // A style sheet that selects on the kind property sees the new value only after a new
        // polish. Text and style come before adjustSize(), whose result places the chip 8 pixels
        // from the right and bottom edges: a chip 70 wide in a view of 810 starts at 732.
        block.chip->style()->unpolish(block.chip);
        block.chip->style()->polish(block.chip);
        block.chip->adjustSize();
        block.chip->move(
            block.view->width() - block.chip->width() - 8, block.view->height() - block.chip->height() - 8);
        // A picture not loaded yet, or failed, is missing from the map and gives a null pixmap.
        block.view->setImages(
            QPixmap::fromImage(m_images.value(block.first.path)), QPixmap::fromImage(m_images.value(second.path)));
    }
}

// Both parameters are copies, since the caller's loop moves on while this waits.
QCoro::Task<> RefinedHistoryDialog::fetch(DriveFileEntry entry, QSize size)
{
    const QPointer<RefinedHistoryDialog> self(this);
    QString error;
    std::optional<QString> path;
    if (m_drive)
        path = co_await PictureCache::getImagePath(m_drive, entry, &error);
    QImage image;
    if (self && path)
        image = co_await QtConcurrent::run(decodeWithin, *path, size);
    // The dialog can go away during either wait; no member may be touched after that.
    if (!self)
        co_return;
    if (!image.isNull())
        m_images.insert(entry.path, image);
    follow();
    // A picture that failed counts as well, so the signal comes after the last fetch whatever its
    // result.
    if (--m_pending == 0)
        emit picturesSettled();
}
