#pragma once

#include "app_export.h"
#include "models/content/ContentImageUrlData.h"
#include "pages/contentPages/editContent/KeptPosts.h"
#include "router/UnsavedWork.h"
#include "services/updateInfo/UpdateContentServe.h"
#include "services/upload/BatchProgress.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class PostContentInputWidget;
class QLabel;
class QPushButton;
class RichTextEditingController;
class TextFieldForPostContent;
class UploadProgressOverlay;

namespace kolvane::views {
class ReorderableGrid;
class StyledTextField;
} // namespace kolvane::views

// The post editor "/editContent": title, prices, the body with topics and
// mentions, and up to 30 pictures, each uploaded with its compressed copy as
// soon as it is picked; saved as a draft or published. An existing post is
// loaded first, and cannot be saved unless it was: a page that never showed
// the post must not overwrite it. Saving waits while uploads run, so that no
// picked picture is lost, and once the platform has given the post its id
// every later save goes to that id. A save whose answer was lost is settled
// by reading the user's posts, never by sending a new post again: what the
// first save wrote is taken as done and finished (its pictures). What was
// typed or uploaded and not saved is unsaved work: a navigation that would
// drop the page asks first; when the service ends the session, nobody can be
// asked and it is kept for the account (KeptPosts), and the editor of that
// post opens on it again.
class APP_EXPORT EditContentPage : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    static inline const QString LoadPath = QStringLiteral("mobileapp/content/content_info/get_content_info_for_post");
    static constexpr int MaxPictures = 30;
    static constexpr qint64 MaxPictureKiB = 102400;
    static inline const QString NoticeText = QStringLiteral("请注意，本页面要求您上传的图片必须是您本人原创作品。严禁上"
                                                            "传他人拍摄、纯AI生成或任何非您本人创作的图片，本平台也不"
                                                            "支持蹭拍行为。若因图片内容引发任何法律纠纷或侵权问题，本平"
                                                            "台将保留追究上传者法律责任的权利。请确保您的上传内容合法、"
                                                            "合规，以维护平台的良好秩序。");

    explicit EditContentPage(qint64 contentId, QWidget* parent = nullptr);
    ~EditContentPage() override;

    qint64 contentId() const { return m_contentId; }
    const QList<ContentImageUrlData>& pictures() const { return m_pictures; }
    int runningUploads() const { return m_running; }
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    // Anything typed, picked or moved since the page opened, loaded or saved,
    // and uploads still running.
    bool hasUnsavedWork() const override;
    void keepForAccount(qint64 userId) override;

    kolvane::views::StyledTextField* titleField() const { return m_title; }
    TextFieldForPostContent* singlePriceField() const { return m_singlePrice; }
    TextFieldForPostContent* groupPriceField() const { return m_groupPrice; }
    PostContentInputWidget* bodyInput() const { return m_body; }
    RichTextEditingController* bodyController() const { return m_bodyController; }
    QPushButton* uploadButton() const { return m_uploadButton; }
    QPushButton* draftButton() const { return m_draftButton; }
    QPushButton* publishButton() const { return m_publishButton; }
    kolvane::views::ReorderableGrid* grid() const { return m_grid; }
    UploadProgressOverlay* overlay() const { return m_overlay; }
    // The originality notice above the form; hidden once closed.
    QWidget* notice() const { return m_notice; }

    // The platform's answer to a picked list of files (the file dialog or a test).
    void handleSelectedFiles(const QStringList& files);
    // Picks with the file dialog, then handles the files.
    QCoro::Task<> pickAndUpload();
    QCoro::Task<bool> postContent(int status);
    // 发布 (0) and 存草稿 (1): the save, then its toast and back.
    QCoro::Task<> saveAndClose(int status);
    // The first failing check's toast, in the order the form reads.
    bool checkBeforePost();
    void freshAfterReorder(int from, int to);
    QCoro::Task<> removePicture(int index);
    // The pictures full screen in the zoomable gallery, from `index`.
    void showFullScreenPic(int index);

private:
    // What a save would send, to tell unsaved work from what is stored.
    struct Form {
        QString title;
        QString body;
        QString singlePrice;
        QString groupPrice;
        QList<ContentImageUrlData> pictures;
        bool operator==(const Form&) const = default;
    };
    Form form() const;
    QWidget* headerWidget();
    QWidget* noticeBar();
    QWidget* leftColumn();
    QCoro::Task<> initContentInfo();
    // Puts the post kept at the end of the last session in the form.
    void restoreKept();
    // The post this editor opened on is settled: the device keeps it no more.
    void forgetKept();
    QCoro::Task<> uploadFile(QString file);
    void onUploadProgress(quint64 upload, double fraction);
    void rebuildGrid();
    void refreshButtons();

    qint64 m_contentId;
    QList<ContentImageUrlData> m_pictures;
    qint64 m_photoLocationId = 0;
    qint64 m_roleCode = 1;
    QString m_singlePriceText;
    QString m_groupPriceText;
    double m_progress = 0;
    BatchProgress m_batch;
    quint64 m_lastUpload = 0;
    int m_running = 0;
    bool m_saving = false;
    bool m_loaded = false;
    Form m_stored;
    // A new post sent while nobody could tell whether the platform wrote it.
    std::optional<UpdateContentServe::PostInfo> m_unsettledCreate;
    // The form kept when the service ended the account's last session, until
    // the post it was written over has loaded.
    std::optional<KeptPosts::Post> m_kept;
    // The account and post whose kept copy this editor opened on: it stays on
    // the device until the post is saved or the user lets it go (0: none).
    qint64 m_keptFor = 0;
    qint64 m_keptId = 0;

    kolvane::views::StyledTextField* m_title = nullptr;
    TextFieldForPostContent* m_singlePrice = nullptr;
    TextFieldForPostContent* m_groupPrice = nullptr;
    RichTextEditingController* m_bodyController = nullptr;
    PostContentInputWidget* m_body = nullptr;
    QPushButton* m_uploadButton = nullptr;
    QPushButton* m_draftButton = nullptr;
    QPushButton* m_publishButton = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_notice = nullptr;
    kolvane::views::ReorderableGrid* m_grid = nullptr;
    UploadProgressOverlay* m_overlay = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
