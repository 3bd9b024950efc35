#include "pages/orderPages/manageImage/ManageImagePageState.h"

#include "services/core/Clock.h"
#include "services/drive/BaiduDiskManager.h"

#include <QCoroTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace {

// The folder part of a drive path: everything before the last "/".
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

void appendRange(const ManageImagePageState::Pictures& from, qsizetype begin, qsizetype end,
    std::initializer_list<ManageImagePageState::Pictures*> to)
{
    for (qsizetype i = begin; i < end; ++i) {
        for (ManageImagePageState::Pictures* list : to) {
            list->append(from.at(i));
        }
    }
}

QCoro::Task<> waitMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

ManageImagePageState::ManageImagePageState(QObject* parent)
    : QObject(parent)
{
}

ManageImagePageState::~ManageImagePageState() = default;

void ManageImagePageState::sortListing(const QList<DriveFileEntry>& listing)
{
    for (Pictures* list : { &unprocessedDriveList, &recommendedDriveList, &pickedDriveList, &boughtDriveList,
             &refinedDriveList, &unprocessedList, &recommendedList, &pickedList, &boughtList, &refinedList }) {
        list->clear();
    }
    QHash<QString, DriveFileEntry> originals;
    for (const DriveFileEntry& entry : listing) {
        if (entry.isFolder()) {
            continue;
        }
        const QString dir = folderOf(entry.path);
        if (dir.contains(QStringLiteral("/压缩/"))) {
            Pictures* target = nullptr;
            if (dir.contains(QStringLiteral("/压缩/未处理原图"))) {
                target = &unprocessedDriveList;
            } else if (dir.contains(QStringLiteral("/压缩/已推荐原图"))) {
                target = &recommendedDriveList;
            } else if (dir.contains(QStringLiteral("/压缩/顾客初选"))) {
                target = &pickedDriveList;
            } else if (dir.contains(QStringLiteral("/压缩/待精修"))) {
                target = &boughtDriveList;
            } else if (dir.endsWith(QStringLiteral("/压缩/已精修"))) {
                target = &refinedDriveList; // history folders below it are not refined pictures
            }
            if (target) {
                target->append(std::make_shared<BaiduImageFile>(entry));
            }
        } else if (dir.contains(QStringLiteral("/原图/")) && !dir.contains(QStringLiteral("历史修改"))) {
            originals.insert(entry.fileName(), entry); // a later original of the same name wins
        }
    }
    // Originals are matched by file name alone, whatever picture folder they lie in.
    for (Pictures* list :
        { &unprocessedDriveList, &recommendedDriveList, &pickedDriveList, &boughtDriveList, &refinedDriveList }) {
        for (const Picture& picture : *list) {
            const auto found = originals.constFind(picture->file.fileName());
            if (found != originals.cend()) {
                picture->oriFile = *found;
            }
        }
    }
    // An empty tab shows its empty text at once rather than after the refresh.
    if (unprocessedDriveList.isEmpty()) {
        hasMoreUnprocessed = false;
    }
    if (pickedDriveList.isEmpty()) {
        hasMorePicked = false;
    }
    if (boughtDriveList.isEmpty()) {
        hasMoreBought = false;
    }
    if (refinedDriveList.isEmpty()) {
        hasMoreRefined = false;
    }
    emit changed();
}

QCoro::Task<> ManageImagePageState::getImageFromBaiduDisk(BaiduDiskManager& drive, QString orderDirName)
{
    const QList<DriveFileEntry> listing = co_await drive.getImgList(ListingCount, orderDirName, true);
    sortListing(listing);
    // Started together; each waits its second and they fill in start order.
    auto original = refreshOriginalPage();
    auto picked = refreshPickedPage();
    auto refined = refreshRefinedPage();
    co_await original;
    co_await picked;
    co_await refined;
}

void ManageImagePageState::getOriginalPicList(bool isRecommended, bool isPicked, bool isBought)
{
    bool changedList = false;
    if (isPicked && isBought) {
        if (boughtDriveList.isEmpty()) {
            hasMoreBought = false;
        }
        if (hasMoreBought) {
            boughtList = boughtDriveList;
            hasMoreBought = false;
            changedList = true;
        }
    } else if (isPicked) {
        if (pickedDriveList.isEmpty()) {
            hasMorePicked = false;
        }
        if (hasMorePicked) {
            // Only the first 50 customer choices are shown; there are no further pages.
            appendRange(pickedDriveList, 0, std::min<qsizetype>(PageSize, pickedDriveList.size()),
                { &pickedList, &originalTabList });
            if (pickedList.size() == pickedDriveList.size()) {
                hasMorePicked = false;
            }
            changedList = true;
        }
    } else if (isRecommended) {
        if (recommendedList.size() != recommendedDriveList.size()) {
            recommendedList = recommendedDriveList;
            originalTabList = recommendedDriveList + originalTabList;
            changedList = true;
        }
    } else {
        const qint64 now = Clock::currentMSecsSinceEpoch();
        if (now - lastOriginalPageMs < PageSpacingMs) {
            return;
        }
        lastOriginalPageMs = now;
        if (hasMoreUnprocessed) {
            const qsizetype begin = qsizetype(originalPage - 1) * PageSize;
            const qsizetype end = std::min<qsizetype>(qsizetype(originalPage) * PageSize, unprocessedDriveList.size());
            appendRange(unprocessedDriveList, begin, end, { &unprocessedList, &originalTabList });
            if (unprocessedList.size() >= unprocessedDriveList.size()) {
                hasMoreUnprocessed = false;
            }
            changedList = true;
        }
    }
    if (changedList) {
        emit changed();
    }
}

void ManageImagePageState::showNextRefinedPage()
{
    if (refinedDriveList.isEmpty()) {
        hasMoreRefined = false;
    }
    if (hasMoreRefined) {
        const qsizetype begin = qsizetype(refinedPage - 1) * PageSize;
        const qsizetype end = std::min<qsizetype>(qsizetype(refinedPage) * PageSize, refinedDriveList.size());
        appendRange(refinedDriveList, begin, end, { &refinedList, &refinedTabList });
        if (refinedList.size() >= refinedDriveList.size()) {
            hasMoreRefined = false;
        }
    }
    emit changed();
}

QCoro::Task<> ManageImagePageState::refreshOriginalPage()
{
    co_await waitMs(RefreshDelayMs);
    unprocessedList.clear();
    originalTabList.clear();
    recommendedList.clear();
    originalPage = 1;
    hasMoreUnprocessed = true;
    hasMorePicked = true;
    // A refresh is a new first page: the spacing of scrolled pages does not hold it back.
    lastOriginalPageMs = 0;
    getOriginalPicList();
    getOriginalPicList(true);
    emit changed();
}

QCoro::Task<> ManageImagePageState::refreshPickedPage()
{
    co_await waitMs(RefreshDelayMs);
    pickedList.clear();
    boughtList.clear();
    hasMorePicked = true;
    hasMoreBought = true;
    getOriginalPicList(false, true);
    getOriginalPicList(false, true, true);
    emit changed();
}

QCoro::Task<> ManageImagePageState::refreshRefinedPage()
{
    co_await waitMs(RefreshDelayMs);
    refinedList.clear();
    refinedTabList.clear();
    refinedPage = 1;
    hasMoreRefined = true;
    showNextRefinedPage();
}

bool ManageImagePageState::atEnd(int offset, int maximum) { return maximum > 10 && offset > maximum - 10; }

void ManageImagePageState::originalScrolled(bool grid, int offset, int maximum)
{
    if (unprocessedList.isEmpty() || !atEnd(offset, maximum) || grid != isGridView) {
        return;
    }
    if (Clock::currentMSecsSinceEpoch() - lastOriginalPageMs >= PageSpacingMs) {
        ++originalPage;
        getOriginalPicList();
    }
}

void ManageImagePageState::refinedScrolled(bool grid, int offset, int maximum)
{
    if (refinedList.isEmpty() || !atEnd(offset, maximum) || grid != isGridView) {
        return;
    }
    ++refinedPage;
    showNextRefinedPage();
}
