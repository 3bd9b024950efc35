#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <memory>

class BaiduDiskManager;

// The pictures of one order as its pictures page holds them. One picture is one
// shared `BaiduImageFile`: the same object stands in a drive list (everything
// the listing found), a shown list (what a tab has loaded so far) and a tab
// list at once, so a selection mark set through one list is seen through all.
//
// The order folder is listed once per load, recursively; the tabs then page
// through the drive lists locally, 50 pictures at a time, the unprocessed
// pages at most one per 500 ms. `changed` asks the views to rebuild.
class APP_EXPORT ManageImagePageState : public QObject {
    Q_OBJECT
public:
    using Picture = std::shared_ptr<BaiduImageFile>;
    using Pictures = QList<Picture>;

    static constexpr int PageSize = 50;
    static constexpr int ListingCount = 2000;
    static constexpr int PageSpacingMs = 500;
    static constexpr int RefreshDelayMs = 1000;

    explicit ManageImagePageState(QObject* parent = nullptr);
    ~ManageImagePageState() override;

    qint64 orderId = 0;
    bool isGridView = false;

    Pictures unprocessedDriveList;
    Pictures recommendedDriveList;
    Pictures pickedDriveList;
    Pictures boughtDriveList;
    Pictures refinedDriveList;
    Pictures originalTabList;
    Pictures refinedTabList;
    Pictures unprocessedList;
    Pictures recommendedList;
    Pictures pickedList;
    Pictures boughtList;
    Pictures refinedList;

    int originalPage = 1;
    int refinedPage = 1;
    bool hasMoreUnprocessed = true;
    bool hasMorePicked = true;
    bool hasMoreRefined = true;
    bool hasMoreBought = true;
    qint64 lastOriginalPageMs = 0;
    int currentIndex = 0;

    // Sorts one recursive listing of the order folder into the five drive
    // lists (emptying them and the shown lists first) and attaches originals.
    void sortListing(const QList<DriveFileEntry>& listing);
    // Lists the order folder with `drive` and refills the three tabs.
    QCoro::Task<> getImageFromBaiduDisk(BaiduDiskManager& drive, QString orderDirName);

    // The tab fillers; each emits `changed` when it changed a list.
    void getOriginalPicList(bool isRecommended = false, bool isPicked = false, bool isBought = false);
    void showNextRefinedPage();

    // Each completes one second later, once its tab has been refilled. Started
    // together, their steps run in start order (original, picked, refined).
    QCoro::Task<> refreshOriginalPage();
    QCoro::Task<> refreshPickedPage();
    QCoro::Task<> refreshRefinedPage();

    // A list or grid of the original or refined tab scrolled to `offset` of
    // `maximum`: at the end, the next page is shown (the original tab's at most
    // once per 500 ms). `grid` says which view reported it.
    void originalScrolled(bool grid, int offset, int maximum);
    void refinedScrolled(bool grid, int offset, int maximum);

signals:
    void changed();

private:
    static bool atEnd(int offset, int maximum);
};
