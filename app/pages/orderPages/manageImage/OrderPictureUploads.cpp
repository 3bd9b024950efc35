#include "pages/orderPages/manageImage/OrderPictureUploads.h"

#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureNotices.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/order/OrderPicManage.h"
#include "services/order/UpdateOrderServe.h"
#include "widgets/CustomSnackbar.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {
// One batch handed to the queue. It outlives the page when the queue does.
struct Batch {
    QPointer<ManageImagePageState> state;
    QPointer<OrderPictureUploads> uploads;
    QPointer<QWidget> context;
    qint64 orderId = 0;
    bool refined = false;
    QList<TransfersProvider::Task> tasks;
    // The seller's phase as this batch last knew it, for when the page is gone.
    qint64 sellerPhase = 0;
};

qint64 currentPhase(const Batch& batch) { return batch.state ? batch.state->sellerPhaseSort : batch.sellerPhase; }

// The first picture of a stage moves the order on, once.
void advancePhase(Batch& batch, qint64 from, int to)
{
    if (currentPhase(batch) != from)
        return;
    UpdateOrderServe::updateOrderInfo(to, to, batch.orderId, batch.context.data());
    batch.sellerPhase = to;
    if (batch.state)
        batch.state->sellerPhaseSort = to;
}

void dropPending(Batch& batch, const QString& path)
{
    if (!batch.uploads)
        return;
    ImageUploader::PickedList& pending
        = batch.refined ? batch.uploads->refinedUploadList : batch.uploads->originalUploadList;
    const qsizetype removed
        = pending.items->removeIf([&path](const BGUploadDataModel& item) { return item.FilePath == path; });
    if (removed > 0 && pending.changed)
        pending.changed();
}

// A picture the upload found already in the order folder may be on the page
// already, read with the folder: it is one picture, shown once.
bool listedAlready(const ManageImagePageState::Pictures& pictures, const ManageImagePageState::Picture& picture)
{
    return std::any_of(pictures.cbegin(), pictures.cend(),
        [&picture](const ManageImagePageState::Picture& p) { return p && p->file.path == picture->file.path; });
}

bool forThisOrder(const Batch& batch, qint64 orderId)
{
    // The page may have been turned to another order meanwhile.
    return orderId == (batch.state ? batch.state->orderId : batch.orderId);
}

QCoro::Task<> originalDone(std::shared_ptr<Batch> batch, TransfersProvider::UploadResult result)
{
    if (!result.task || !forThisOrder(*batch, result.orderId))
        co_return;
    const HttpsClient restamp;
    Q_UNUSED(restamp);
    const TransfersModel& task = *result.task;
    // A picture this client recorded with the order before is not recorded again.
    auto recording = TransfersProvider::instance().recordOriginalOnce(result);
    const bool recorded = co_await recording;
    if (recorded) {
        dropPending(*batch, task.path);
    } else {
        // On the drive but not with the order: the task says it failed, and
        // its resume records the picture without uploading it again.
        result.task->status = TransfersModel::Failed;
    }
    // Stored in the order folder either way, where the next opening of the
    // page finds it: it is shown now as it will be shown then.
    if (batch->state && result.uploadBaiduRes
        && !listedAlready(batch->state->unprocessedDriveList, result.uploadBaiduRes)) {
        // Shown on the tab at once, after what it shows already.
        ManageImagePageState& state = *batch->state;
        if (!state.unprocessedList.contains(result.uploadBaiduRes)) {
            state.unprocessedList.append(result.uploadBaiduRes);
            state.originalTabList.append(result.uploadBaiduRes);
        }
        state.movedOnDrive(result.uploadBaiduRes, &state.unprocessedDriveList);
        emit state.changed();
    }
    if (recorded)
        advancePhase(*batch, 5, 6);
}

QCoro::Task<> refinedDone(std::shared_ptr<Batch> batch, TransfersProvider::UploadResult result)
{
    if (!result.task || !forThisOrder(*batch, result.orderId))
        co_return;
    dropPending(*batch, result.task->path);
    if (batch->state && result.uploadBaiduRes
        && !listedAlready(batch->state->refinedDriveList, result.uploadBaiduRes)) {
        batch->state->refinedList.prepend(result.uploadBaiduRes);
        batch->state->refinedDriveList.prepend(result.uploadBaiduRes);
        batch->state->refinedTabList.prepend(result.uploadBaiduRes);
        emit batch->state->changed();
    }
    advancePhase(*batch, 7, 8);
    co_return;
}

// Not awaited by the batch's end: the notice goes on its own.
QCoro::Task<> announceArrivals(std::shared_ptr<Batch> batch)
{
    const bool told = co_await OrderPictureNotices::announceArrivals(batch->context.data(), batch->orderId, batch->refined);
    if (!told && batch->state)
        showErrorToast(batch->context.data(), OrderPictureNotices::NoticeFailedText);
}

// A resumed upload has finished: the group hears of what it stored.
void announceResumed(qint64 orderId, bool refined) { OrderPictureNotices::announceArrivals(nullptr, orderId, refined); }

// Set while the library loads, before any upload can be resumed.
[[maybe_unused]] const bool resumedUploadsAnnounced = (TransfersProvider::setArrivalNotice(&announceResumed), true);

QCoro::Task<> allDone(std::shared_ptr<Batch> batch)
{
    int succeeded = 0;
    int total = 0;
    QStringList failed;
    for (const TransfersProvider::Task& task : std::as_const(batch->tasks)) {
        // Taken off the list by the user: neither uploaded nor failed.
        if (task->removed)
            continue;
        ++total;
        if (task->status == TransfersModel::Done)
            ++succeeded;
        else
            failed.append(task->title);
    }
    if (batch->state && total > 0) {
        if (succeeded == total)
            showSuccessToast(batch->context.data(), OrderPictureUploads::AllUploadedText);
        else
            showErrorToast(batch->context.data(), OrderPictureUploads::partlyUploadedText(succeeded, failed));
    }
    // The other party hears of what this client stored (not of pictures
    // found there already), also after the page has gone; an earlier notice
    // whose answer did not come is settled first.
    announceArrivals(batch);
    if (batch->state) {
        batch->state->checkOrderPhase();
        if (batch->uploads)
            emit batch->uploads->batchDone(succeeded, total);
    }
    co_return;
}
} // namespace

QString OrderPictureUploads::partlyUploadedText(int uploaded, const QStringList& failedNames)
{
    // A few names say which; the count says how many more.
    constexpr int NamesShown = 3;
    QString names = failedNames.mid(0, NamesShown).join(QStringLiteral("、"));
    if (failedNames.size() > NamesShown)
        names += QStringLiteral("等");
    return QStringLiteral("已上传%1张，%2张上传失败：%3").arg(uploaded).arg(failedNames.size()).arg(names);
}

OrderPictureUploads& OrderPictureUploads::of(ManageImagePageState& state)
{
    if (auto* existing = state.findChild<OrderPictureUploads*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OrderPictureUploads(state);
}

OrderPictureUploads::OrderPictureUploads(ManageImagePageState& state)
    : QObject(&state)
    , m_state(state)
{
    const QPointer<OrderPictureUploads> self(this);
    const auto tell = [self] {
        if (self)
            emit self->pendingChanged();
    };
    originalUploadList.changed = tell;
    refinedUploadList.changed = tell;
}

QCoro::Task<> OrderPictureUploads::pressUpload()
{
    const QPointer<OrderPictureUploads> self(this);
    const int tab = m_state.currentIndex;
    if (tab != 0 && tab != 2)
        co_return;
    QWidget* const context = m_state.context();
    if (!m_state.orderInfo || m_state.baiduAccessToken.isEmpty()) {
        showErrorToast(context, ManageImagePageState::NoOrderInfoText);
        co_return;
    }
    const bool refined = tab == 2;
    bool refusalShown = false;
    const QList<TransfersModel> picked
        = co_await ImageUploader::pickImageWithMemory(refined ? refinedUploadList : originalUploadList,
            m_state.baiduAccessToken, m_state.orderInfo->buyerName, context, m_state.orderId, refined, &refusalShown);
    if (!self)
        co_return;
    if (picked.isEmpty()) {
        // A pick refused as no pictures has said so; nothing more to say.
        if (!refusalShown)
            showErrorToast(m_state.context(), NothingPickedText);
        co_return;
    }
    start(m_state.context(), TransfersProvider::share(picked), refined);
}

void OrderPictureUploads::uploadOriginalPic(QWidget* context, QList<TransfersProvider::Task> tasks)
{
    start(context, std::move(tasks), false);
}

void OrderPictureUploads::uploadRefinedPic(QWidget* context, QList<TransfersProvider::Task> tasks)
{
    start(context, std::move(tasks), true);
}

void OrderPictureUploads::start(QWidget* context, QList<TransfersProvider::Task> tasks, bool refined)
{
    tasks.removeAll(nullptr);
    if (tasks.isEmpty())
        return;
    auto batch = std::make_shared<Batch>();
    batch->state = &m_state;
    batch->uploads = this;
    batch->context = context;
    batch->orderId = m_state.orderId;
    batch->refined = refined;
    batch->tasks = tasks;
    batch->sellerPhase = m_state.sellerPhaseSort;
    const TransfersProvider::UploadAllDone onAllDone = [batch](qint64) { return allDone(batch); };
    TransfersProvider::UploadEachDone onEachDone;
    if (refined)
        onEachDone = [batch](TransfersProvider::UploadResult result) { return refinedDone(batch, std::move(result)); };
    else
        onEachDone = [batch](TransfersProvider::UploadResult result) { return originalDone(batch, std::move(result)); };
    // The queue runs on its own; the page does not wait for it.
    TransfersProvider::instance().startUploadTask(std::move(tasks), context, onAllDone, onEachDone);
}
