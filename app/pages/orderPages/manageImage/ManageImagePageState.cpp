/*
 * Loads one order's pictures from the drive and the platform and keeps the lists that back the
 * page's tabs, tags and menus. A load opens the order, lists its folder, sorts the entries into
 * the drive lists, and then copies pages of those into the shown lists. The lists share the same
 * picture objects, so a changed path is seen through each list holding that picture. Menu actions
 * move files on the drive first and alter the lists only after success. The coroutines can outlive
 * the state: after a wait they check a guarded pointer before touching members, and changed()
 * announces results.
 */
#include "pages/orderPages/manageImage/ManageImagePageState.h"

#include "pages/orderPages/manageImage/RefinedPictureHistory.h"

#include "models/common/ResponseEnvelope.h"
#include "models/order/OnlyOrderPhaseModel.h"
#include "models/order/RefinedPicListModel.h"
#include "models/order/ServiceLimitModel.h"
#include "services/core/Clock.h"
#include "services/core/LoggerManager.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/order/GetOrderInfoServe.h"
#include "services/order/OrderReplyToken.h"
#include "services/order/UpdateOrderServe.h"
#include "widgets/CustomSnackbar.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// Appends the pictures from begin up to, but not including, end to each target list. The targets
// receive the same shared pictures, not copies of them. The caller keeps end within the source's
// size; an empty range appends nothing.
void appendRange(const ManageImagePageState::Pictures& from, qsizetype begin, qsizetype end,
    std::initializer_list<ManageImagePageState::Pictures*> to)
{
    for (qsizetype i = begin; i < end; ++i) {
        for (ManageImagePageState::Pictures* list : to) {
            list->append(from.at(i));
        }
    }
}

// The timer lives in the coroutine's own frame, so it lasts exactly as long as the wait, and the
// event loop keeps running meanwhile. The state may be destroyed during the wait, which is why
// callers check their pointer afterwards.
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

// Rebuilds the drive lists in three passes: sort the entries by folder, pair each picture with the
// original in its parallel folder, then give the unpaired ones an original by name alone. The
// shown lists are emptied here and filled again by the refresh coroutines; the two combined tab
// lists are left as they are until those run.
void ManageImagePageState::sortListing(QList<DriveFileEntry> listing)
{
    for (Pictures* list : { &unprocessedDriveList, &recommendedDriveList, &pickedDriveList, &boughtDriveList,
             &refinedDriveList, &unprocessedList, &recommendedList, &pickedList, &boughtList, &refinedList }) {
        list->clear();
    }
    unprocessedPaged = 0;
    // Originals by file name, as positions in the listing: an entry is copied
    // only when it is matched. One name may stand for several pictures (a
    // recommended IMG_1 and another IMG_1 uploaded since), hence all of them.
    DriveFileEntry* const entries = listing.data();
    const qsizetype count = listing.size();
    QMultiHash<QString, qsizetype> originals;
    originals.reserve(count);
    const QString compressedPart = QStringLiteral("/压缩/");
    const QString originalPart = QStringLiteral("/原图/");
    // What a folder holds: the pictures of one drive list, originals, or
    // neither. A listing gives a folder's entries one after another, so a
    // folder is looked at once, not once per entry.
    enum class Holds { Nothing, Pictures, Originals };
    // Held as a string of its own because the entry's path, which the view points into, is moved
    // away once the entry becomes a picture.
    QString lastDir;
    Holds lastHolds = Holds::Nothing;
    Pictures* lastTarget = nullptr;
    bool haveLast = false;
    for (qsizetype i = 0; i < count; ++i) {
        DriveFileEntry& entry = entries[i];
        if (entry.isFolder()) {
            continue;
        }
        const QStringView dir
            = QStringView(entry.path).left(std::max<qsizetype>(0, entry.path.lastIndexOf(QLatin1Char('/'))));
        if (!haveLast || dir != lastDir) {
            haveLast = true;
            lastDir = dir.toString();
            lastHolds = Holds::Nothing;
            lastTarget = nullptr;
            // The slash at the end of the pattern means a file lying directly in "压缩" is ignored:
            // its folder ends with "/压缩" and does not contain "/压缩/".
            if (dir.contains(compressedPart)) {
                if (dir.contains(QStringLiteral("/压缩/未处理原图"))) {
                    lastTarget = &unprocessedDriveList;
                } else if (dir.contains(QStringLiteral("/压缩/已推荐原图"))) {
                    lastTarget = &recommendedDriveList;
                } else if (dir.contains(QStringLiteral("/压缩/顾客初选"))) {
                    lastTarget = &pickedDriveList;
                } else if (dir.contains(QStringLiteral("/压缩/待精修"))) {
                    lastTarget = &boughtDriveList;
                } else if (dir.endsWith(QStringLiteral("/压缩/已精修"))) {
                    lastTarget = &refinedDriveList; // history folders below it are not refined pictures
                }
                lastHolds = lastTarget ? Holds::Pictures : Holds::Nothing;
            } else if (dir.contains(originalPart) && !dir.contains(QStringLiteral("历史修改"))) {
                lastHolds = Holds::Originals;
            }
        }
        if (lastHolds == Holds::Pictures) {
            lastTarget->append(std::make_shared<BaiduImageFile>(std::move(entry)));
        } else if (lastHolds == Holds::Originals) {
            originals.insert(entry.fileName(), i);
        }
    }
    // A picture's original is the one of its name in the parallel folder (the
    // same picture folder under "原图"); only a picture without one there
    // takes the latest original of its name that no picture owns that way,
    // as after a move that reached one copy only. The first picture to take
    // an entry takes the listing's entry; another gets a copy of it. Who took
    // an entry is kept by its position in the listing.
    std::vector<const BaiduImageFile*> takenBy(originals.isEmpty() ? 0 : std::size_t(count), nullptr);
    std::vector<bool> ownedThere(originals.isEmpty() ? 0 : std::size_t(count), false);
    // Gives the name of the folder directly around a file: "/x/原图/待精修/a.jpg" and "/x/压缩/待精修/a.jpg"
    // both yield "待精修", which is how the two parallel folders are matched. The result is a view
    // into the path passed in, so that string must stay unchanged while the view is used.
    const auto folderOf = [](const QString& path) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const qsizetype before = slash > 0 ? path.lastIndexOf(QLatin1Char('/'), slash - 1) : -1;
        return slash > 0 ? QStringView(path).mid(before + 1, slash - before - 1) : QStringView();
    };
    // Only the by-name pass can reach the copying branch. The parallel-folder pass marks an entry
    // as owned when it takes it, and neither pass offers an owned entry again.
    const auto take = [&](const Picture& picture, qsizetype at) {
        const BaiduImageFile*& taken = takenBy[std::size_t(at)];
        if (!taken) {
            picture->oriFile = std::move(entries[at]);
            taken = picture.get();
        } else {
            picture->oriFile = taken->oriFile;
        }
    };
    const std::initializer_list<Pictures*> driveLists
        = { &unprocessedDriveList, &recommendedDriveList, &pickedDriveList, &boughtDriveList, &refinedDriveList };
    // This pass must finish for all lists before the by-name pass starts. Otherwise a picture
    // without a parallel original could take one that belongs to a picture in a later list.
    for (Pictures* list : driveLists) {
        if (originals.isEmpty())
            break;
        for (const Picture& picture : *list) {
            const QStringView folder = folderOf(picture->file.path);
            const auto [first, last] = originals.equal_range(picture->file.fileName());
            for (auto it = first; it != last; ++it) {
                // Taken entries are moved out: their folder is read before.
                const qsizetype at = *it;
                if (!ownedThere[std::size_t(at)] && folderOf(entries[at].path) == folder) {
                    ownedThere[std::size_t(at)] = true;
                    take(picture, at);
                    break;
                }
            }
        }
    }
    for (Pictures* list : driveLists) {
        if (originals.isEmpty())
            break;
        for (const Picture& picture : *list) {
            if (picture->oriFile)
                continue;
            // The latest is the highest position in the listing. With originals of one name at
            // positions 4 and 9, where 9 is already owned by its parallel picture, 4 is taken; if
            // both are owned, the picture stays without an original and moveItems later skips it.
            qsizetype latest = -1;
            const auto [first, last] = originals.equal_range(picture->file.fileName());
            for (auto it = first; it != last; ++it) {
                if (!ownedThere[std::size_t(*it)])
                    latest = std::max(latest, *it);
            }
            if (latest >= 0)
                take(picture, latest);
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

// Lists the order's folder and refills the lists from it. A missing drive handle is treated like a
// failed listing. The tabs are marked as failed only if no listing has ever succeeded, so a failed
// reload keeps the rows already there.
QCoro::Task<> ManageImagePageState::getImageFromBaiduDisk()
{
    const QPointer<ManageImagePageState> self(this);
    // The handle stays alive for the listing even should the page close meanwhile.
    const std::shared_ptr<BaiduDiskManager> drive = baiduDiskClient;
    std::optional<QList<DriveFileEntry>> listing;
    if (drive)
        // Every page: a picture whose original lies past a cap would show no
        // size and could be neither fetched nor moved.
        listing = co_await drive->listImages(BaiduDiskManager::Everything, orderDirName(), true);
    if (!self)
        co_return;
    if (!listing) {
        // No answer is not an empty folder: the rows shown stay, and a page
        // that has shown none yet says it failed rather than "暂无数据".
        if (!listed)
            markLoadFailed();
        if (m_context)
            showErrorToast(m_context, ResponseEnvelope::NoReplyMessage);
        emit changed();
        co_return;
    }
    listed = true;
    loadFailed = false;
    sortListing(std::move(*listing));
    // Started together; each waits its second and they fill in start order.
    auto original = refreshOriginalPage();
    auto picked = refreshPickedPage();
    auto refined = refreshRefinedPage();
    co_await original;
    co_await picked;
    co_await refined;
}

// Fills one shown list per call, chosen by the flags: picked with bought gives the to-refine list,
// picked alone the customer's choices, recommended the recommended pictures, and otherwise the
// next page of unprocessed pictures. Bought without picked does not select the to-refine list. It
// signals only if a list really changed.
void ManageImagePageState::getOriginalPicList(bool isRecommended, bool isPicked, bool isBought)
{
    bool changedList = false;
    if (isPicked && isBought) {
        if (boughtDriveList.isEmpty()) {
            hasMoreBought = false;
        }
        if (hasMoreBought) {
            // The to-refine list is taken over whole, without pages, and is not added to the
            // original tab. Clearing the flag keeps it from being copied again until a refresh
            // sets it.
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
        // Equal sizes are read as already shown, which keeps a repeated call from putting the
        // recommended pictures into the tab a second time. They go in front of whatever the tab
        // holds.
        if (recommendedList.size() != recommendedDriveList.size()) {
            recommendedList = recommendedDriveList;
            originalTabList = recommendedDriveList + originalTabList;
            changedList = true;
        }
    } else {
        const qint64 now = Clock::currentMSecsSinceEpoch();
        // A view near its end can report many scroll steps in a row; those coming within the
        // spacing are dropped, so one sweep does not load page after page.
        if (now - lastOriginalPageMs < PageSpacingMs) {
            return;
        }
        lastOriginalPageMs = now;
        if (hasMoreUnprocessed) {
            // From where the last page ended: a picture moved away meanwhile
            // neither skips nor repeats one.
            const qsizetype begin = std::min(unprocessedPaged, unprocessedDriveList.size());
            const qsizetype end = std::min<qsizetype>(begin + PageSize, unprocessedDriveList.size());
            appendRange(unprocessedDriveList, begin, end, { &unprocessedList, &originalTabList });
            unprocessedPaged = end;
            if (unprocessedPaged >= unprocessedDriveList.size()) {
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
        // Pages count from 1. With 120 refined pictures and pages of 50, page 1 covers positions 0
        // to 49, page 2 covers 50 to 99, and page 3 covers 100 to 119 because the end is cut at
        // the list's size. After that nothing more is appended.
        const qsizetype begin = qsizetype(refinedPage - 1) * PageSize;
        const qsizetype end = std::min<qsizetype>(qsizetype(refinedPage) * PageSize, refinedDriveList.size());
        appendRange(refinedDriveList, begin, end, { &refinedList, &refinedTabList });
        if (refinedList.size() >= refinedDriveList.size()) {
            hasMoreRefined = false;
        }
    }
    emit changed();
}

// Starts the original tab again from its first page. The unprocessed page is loaded before the
// recommended pictures, and since those are put in front, the tab ends up with the recommended
// ones on top.
QCoro::Task<> ManageImagePageState::refreshOriginalPage()
{
    const QPointer<ManageImagePageState> self(this);
    co_await waitMs(RefreshDelayMs);
    if (!self)
        co_return;
    unprocessedList.clear();
    originalTabList.clear();
    recommendedList.clear();
    originalPage = 1;
    unprocessedPaged = 0;
    hasMoreUnprocessed = true;
    hasMorePicked = true;
    // A refresh is a new first page: the spacing of scrolled pages does not hold it back.
    lastOriginalPageMs = 0;
    getOriginalPicList();
    getOriginalPicList(true);
    emit changed();
}

// Refills the customer's choices and the to-refine list. It does not clear the combined original
// tab list, though it appends the choices there, so it has to run after refreshOriginalPage has
// emptied that list.
QCoro::Task<> ManageImagePageState::refreshPickedPage()
{
    const QPointer<ManageImagePageState> self(this);
    co_await waitMs(RefreshDelayMs);
    if (!self)
        co_return;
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
    const QPointer<ManageImagePageState> self(this);
    co_await waitMs(RefreshDelayMs);
    if (!self)
        co_return;
    refinedList.clear();
    refinedTabList.clear();
    refinedPage = 1;
    hasMoreRefined = true;
    showNextRefinedPage();
}

// True within the last 10 units of the scroll range. With a maximum of 500, an offset of 491
// counts as the end and 490 does not. A range of 10 or less never counts, so a view that hardly
// scrolls does not ask for pages this way.
bool ManageImagePageState::atEnd(int offset, int maximum) { return maximum > 10 && offset > maximum - 10; }

// Reports from the view that is not in use, the grid while the list is shown or the reverse, are
// ignored, as are those arriving before a first page is there. Which pictures come next is decided
// by unprocessedPaged, not by the page number raised here.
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

// The order id is set first because the three loads read it for their requests as soon as they
// start.
void ManageImagePageState::initState(qint64 order)
{
    orderId = order;
    // Not awaited: each ends by itself and asks for a rebuild.
    getImageListOnInit();
    getRefineLimit();
    getServiceLimit();
}

// Empty until openOrder has stored the order's details, because the folder name is built from the
// order id and the buyer's name. editOriginalPicStatus relies on this and refuses to move anything
// while the name is empty.
QString ManageImagePageState::orderDirName() const
{
    return orderInfo ? BaiduDiskManager::orderDirName(orderId, orderInfo->buyerName) : QString();
}

// Clears the "more to come" flags so that no tab goes on waiting for a page. It does not signal;
// the callers emit changed() themselves once they have shown their message.
void ManageImagePageState::markLoadFailed()
{
    loadFailed = true;
    hasMoreUnprocessed = false;
    hasMorePicked = false;
    hasMoreBought = false;
    hasMoreRefined = false;
}

void ManageImagePageState::endLoadWith(const QString& message)
{
    // Nothing more is coming: the tabs show their empty texts, not a ring for ever.
    notLoading = true;
    markLoadFailed();
    if (m_context)
        showErrorToast(m_context, message);
    emit changed();
}

// Runs one whole load. A call too soon after the last one, or while a load is still running, does
// nothing. The order is opened only on the first successful pass; later loads reuse the drive
// handle and order details stored then. When opening fails, endLoadWith has already ended the
// loading state, so returning here leaves no ring turning.
QCoro::Task<> ManageImagePageState::getImageListOnInit()
{
    const QPointer<ManageImagePageState> self(this);
    const qint64 now = Clock::currentMSecsSinceEpoch();
    if (now - lastRequestMs <= PageSpacingMs)
        co_return;
    lastRequestMs = now;
    if (!notLoading)
        co_return;
    notLoading = false;
    bool opened = loadCount > 0;
    if (!opened)
        opened = co_await openOrder();
    if (!self || !opened)
        co_return;
    ++loadCount;
    co_await getImageFromBaiduDisk();
    if (!self)
        co_return;
    getAllRefinedPicList();
    co_await getLifePhoto();
    if (!self)
        co_return;
    // Has to come after the listing was awaited, because it decides on the next phase from whether
    // the shown lists hold pictures.
    checkOrderPhase();
    notLoading = true;
    emit changed();
}

// Fetches the drive token, then the order's details, then checks the folder name. Nothing is
// stored until all three succeed, so the order details and the drive handle become available
// together. Each failure reports its own message through endLoadWith; the result is also false
// when the state is gone by the end.
QCoro::Task<bool> ManageImagePageState::openOrder()
{
    const QPointer<ManageImagePageState> self(this);
    const std::optional<QString> token = co_await GetOrderInfoServe::getSellerBaiduDiskAccess(orderId);
    if (!self)
        co_return false;
    if (!token) {
        endLoadWith(NoDriveAccessText);
        co_return false;
    }
    const std::optional<SimpleOrderInfoData> info = co_await GetOrderInfoServe::simple(orderId);
    if (!self)
        co_return false;
    if (!info) {
        endLoadWith(NoOrderInfoText);
        co_return false;
    }
    // The drive refuses such folder names; the page says so instead of
    // listing a folder that cannot be this order's.
    if (!BaiduDiskManager::isAcceptableOrderDirName(BaiduDiskManager::orderDirName(orderId, info->buyerName))) {
        endLoadWith(BadBuyerNameText);
        co_return false;
    }
    orderInfo = info;
    baiduDiskClient = std::make_shared<BaiduDiskManager>(*token);
    baiduAccessToken = *token;
    emit changed(); // the header shows the order's theme
    // The local handle keeps the drive manager alive during the wait, even if the state that owns
    // the other reference is destroyed.
    const std::shared_ptr<BaiduDiskManager> drive = baiduDiskClient;
    co_await drive->checkOrderFolderIntegrity(orderDirName());
    co_return bool(self);
}

void ManageImagePageState::getAllRefinedPicList() { getPublicRefinedList(); }

namespace {
// A reply read as its typed record; nothing (and a log line) when it is not one.
template <typename Model> std::optional<Model> readModelReply(const std::optional<Json>& reply, const char* what)
{
    // No reply, or one that is not a JSON object, ends here without a log line; only a reply that
    // fails to convert is logged.
    if (!reply || !reply->is_object())
        return std::nullopt;
    try {
        return Model::fromJson(*reply);
    } catch (const std::exception& e) {
        LoggerManager::warning(
            QStringLiteral("%1无法读取: %2").arg(QString::fromUtf8(what), QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// True only for a successful reply whose data is an array with at least one record. An order
// without such pictures is thus passed over quietly instead of being logged as unreadable, and
// getLifePhoto takes the first record without a further check.
bool hasRecords(const std::optional<Json>& reply)
{
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    return envelope && envelope->ok() && envelope->data.is_array() && !envelope->data.empty();
}
} // namespace

QCoro::Task<> ManageImagePageState::getPublicRefinedList()
{
    const QPointer<ManageImagePageState> self(this);
    Json query = Json::object();
    query["order_id"] = orderId;
    query["enable_display"] = 1;
    const std::optional<Json> reply = co_await client.get(RefinedPicListPath, query);
    if (!self)
        co_return;
    const std::optional<RefinedPicListModel> model
        = hasRecords(reply) ? readModelReply<RefinedPicListModel>(reply, "对外展示的精修图") : std::nullopt;
    if (model) {
        co_await OrderReplyToken::renew(*reply);
        if (!self)
            co_return;
        publicRefinedList.append(model->data);
    }
    emit changed();
}

// Asks for a single record, page 1 with a page size of 1, since one order has at most one life
// photo here. An empty or failed reply leaves the former value in place.
QCoro::Task<> ManageImagePageState::getLifePhoto()
{
    const QPointer<ManageImagePageState> self(this);
    Json query = Json::object();
    query["order_id"] = orderId;
    query["page"] = 1;
    query["pageSize"] = 1;
    query["enable_display"] = -1;
    query["is_life_photo"] = 1;
    const std::optional<Json> reply = co_await client.get(RefinedPicListPath, query);
    if (!self)
        co_return;
    const std::optional<RefinedPicListModel> model
        = hasRecords(reply) ? readModelReply<RefinedPicListModel>(reply, "人生照片") : std::nullopt;
    if (model) {
        co_await OrderReplyToken::renew(*reply);
        if (!self)
            co_return;
        lifePhoto = model->data.first();
    }
    emit changed();
}

// Adds the extra pictures to the order's own limit, rounding a fraction up: a limit of 10 with
// "2.5" added gives 13. Text that is not a number, is negative or is not finite adds nothing, so
// the quota never falls below the original limit.
qint64 ManageImagePageState::quotaOf(const ServiceLimitData& limit)
{
    bool ok = false;
    const double added = limit.addServiceNum.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(added) || added < 0)
        return limit.originalLimit;
    return limit.originalLimit + static_cast<qint64>(std::ceil(added));
}

QCoro::Task<> ManageImagePageState::getServiceLimit()
{
    const QPointer<ManageImagePageState> self(this);
    Json query = Json::object();
    query["order_id"] = orderId;
    const std::optional<Json> reply = co_await client.get(ServiceLimitPath, query);
    if (!self)
        co_return;
    // The code is not examined: a reply that reads as a quota is one.
    const std::optional<ServiceLimitModel> model = readModelReply<ServiceLimitModel>(reply, "精修数量");
    if (model) {
        co_await OrderReplyToken::renew(*reply);
        if (!self)
            co_return;
        originalLimit = model->data.originalLimit;
        serviceLimit = quotaOf(model->data);
    }
    emit changed();
}

// A failed or empty reply leaves the limit as it was, while text that is not a whole number sets
// it to 0. At 0 the menu shows no re-refines left and runMenuAction refuses the request.
QCoro::Task<> ManageImagePageState::getRefineLimit()
{
    const QPointer<ManageImagePageState> self(this);
    Json query = Json::object();
    query["order_id"] = orderId;
    query["attr_id"] = RefineLimitAttribute;
    const std::optional<Json> reply = co_await client.get(OrderAttrPath, query);
    if (!self)
        co_return;
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    const QString text = envelope && envelope->ok() && envelope->data.is_string()
        ? QString::fromStdString(envelope->data.get<std::string>())
        : QString();
    if (!text.isEmpty()) {
        co_await OrderReplyToken::renew(*reply);
        if (!self)
            co_return;
        bool ok = false;
        const qint64 limit = text.trimmed().toLongLong(&ok);
        refineLimit = ok ? limit : 0;
    }
    emit changed();
}

// Moves the order on by at most one phase per call, and only when the pictures that phase calls
// for are there: buyer phase 5 becomes 6 if unprocessed pictures are shown, 6 becomes 7 if some
// are chosen for refining, and 7 becomes 8 if refined ones exist. Otherwise only the seller's
// phase is taken from the reply.
QCoro::Task<> ManageImagePageState::checkOrderPhase()
{
    const QPointer<ManageImagePageState> self(this);
    Json query = Json::object();
    query["order_id"] = orderId;
    const std::optional<Json> reply = co_await client.get(PhasePath, query);
    if (!self)
        co_return;
    const std::optional<OnlyOrderPhaseModel> model = readModelReply<OnlyOrderPhaseModel>(reply, "订单阶段");
    if (model) {
        co_await OrderReplyToken::renew(*reply);
        if (!self)
            co_return;
        sellerPhaseSort = model->data.sellerPhaseSort;
        const qint64 buyer = model->data.buyerPhaseSort;
        int next = 0;
        if (buyer == 5 && !unprocessedList.isEmpty())
            next = 6;
        else if (buyer == 6 && !boughtList.isEmpty())
            next = 7;
        else if (buyer == 7 && !refinedList.isEmpty())
            next = 8;
        if (next != 0) {
            // Not awaited; a refusal shows its own toast.
            UpdateOrderServe::updateOrderInfo(next, next, orderId, m_context);
            sellerPhaseSort = next;
        }
    }
    emit changed();
}

QList<ManageImagePageState::Tag> ManageImagePageState::tagsOf(const Picture& picture) const
{
    QList<Tag> tags;
    if (!picture)
        return tags;
    const QString& path = picture->file.path;
    if (isRecommended(picture))
        tags.append(Tag { QStringLiteral("摄影推荐"), true });
    // A confirmed picture stays in the list of choices, since the confirmation does not remove it
    // there; the second test hides the pre-selected tag for it.
    if (isPreSelected(picture) && !holds(boughtList, picture))
        tags.append(Tag { QStringLiteral("顾客预选"), false });
    if (isShownPublicly(picture))
        tags.append(Tag { QStringLiteral("对外展示"), false });
    if (lifePhoto && (lifePhoto->name == path || laterVersionOf(lifePhoto->name, path)))
        tags.append(Tag { QStringLiteral("人生照片"), true });
    return tags;
}

// Tells whether a record that names an earlier version also covers this picture. Only a picture
// whose name carries an edit or reload mark can qualify. The folders must agree as well, unless
// the record is a bare file name, as isShownPublicly passes it; then the names alone decide.
bool ManageImagePageState::laterVersionOf(const QString& recordPath, const QString& picturePath)
{
    // A re-refined or re-uploaded picture stands for the one it replaced: the
    // platform's records still name the first version, in the same folder.
    const QString stem = QFileInfo(picturePath).completeBaseName();
    if (!stem.contains(RefinedPictureHistory::EditMark) && !stem.contains(RefinedPictureHistory::ReloadMark))
        return false;
    const auto folderOf = [](const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/'))); };
    const bool sameFolder = !recordPath.contains(QLatin1Char('/')) || folderOf(recordPath) == folderOf(picturePath);
    return sameFolder
        && RefinedPictureHistory::processHistoryFolderName(recordPath)
        == RefinedPictureHistory::processHistoryFolderName(picturePath);
}

// If only one of the two has a file id, they count as different even when their paths are equal. A
// null picture equals nothing, not even another null one.
bool ManageImagePageState::samePicture(const Picture& a, const Picture& b)
{
    if (!a || !b)
        return false;
    if (a.get() == b.get())
        return true;
    // The drive's file id stays with a file through moves and tells apart
    // two files that held one path in turn; without ids, the path.
    if (a->file.fsId != 0 || b->file.fsId != 0)
        return a->file.fsId == b->file.fsId;
    return a->file.path == b->file.path;
}

bool ManageImagePageState::holds(const Pictures& list, const Picture& picture)
{
    return std::any_of(list.cbegin(), list.cend(), [&picture](const Picture& p) { return samePicture(p, picture); });
}

bool ManageImagePageState::isRecommended(const Picture& picture) const { return holds(recommendedList, picture); }

bool ManageImagePageState::isPreSelected(const Picture& picture) const { return holds(pickedList, picture); }

// Both lists are asked because they are not filled at the same moment: after a new listing the
// drive list is ready at once, while the shown list stays empty until refreshPickedPage has
// waited. Asking the shown list alone would let a confirmed picture be moved during that gap.
bool ManageImagePageState::isConfirmed(const Picture& picture) const
{
    return holds(boughtList, picture) || holds(boughtDriveList, picture);
}

bool ManageImagePageState::isShownPublicly(const Picture& picture) const
{
    if (!picture || publicRefinedList.isEmpty())
        return false;
    const QString name = picture->file.fileName();
    const QString& path = picture->file.path;
    return std::any_of(
        publicRefinedList.cbegin(), publicRefinedList.cend(), [&name, &path](const RefinedPicListData& r) {
            const QString recordName = r.name.mid(r.name.lastIndexOf(QLatin1Char('/')) + 1);
            return recordName == name || laterVersionOf(recordName, path);
        });
}

// Counts the parts between "_edit" marks, so an untouched picture already gives 1: "IMG_1.jpg"
// gives 1 and "IMG_1_edit.jpg" gives 2. With a limit of 3, the menu therefore offers 2 re-refines
// for the first and 1 for the second, in step with the check in runMenuAction.
int ManageImagePageState::reRefineCount(const Picture& picture)
{
    if (!picture)
        return 0;
    const QString name = picture->file.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return static_cast<int>(stem.split(QStringLiteral("_edit")).size());
}

bool ManageImagePageState::handles(MenuAction action) const
{
    switch (action) {
    case MenuAction::Reupload:
        return bool(onReupload);
    case MenuAction::History:
        return bool(onHistory);
    case MenuAction::DownloadSample:
    case MenuAction::DownloadOriginal:
        return bool(onDownload);
    default:
        return true;
    }
}

// Builds the entries in the order they are shown. The two downloads are offered for every picture;
// for a confirmed picture that is not refined yet they are the only entries, for seller and buyer
// alike.
QList<ManageImagePageState::MenuEntry> ManageImagePageState::imageOperateMenu(
    const Picture& picture, bool isRefined, bool isBuyer) const
{
    QList<MenuEntry> entries;
    if (!picture)
        return entries;
    // The buyer was told a confirmation cannot be undone: a recommendation
    // or a pre-selection would move the picture out of the to-refine folder.
    const bool movable = !isRefined && !isConfirmed(picture);
    if (!isBuyer && movable)
        entries.append(MenuEntry {
            MenuAction::Recommend, isRecommended(picture) ? QStringLiteral("取消推荐") : QStringLiteral("设为推荐") });
    if (isBuyer && movable) {
        entries.append(MenuEntry {
            MenuAction::Pick, isPreSelected(picture) ? QStringLiteral("取消预选") : QStringLiteral("预选") });
        entries.append(MenuEntry { MenuAction::ConfirmRefine, QStringLiteral("确认精修") });
    }
    if (isBuyer && isRefined) {
        entries.append(MenuEntry { MenuAction::ShowPublicly,
            isShownPublicly(picture) ? QStringLiteral("取消展示") : QStringLiteral("对外展示") });
        entries.append(MenuEntry { MenuAction::LifePhoto, QStringLiteral("设为人生照片") });
    }
    if (!isBuyer && isRefined)
        entries.append(MenuEntry { MenuAction::Reupload, QStringLiteral("重新上传") });
    if (isBuyer && isRefined) {
        // The remaining count never reads below 0.
        const qint64 remaining = std::max<qint64>(0, refineLimit - reRefineCount(picture));
        entries.append(MenuEntry { MenuAction::ReRefine, QStringLiteral("申请重修（剩余%1次）").arg(remaining) });
    }
    if (isRefined)
        entries.append(MenuEntry { MenuAction::History, QStringLiteral("历史记录") });
    entries.append(MenuEntry { MenuAction::DownloadSample, QStringLiteral("下载样图") });
    entries.append(MenuEntry { MenuAction::DownloadOriginal, QStringLiteral("下载高清图") });
    return entries;
}

// Carries out one menu entry. The picture is taken by value, so its object stays alive through the
// waits even if a reload drops it from the lists. In the moving actions the lists are touched only
// after the drive has confirmed the move, so a failed move leaves the picture where it was shown.
QCoro::Task<> ManageImagePageState::runMenuAction(MenuAction action, Picture picture, bool isRefined)
{
    const QPointer<ManageImagePageState> self(this);
    const QPointer<QWidget> context = m_context;
    Pictures one;
    one.append(picture);
    bool done = false;
    bool confirmed = false;
    // A menu opened before a confirmation of this picture ended offers what is no longer allowed.
    const bool moves
        = action == MenuAction::Recommend || action == MenuAction::Pick || action == MenuAction::ConfirmRefine;
    if (moves && isConfirmed(picture))
        co_return;
    switch (action) {
    case MenuAction::Recommend: {
        const bool recommending = !isRecommended(picture);
        done = co_await editOriginalPicStatus(one, recommending);
        if (!self || !done)
            co_return;
        // The drive list and the shown list are updated as a pair. The combined tab list is left
        // alone, so the picture keeps its place on the screen and only its tags change.
        movedOnDrive(picture, recommending ? &recommendedDriveList : &unprocessedDriveList);
        shownIn(picture, recommending ? &recommendedList : &unprocessedList);
        emit changed();
        co_return;
    }
    case MenuAction::Pick: {
        // A pre-selection takes the picture out of whichever folder held it,
        // the recommended one too; its withdrawal returns it to the
        // unprocessed pictures, no longer recommended.
        const bool picking = !isPreSelected(picture);
        done = co_await editOriginalPicStatus(one, std::nullopt, picking);
        if (!self || !done)
            co_return;
        movedOnDrive(picture, picking ? &pickedDriveList : &unprocessedDriveList);
        shownIn(picture, picking ? &pickedList : &unprocessedList);
        emit changed();
        co_return;
    }
    case MenuAction::ConfirmRefine:
        if (boughtList.size() >= serviceLimit) {
            if (context)
                showErrorToast(context, QuotaFullText);
            co_return;
        }
        if (!context)
            co_return;
        confirmed = co_await showConfirmDialog(context, ConfirmRefineText);
        if (!self || !confirmed || isConfirmed(picture))
            co_return;
        // The quota may have filled while the question was open.
        if (boughtList.size() >= serviceLimit) {
            if (context)
                showErrorToast(context, QuotaFullText);
            co_return;
        }
        // A picture already pre-selected lies in the choices' folder: only the
        // confirmation's move remains.
        if (isPreSelected(picture))
            done = co_await editOriginalPicStatus(one, std::nullopt, std::nullopt, true);
        else
            done = co_await editOriginalPicStatus(one, std::nullopt, true, true);
        if (!self || !done)
            co_return;
        boughtList.append(picture);
        // The picture leaves the original tab, which the other moves do not cause, because from
        // now on it belongs to the to-refine tab.
        originalTabList.removeAll(picture);
        movedOnDrive(picture, &boughtDriveList);
        emit changed();
        co_return;
    case MenuAction::ShowPublicly:
        co_return; // there is no platform call for it
    case MenuAction::LifePhoto:
        if (context)
            co_await showConfirmDialog(context, LifePhotoText); // the answer changes nothing
        co_return;
    case MenuAction::Reupload:
        if (onReupload)
            onReupload(picture);
        co_return;
    case MenuAction::ReRefine:
        if (reRefineCount(picture) < refineLimit) {
            if (onReRefine)
                onReRefine(picture);
        } else if (context) {
            showErrorToast(context, RefineLimitText);
        }
        co_return;
    case MenuAction::History:
        if (onHistory)
            onHistory(picture);
        co_return;
    case MenuAction::DownloadSample:
    case MenuAction::DownloadOriginal:
        if (onDownload)
            onDownload(picture, isRefined, action == MenuAction::DownloadOriginal);
        co_return;
    }
}

// Takes the picture out of the three lists before adding it, so it stands in only one of them and
// isRecommended and isPreSelected cannot both hold after a move.
void ManageImagePageState::shownIn(const Picture& picture, Pictures* to)
{
    const auto same = [&picture](const Picture& p) { return samePicture(p, picture); };
    for (Pictures* list : { &unprocessedList, &recommendedList, &pickedList })
        list->removeIf(same);
    to->append(picture);
}

// Brings the drive lists in line with a finished move. It also corrects the paths of the picture
// and its original, keeping the file names the drive gave them. A destination other than the four
// known lists leaves the paths unchanged.
void ManageImagePageState::movedOnDrive(const Picture& picture, Pictures* to)
{
    // Both copies now lie in the destination's folders: what is read,
    // shown or moved next of this picture is read from there.
    const QString folder = to == &recommendedDriveList ? targetFolder(MoveKind::Recommend)
        : to == &pickedDriveList                       ? targetFolder(MoveKind::Pick)
        : to == &boughtDriveList                       ? targetFolder(MoveKind::Buy)
        : to == &unprocessedDriveList                  ? targetFolder(MoveKind::Unpick)
                                                       : QString();
    if (picture && !folder.isEmpty()) {
        picture->file.path = inFolder(picture->file.path, folder);
        if (picture->oriFile)
            picture->oriFile->path = inFolder(picture->oriFile->path, folder);
    }
    const qsizetype at = unprocessedDriveList.indexOf(picture);
    if (at >= 0) {
        unprocessedDriveList.removeAt(at);
        // Keeps the next page starting at the right picture. With 50 already paged, removing
        // position 10 shifts the rest down by one, so the next page must start at 49, where the
        // former position 50 now lies.
        if (at < unprocessedPaged)
            --unprocessedPaged;
    }
    for (Pictures* list : { &recommendedDriveList, &pickedDriveList, &boughtDriveList })
        list->removeAll(picture);
    if (to == &unprocessedDriveList) {
        // The returned picture goes to the end of the part already paged and is counted as paged,
        // because shownIn adds it to the shown list itself. Placed further back, it would appear a
        // second time with a later page.
        unprocessedDriveList.insert(std::min(unprocessedPaged, unprocessedDriveList.size()), picture);
        ++unprocessedPaged;
    } else if (to) {
        to->append(picture);
    }
}

// Replaces only the folder directly around the file: "/x/原图/未处理原图/a.jpg" with "待精修" becomes
// "/x/原图/待精修/a.jpg". A path without two slashes around a folder name is returned unchanged.
QString ManageImagePageState::inFolder(const QString& path, const QString& folder)
{
    // "…/原图/<folder>/<name>" or "…/压缩/<folder>/<name>": the picture folder is
    // the last but one segment.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype before = slash > 0 ? path.lastIndexOf(QLatin1Char('/'), slash - 1) : -1;
    if (before < 0)
        return path;
    return path.left(before + 1) + folder + path.mid(slash);
}

// Gives the path from which a move of this kind starts, even when the picture's stored path names
// another folder. For a confirmation, "/x/原图/未处理原图/a.jpg" becomes "/x/原图/顾客初选/a.jpg", since that
// step always starts from the choices. This lets editOriginalPicStatus build the last step of a
// chain before the earlier ones have run.
QString ManageImagePageState::movedFrom(QString path, MoveKind kind)
{
    const auto swap = [&path](const QString& from, const QString& to) {
        if (path.contains(from))
            path.replace(from, to);
    };
    switch (kind) {
    case MoveKind::Recommend:
        swap(QStringLiteral("/已推荐原图/"), QStringLiteral("/未处理原图/"));
        break;
    case MoveKind::Unrecommend:
        swap(QStringLiteral("/未处理原图/"), QStringLiteral("/已推荐原图/"));
        break;
    case MoveKind::Pick:
        // A path in the recommended folder is left as it is on purpose: a pre-selection may take
        // the picture straight from there.
        swap(QStringLiteral("/顾客初选/"), QStringLiteral("/未处理原图/"));
        break;
    case MoveKind::Unpick:
        if (path.contains(QStringLiteral("未处理原图/")) || path.contains(QStringLiteral("已推荐原图/"))) {
            path.replace(QStringLiteral("未处理原图/"), QStringLiteral("顾客初选/"));
            path.replace(QStringLiteral("已推荐原图/"), QStringLiteral("顾客初选/"));
        }
        break;
    case MoveKind::Buy:
        swap(QStringLiteral("/待精修/"), QStringLiteral("/顾客初选/"));
        swap(QStringLiteral("/未处理原图/"), QStringLiteral("/顾客初选/"));
        swap(QStringLiteral("/已推荐原图/"), QStringLiteral("/顾客初选/"));
        break;
    }
    return path;
}

// Withdrawing a recommendation and withdrawing a pre-selection both lead back to the unprocessed
// folder.
QString ManageImagePageState::targetFolder(MoveKind kind)
{
    switch (kind) {
    case MoveKind::Recommend:
        return QStringLiteral("已推荐原图");
    case MoveKind::Pick:
        return QStringLiteral("顾客初选");
    case MoveKind::Buy:
        return QStringLiteral("待精修");
    case MoveKind::Unrecommend:
    case MoveKind::Unpick:
        break;
    }
    return QStringLiteral("未处理原图");
}

// Gives two moves per picture, the original and then its compressed copy, both into the same
// folder name under "原图" and "压缩". Pictures without an original are skipped; landedAs skips the
// same ones, and the two must stay in step.
QList<BaiduDiskManager::KnownMove> ManageImagePageState::moveItems(
    const Pictures& pictures, MoveKind kind, const QString& orderDirName)
{
    QList<BaiduDiskManager::KnownMove> items;
    const QString base = BaiduDiskManager::AppFolder + orderDirName;
    for (const Picture& picture : pictures) {
        if (!picture || !picture->oriFile)
            continue;
        const DriveFileEntry& original = *picture->oriFile;
        const DriveFileEntry& compressed = picture->file;
        items.append(BaiduDiskManager::KnownMove {
            DriveMoveItem { movedFrom(original.path, kind), base + QStringLiteral("/原图/") + targetFolder(kind),
                original.fileName() },
            original.size, original.fsId, original.md5 });
        // The copy keeps the name its original takes.
        items.append(BaiduDiskManager::KnownMove {
            DriveMoveItem { movedFrom(compressed.path, kind), base + QStringLiteral("/压缩/") + targetFolder(kind),
                compressed.fileName() },
            compressed.size, compressed.fsId, compressed.md5, items.size() - 1 });
    }
    return items;
}

// Writes the paths and names the drive reported back into the pictures. For two pictures, entries
// 0 and 1 belong to the first and 2 and 3 to the second. If the answer holds fewer entries, the
// remaining pictures keep their former paths. A difference between the two names is logged and
// does not fail the move.
void ManageImagePageState::landedAs(const Pictures& pictures, const QList<DriveFileEntry>& landed)
{
    // The entries stand in the order moveItems gave: original, then copy.
    qsizetype at = 0;
    const auto take = [&landed, &at](DriveFileEntry& copy) {
        if (at >= landed.size())
            return;
        copy.path = landed.at(at).path;
        copy.serverFilename = landed.at(at).fileName();
        ++at;
    };
    for (const Picture& picture : pictures) {
        if (!picture || !picture->oriFile)
            continue;
        take(*picture->oriFile);
        take(picture->file);
        if (picture->oriFile->fileName() != picture->file.fileName())
            LoggerManager::warning(QStringLiteral("订单图片与压缩图的名称不同：") + picture->oriFile->path
                + QLatin1Char(' ') + picture->file.path);
    }
}

// Moves the pictures on the drive through one or more steps and returns whether the whole chain
// succeeded; the callers update the lists. One picture without an original makes the entire
// request fail before anything is moved, because original and copy must move together.
QCoro::Task<bool> ManageImagePageState::editOriginalPicStatus(
    Pictures pictures, std::optional<bool> isRecommended, std::optional<bool> isPicked, bool isBought)
{
    const QPointer<ManageImagePageState> self(this);
    const std::shared_ptr<BaiduDiskManager> drive = baiduDiskClient;
    const QString dirName = orderDirName();
    bool ok = drive && !dirName.isEmpty() && !pictures.isEmpty();
    for (const Picture& picture : pictures)
        ok = ok && picture && picture->oriFile.has_value();
    // The order of the steps is fixed as recommendation, pre-selection, confirmation, since a
    // confirmation takes its files from the folder a pre-selection puts them in.
    QList<MoveKind> kinds;
    if (isRecommended)
        kinds.append(*isRecommended ? MoveKind::Recommend : MoveKind::Unrecommend);
    if (isPicked)
        kinds.append(*isPicked ? MoveKind::Pick : MoveKind::Unpick);
    if (isBought)
        kinds.append(MoveKind::Buy);
    // A chain that an earlier try made whole (its last answer lost) has left
    // nothing where its first step starts: it is found at its end instead.
    bool arrived = false;
    // Only a chain of several steps is checked this way. The question is put for the last step
    // alone, because its destination is where the files lie if the whole chain went through.
    if (ok && kinds.size() > 1) {
        auto checking = drive->movesArrived(moveItems(pictures, kinds.last(), dirName));
        const std::optional<QList<DriveFileEntry>> atEnd = co_await checking;
        if (!self)
            co_return false;
        arrived = atEnd.has_value();
        if (arrived)
            landedAs(pictures, *atEnd);
    }
    // Step after step: a file stored beside another of its name in one
    // folder is taken from there under the name the drive gave it.
    for (qsizetype k = 0; ok && !arrived && k < kinds.size(); ++k) {
        auto moving = drive->moveKnownFiles(moveItems(pictures, kinds.at(k), dirName));
        const std::optional<QList<DriveFileEntry>> landed = co_await moving;
        if (!self)
            co_return false;
        ok = landed.has_value();
        if (ok)
            landedAs(pictures, *landed);
    }
    if (!ok && m_context)
        showErrorToast(m_context, MoveFailedText);
    co_return ok;
}
