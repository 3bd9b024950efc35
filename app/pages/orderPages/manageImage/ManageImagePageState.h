#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/baiduDisk/DriveFileEntry.h"
#include "models/baiduDisk/DriveMoveItem.h"
#include "models/order/RefinedPicListData.h"
#include "models/order/ServiceLimitData.h"
#include "models/order/SimpleOrderInfoData.h"
#include "services/core/HttpsClient.h"
#include "services/drive/BaiduDiskManager.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The pictures of one order as its pictures page holds them. One picture is
// one shared `BaiduImageFile`: the same object stands in a drive list
// (everything the listing found), a shown list (what a tab has loaded so far)
// and a tab list at once, so a selection mark set through one list is seen
// through all.
//
// The pictures live on the seller's cloud drive; the platform hands out an
// encrypted access token for the order and knows only a few facts (the public
// set, the life photo, the refining quota, the re-refine limit, the phase).
// The order folder is listed once per load, recursively; the tabs then page
// through the drive lists locally, 50 pictures at a time, the unprocessed
// pages at most one per 500 ms. `changed` asks the views to rebuild.
//
// Operations still under way when the state goes away end quietly at their
// next step.
class APP_EXPORT ManageImagePageState : public QObject {
    Q_OBJECT
public:
    using Picture = std::shared_ptr<BaiduImageFile>;
    using Pictures = QList<Picture>;

    static constexpr int PageSize = 50;
    static constexpr int PageSpacingMs = 500;
    static constexpr int RefreshDelayMs = 1000;
    static constexpr int RefineLimitAttribute = 16;

    static inline const QString RefinedPicListPath = QStringLiteral("/mobileapp/order/order_info/get_refined_pic_list");
    static inline const QString ServiceLimitPath = QStringLiteral("/mobileapp/order/order_info/get_service_limit");
    static inline const QString OrderAttrPath = QStringLiteral("/mobileapp/order/order_info/get_order_attr");
    static inline const QString PhasePath = QStringLiteral("mobileapp/order/orderlifecycle/get_only_order_phase");

    static inline const QString NoDriveAccessText = QStringLiteral("未获取到卖家百度网盘的授权信息");
    static inline const QString NoOrderInfoText = QStringLiteral("未获取到订单信息");
    static inline const QString BadBuyerNameText = QStringLiteral("买家名称含有不能用作文件夹名的字符，无法打开图片");
    // What an empty tab says when its pictures could not be had: "暂无数据"
    // and the like are kept for a drive that answered with none.
    static inline const QString LoadFailedText = QStringLiteral("加载失败");

    explicit ManageImagePageState(QObject* parent = nullptr);
    ~ManageImagePageState() override;

    qint64 orderId = 0;
    bool isGridView = false;
    HttpsClient client;
    qint64 sellerPhaseSort = 0;
    std::optional<SimpleOrderInfoData> orderInfo;
    QString baiduAccessToken;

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
    QList<RefinedPicListData> publicRefinedList;
    std::optional<RefinedPicListData> lifePhoto;

    int originalPage = 1;
    // How many entries of the unprocessed drive list the original tab has
    // paged in; pictures moved on the drive change the list under it.
    qsizetype unprocessedPaged = 0;
    int refinedPage = 1;
    bool hasMoreUnprocessed = true;
    bool hasMorePicked = true;
    bool hasMoreRefined = true;
    bool hasMoreBought = true;
    qint64 lastOriginalPageMs = 0;
    qint64 originalLimit = 0;
    qint64 serviceLimit = 0;
    qint64 refineLimit = 0;
    int currentIndex = 0;
    bool isSelectAll = false;
    std::shared_ptr<BaiduDiskManager> baiduDiskClient;
    int loadCount = 0;
    qint64 lastRequestMs = 0;
    bool notLoading = true;
    // The order folder has been listed at least once.
    bool listed = false;
    // The load ended before the pictures were known (no drive access, no
    // order summary, no listing): the empty tabs say so instead of "none".
    bool loadFailed = false;

    // A picture's tags, in the order they stand: "摄影推荐" (gold) when it is
    // recommended, "顾客预选" when the customer chose it and it is not yet to
    // be refined, "对外展示" when the platform shows it publicly, "人生照片"
    // (gold) when it is the order's life photo.
    struct Tag {
        QString text;
        bool golden = false;
        bool operator==(const Tag&) const = default;
    };
    QList<Tag> tagsOf(const Picture& picture) const;

    // Toasts of the loads stand over this view.
    void setContext(QWidget* context) { m_context = context; }
    QWidget* context() const { return m_context; }

    // Starts the first load and the two limit reads for `order`.
    void initState(qint64 order);

    // The drive access, the order summary, the order folder checked, then the
    // listing, the public set and the life photo; the phase check follows.
    // A failure ends the load with its message and empty tabs.
    QCoro::Task<> getImageListOnInit();
    // The order folder's name on the drive (order id, "_", buyer's name);
    // empty before the order summary was read.
    QString orderDirName() const;

    // Sorts one recursive listing of the order folder into the five drive
    // lists (emptying them and the shown lists first) and attaches originals.
    void sortListing(QList<DriveFileEntry> listing);
    // After a picture was moved on the drive (or added to it): the drive lists
    // hold it where the drive now does, so counts agree with the drive, and
    // its copies' paths name the folder they now lie in; `to` is one of the
    // four drive lists of the originals. A picture that lands among the
    // unprocessed ones is shown already and counts as paged in.
    void movedOnDrive(const Picture& picture, Pictures* to);
    // True when the picture at `picturePath` is a later version (re-refined or
    // re-uploaded) of the one a platform record names by `recordPath` (a whole
    // drive path, or a file name alone).
    static bool laterVersionOf(const QString& recordPath, const QString& picturePath);
    // Lists the order folder and refills the three tabs. A listing that
    // does not come leaves every list as it was and says so once.
    QCoro::Task<> getImageFromBaiduDisk();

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

    // The server reads; each changes nothing unless the platform answered as
    // expected, and asks for a rebuild in any case.
    QCoro::Task<> getPublicRefinedList();
    // Starts the public-set read and returns at once.
    void getAllRefinedPicList();
    QCoro::Task<> getLifePhoto();
    QCoro::Task<> getServiceLimit();
    QCoro::Task<> getRefineLimit();
    // Reads the order's phase and moves it on once pictures of the next
    // stage exist (5 → 6 unprocessed, 6 → 7 to refine, 7 → 8 refined).
    QCoro::Task<> checkOrderPhase();

    // The refining quota: the original limit plus the added count rounded up;
    // a count that is not a number adds nothing. The price is not read.
    static qint64 quotaOf(const ServiceLimitData& limit);

    // The picture menu and its folder moves ------------------------------

    static inline const QString MoveFailedText = QStringLiteral("操作失败，请重试");
    static inline const QString QuotaFullText = QStringLiteral("精修额度已满，请前往APP端付款扩容");
    static inline const QString ConfirmRefineText
        = QStringLiteral("确认精修后不可修改不可撤销，您确定选中该图用于精修吗？");
    static inline const QString LifePhotoText = QStringLiteral("一次拍摄只能选定一张人生照片，确定选中该张照片吗？");
    static inline const QString RefineLimitText = QStringLiteral("该图片已达重修上限");

    enum class MenuAction {
        Recommend, // "设为推荐" / "取消推荐"
        Pick, // "预选" / "取消预选"
        ConfirmRefine, // "确认精修"
        ShowPublicly, // "对外展示" / "取消展示"
        LifePhoto, // "设为人生照片"
        Reupload, // "重新上传"
        ReRefine, // "申请重修（剩余N次）"
        History, // "历史记录"
        DownloadSample, // "下载样图"
        DownloadOriginal, // "下载高清图"
    };
    struct MenuEntry {
        MenuAction action;
        QString text;
        bool operator==(const MenuEntry&) const = default;
    };
    // The entries for one picture, in their order, as the menu is built now.
    QList<MenuEntry> imageOperateMenu(const Picture& picture, bool isRefined, bool isBuyer) const;
    // Runs one entry for a picture; the status entries move it on the drive.
    QCoro::Task<> runMenuAction(MenuAction action, Picture picture, bool isRefined);

    // The other parts of the page (uploads, downloads, history, re-refine)
    // answer these entries; an entry without its handler is shown disabled.
    std::function<void(const Picture&)> onReupload;
    std::function<void(const Picture&)> onReRefine;
    std::function<void(const Picture&)> onHistory;
    std::function<void(const Picture&, bool isRefined, bool original)> onDownload;
    bool handles(MenuAction action) const;

    // One drive file: the same object, or the same drive file id (kept
    // through moves; two files that held one path in turn differ in it).
    static bool samePicture(const Picture& a, const Picture& b);
    static bool holds(const Pictures& list, const Picture& picture);
    bool isRecommended(const Picture& picture) const;
    bool isPreSelected(const Picture& picture) const;
    // Confirmed for refining (in the to-refine folder or past it): final, no
    // status entry moves it any more.
    bool isConfirmed(const Picture& picture) const;
    bool isShownPublicly(const Picture& picture) const;
    // Pieces of the compressed copy's name (without extension) split at "_edit".
    static int reRefineCount(const Picture& picture);

    // The moves of a status change, flag after flag (recommend, pre-select,
    // confirm), both copies of each picture, original first. False (with the
    // toast "操作失败，请重试") when a picture has no original, the order is
    // not loaded, or the drive's folders show a move not made; moves of
    // flags handled before stay. A picture is known in its destination by
    // its drive file ids, never by its name: a move whose answer was lost,
    // or that an earlier try made, is found there and counts as made. A
    // destination where another picture holds the name keeps both: the
    // moved one's copies take a name free in both folders, which the
    // picture then shows.
    QCoro::Task<bool> editOriginalPicStatus(Pictures pictures, std::optional<bool> isRecommended = std::nullopt,
        std::optional<bool> isPicked = std::nullopt, bool isBought = false);

    enum class MoveKind { Recommend, Unrecommend, Pick, Unpick, Buy };
    // `path` (of either copy) with its picture folder replaced by `folder`.
    static QString inFolder(const QString& path, const QString& folder);
    // Where the change takes a copy from, given its path as last listed or
    // as the last move left it.
    static QString movedFrom(QString path, MoveKind kind);
    static QString targetFolder(MoveKind kind);
    // The move entries of one change for these pictures: each picture's
    // original, then its compressed copy under the same name.
    static QList<BaiduDiskManager::KnownMove> moveItems(
        const Pictures& pictures, MoveKind kind, const QString& orderDirName);
    // The pictures' copies are where `landed` (in the order of moveItems)
    // says, under the names the drive holds them by.
    static void landedAs(const Pictures& pictures, const QList<DriveFileEntry>& landed);

signals:
    void changed();
    // A newer version of a picture took the place of `old` in the lists.
    void pictureReplaced(const ManageImagePageState::Picture& old, const ManageImagePageState::Picture& fresh);

private:
    static bool atEnd(int offset, int maximum);
    // A move of the menu: the picture leaves whichever of the unprocessed,
    // recommended and customer-choice lists held it for `to`.
    void shownIn(const Picture& picture, Pictures* to);
    // The drive access, the order summary, the checked folder; false when
    // the load ended there.
    QCoro::Task<bool> openOrder();
    void endLoadWith(const QString& message);
    // The lists failed to load: no page of them is waited for.
    void markLoadFailed();
    QPointer<QWidget> m_context;
};
