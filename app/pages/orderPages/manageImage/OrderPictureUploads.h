#pragma once

#include "app_export.h"
#include "provider/TransfersProvider.h"
#include "services/upload/ImageUploader.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

class ManageImagePageState;
class QWidget;

// The "上传" button of the pictures page: picked pictures become drive upload
// tasks of the run's one transfer queue, which stores each with its
// compressed copy in the order's folders. After each picture the page records
// an original on the platform and shows it; after the batch it tells the
// order's group how many arrived and checks the order's phase.
//
// The queue outlives the page: once the page is gone, the originals are still
// recorded and the phase still moves, but no list, toast or notice of the
// page is touched.
class APP_EXPORT OrderPictureUploads : public QObject {
    Q_OBJECT
public:
    static inline const QString NothingPickedText = QStringLiteral("尚未选择图片");
    static inline const QString AllUploadedText = QStringLiteral("图片已全部上传");
    // A batch of which some pictures did not arrive or were not recorded:
    // how many did, how many did not, and the first few of those by name.
    static QString partlyUploadedText(int uploaded, const QStringList& failedNames);

    // The page state's own uploads, made on first use.
    static OrderPictureUploads& of(ManageImagePageState& state);

    // The picked files not yet seen uploaded (originals, refined pictures).
    ImageUploader::PickedList originalUploadList;
    ImageUploader::PickedList refinedUploadList;

    // "上传" on the current tab (original or refined; nothing on the other):
    // picking, then the upload. Completes once the tasks are handed over.
    QCoro::Task<> pressUpload();

    // Hand the tasks to the transfer queue and return at once.
    void uploadOriginalPic(QWidget* context, QList<TransfersProvider::Task> tasks);
    void uploadRefinedPic(QWidget* context, QList<TransfersProvider::Task> tasks);

signals:
    // A pending list changed.
    void pendingChanged();
    // The queue went through a batch of this page: how many of its tasks
    // succeeded out of how many.
    void batchDone(int succeeded, int total);

private:
    explicit OrderPictureUploads(ManageImagePageState& state);
    void start(QWidget* context, QList<TransfersProvider::Task> tasks, bool refined);

    ManageImagePageState& m_state;
};
