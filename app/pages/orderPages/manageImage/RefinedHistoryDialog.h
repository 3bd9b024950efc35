#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class BaiduDiskManager;
class QLabel;
class QPushButton;
class RefinedPictureHistory;

namespace kolvane::views {
class BeforeAfter;
}

// The history of one refined picture: the current version, then each earlier
// one, each shown against the chosen compare target with the before/after
// slider. The pictures come through the local picture cache, so opening the
// dialog again fetches nothing twice. Only its close icon closes it.
class APP_EXPORT RefinedHistoryDialog : public QWidget {
    Q_OBJECT
public:
    RefinedHistoryDialog(RefinedPictureHistory& history, std::shared_ptr<BaiduImageFile> current,
        std::shared_ptr<BaiduDiskManager> drive, qint64 limit, QWidget* parent = nullptr);

    // Over the window of `context`, 90 % of its width and height.
    void openOver(QWidget* context);

    QString title() const;
    // One block per version: the current one first when there are earlier ones.
    int blockCount() const { return int(m_blocks.size()); }
    // The version a block shows first, the one it is compared with, its chip.
    DriveFileEntry blockPicture(int block) const { return m_blocks.at(block).first; }
    DriveFileEntry blockTarget(int block) const;
    QPushButton* blockChip(int block) const { return m_blocks.at(block).chip; }
    QPushButton* closeButton() const { return m_close; }

signals:
    // Every picture wanted so far has been looked up.
    void picturesSettled();

private:
    struct Block {
        DriveFileEntry first;
        // -1 for the current version, else a position in the history.
        int index = -1;
        kolvane::views::BeforeAfter* view = nullptr;
        QPushButton* chip = nullptr;
    };

    QWidget* makeBlock(QWidget* parent, const DriveFileEntry& entry, int index, QSize area);
    void follow();
    QCoro::Task<> fetch(DriveFileEntry entry, QSize size);
    int effectiveIndex() const;

    QPointer<RefinedPictureHistory> m_history;
    std::shared_ptr<BaiduImageFile> m_current;
    std::shared_ptr<BaiduDiskManager> m_drive;
    qint64 m_limit = 0;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QList<Block> m_blocks;
    QHash<QString, QImage> m_images;
    int m_pending = 0;
};
