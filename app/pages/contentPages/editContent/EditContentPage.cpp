#include "pages/contentPages/editContent/EditContentPage.h"

#include "models/common/ResponseEnvelope.h"
#include "models/content/InitEditContentInfoModel.h"
#include "pages/contentPages/editContent/ContentPictureTile.h"
#include "pages/contentPages/editContent/TextFieldForPostContent.h"
#include "platform/channels/PluginChannel.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/ReorderableGrid.h"
#include "platform/views/StyledTextField.h"
#include "router/Router.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/download/UrlToFileServe.h"
#include "services/updateInfo/UpdateContentServe.h"
#include "services/upload/ImageUploader.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/imageEditor/PostContentInputWidget.h"
#include "widgets/imageEditor/RichTextEditingController.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/upload/UploadProgressOverlay.h"

#include "platform/views/ResourceIcons.h"
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using Json = nlohmann::ordered_json;
using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using kolvane::views::FullScreenGallery;
using kolvane::views::ReorderableGrid;
using kolvane::views::StyledTextField;

namespace {
constexpr int ButtonWidth = 72;
constexpr int ButtonHeight = 32;
constexpr int MaxTileWidth = 160;
constexpr int TileSpacing = 4;

// Calls back on a press of any pointer button on the widget it watches.
class PressWatch : public QObject {
public:
    PressWatch(QObject* parent, std::function<void()> pressed)
        : QObject(parent)
        , m_pressed(std::move(pressed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pressed;
};

// The local copy of a picture the gallery shows.
QCoro::Task<std::optional<QString>> fetchPicture(QString url)
{
    const QStringList urls(url);
    const QList<UrlFilePatch> files = co_await UrlToFileServe::call(urls);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first().file;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("kind", QStringLiteral("weak"));
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    return label;
}

// Digits only, within the signed 64-bit range, above 0.
bool isPositiveWhole(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok && !text.isEmpty() && v > 0;
}

// The picture kinds the file dialog offers, in either letter case.
QString pictureTypeFilter()
{
    QStringList patterns;
    for (const char* extension : { "bmp", "gif", "jpeg", "jpg", "png" }) {
        patterns << QStringLiteral("*.") + QLatin1String(extension);
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    }
    return QStringLiteral("图片 (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

EditContentPage::EditContentPage(qint64 contentId, QWidget* parent)
    : QWidget(parent)
    , m_contentId(contentId)
    , m_loaded(contentId == 0)
{
    setObjectName(QStringLiteral("editContentPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerWidget());
    layout->addWidget(noticeBar());

    m_content = new QWidget(this);
    auto* columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    const auto rule = [this] {
        auto* line = new QFrame(m_content);
        line->setFrameShape(QFrame::VLine);
        line->setProperty("kind", QStringLiteral("weak"));
        return line;
    };
    columns->addWidget(rule());
    columns->addWidget(leftColumn(), 1);
    columns->addWidget(rule());
    auto* right = new QWidget(m_content);
    right->setObjectName(QStringLiteral("pictureColumn"));
    right->setBackgroundRole(QPalette::Dark);
    right->setAutoFillBackground(true);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(10, 10, 10, 10);
    m_grid = new ReorderableGrid(ReorderableGrid::Flow::Vertical, right);
    m_grid->setObjectName(QStringLiteral("pictureGrid"));
    m_grid->setTileShape(MaxTileWidth, 1.0, TileSpacing, TileSpacing);
    m_grid->setFrameShape(QFrame::NoFrame);
    connect(m_grid, &ReorderableGrid::tileMoved, this, &EditContentPage::freshAfterReorder);
    rightLayout->addWidget(m_grid);
    columns->addWidget(right, 1);
    columns->addWidget(rule());
    layout->addWidget(m_content, 1);

    m_overlay = new UploadProgressOverlay(m_content);
    m_kept = KeptPosts::find(GlobalData::userId, m_contentId);
    if (m_kept) {
        m_keptFor = GlobalData::userId;
        m_keptId = m_contentId;
    }
    if (m_loaded)
        restoreKept();
    refreshButtons();
    if (m_contentId != 0)
        initContentInfo();
}

EditContentPage::~EditContentPage()
{
    *m_alive = false;
    // Thrown away only once the user agreed to lose it (or it was saved, or
    // kept anew for the account): a killed client never gets here, and the
    // account's next sign-in opens the editor on it again.
    forgetKept();
}

QWidget* EditContentPage::headerWidget()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 16, 8);
    auto* back = new QPushButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    ResourceIcons::setIcon(back, ResourceIcons::Name::Back);
    back->setIconSize(QSize(20, 20));
    back->setCursor(Qt::PointingHandCursor);
    back->setProperty("kind", QStringLiteral("link"));
    connect(back, &QPushButton::clicked, this, [] { router().pop(); });
    row->addWidget(back);
    auto* title = new QLabel(QStringLiteral("编辑内容"), header);
    title->setProperty("kind", QStringLiteral("title"));
    row->addWidget(title);
    row->addStretch(1);
    const auto button = [header, row](const QString& text, const char* kind, const QString& name) {
        auto* b = new QPushButton(text, header);
        b->setObjectName(name);
        b->setFixedSize(ButtonWidth, ButtonHeight);
        b->setProperty("kind", QString::fromLatin1(kind));
        // The buttons are only 72 wide: the kinds' usual padding would leave
        // "上传图片" too little room, so the label centres in the whole box.
        // The style sheet's least height counts padding and border on top of
        // itself and wins over a fixed size: it is given as the whole 32 here,
        // with neither padding nor border to add.
        const QString shape = QStringLiteral(
            "QPushButton { border-radius: 8px; border-width: 0; padding: 0; min-height: %1px; max-height: %1px; }");
        b->setStyleSheet(shape.arg(ButtonHeight));
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    m_uploadButton = button(QStringLiteral("上传图片"), "primary", QStringLiteral("uploadButton"));
    // Any pointer button's press starts the upload. The watch belongs to the
    // button, so it goes with it.
    auto* watch = new PressWatch(m_uploadButton, [this] { pickAndUpload(); });
    m_uploadButton->installEventFilter(watch);
    m_draftButton = button(QStringLiteral("存草稿"), "secondary", QStringLiteral("draftButton"));
    m_publishButton = button(QStringLiteral("发布"), "danger", QStringLiteral("publishButton"));
    connect(m_draftButton, &QPushButton::clicked, this, [this] { saveAndClose(1); });
    connect(m_publishButton, &QPushButton::clicked, this, [this] { saveAndClose(0); });
    return header;
}

QWidget* EditContentPage::leftColumn()
{
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("formColumn"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    m_title = new StyledTextField(false, form);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setHint(QStringLiteral("填写标题，20字以内"));
    m_title->setCharacterLimit(20);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    m_title->setFont(titleFont);
    m_title->setMinimumLines(1);
    column->addWidget(m_title);

    auto* prices = new QHBoxLayout;
    prices->setSpacing(20);
    m_singlePrice = new TextFieldForPostContent(
        QStringLiteral("单图"), QStringLiteral("积分/张"), [this](const QString& text) { m_singlePriceText = text; },
        form);
    m_groupPrice = new TextFieldForPostContent(
        QStringLiteral("套图"), QStringLiteral("积分/套"), [this](const QString& text) { m_groupPriceText = text; },
        form);
    prices->addWidget(m_singlePrice, 1);
    prices->addWidget(m_groupPrice, 1);
    column->addLayout(prices);

    m_bodyController = new RichTextEditingController(this);
    m_body = new PostContentInputWidget(m_bodyController, QStringLiteral("我的正文…"), 20, 2000, form);
    column->addWidget(m_body);
    column->addWidget(note(QStringLiteral("出售收入说明：10积分=1元，您的最终分成比例约为70%。"), form));
    column->addWidget(
        note(QStringLiteral(
                 "关于AI的说明：本平台并不反对AI技术。然而，目前AI图像技术在大量使用创作者作品的情况下，未能向创作者"
                 "提供应有的回报。因此，在此问题解决之前，本平台将不鼓励纯AI生成的图片，但使用AI内容作为部分素材的"
                 "图片除外。"),
            form));
    column->addStretch(1);
    scroll->setWidget(form);
    return scroll;
}

QWidget* EditContentPage::noticeBar()
{
    // Several lines of rules to read: they stay until closed, and lie above
    // the form rather than over it, so that no click meant for a field lands
    // on them. A notice, not a success: no tick.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("originalityNotice"));
    m_notice->setProperty("kind", QStringLiteral("notice"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_notice);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* text = new QLabel(NoticeText, m_notice);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    auto* close = new QPushButton(m_notice);
    close->setObjectName(QStringLiteral("noticeClose"));
    close->setFlat(true);
    close->setProperty("kind", QStringLiteral("link"));
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("关闭"));
    ResourceIcons::setIcon(close, ResourceIcons::Name::Close);
    close->setIconSize(QSize(14, 14));
    connect(close, &QPushButton::clicked, m_notice, &QWidget::hide);
    row->addWidget(close, 0, Qt::AlignTop);
    return m_notice;
}

EditContentPage::Form EditContentPage::form() const
{
    return { m_title->text(), m_bodyController->text(), m_singlePriceText, m_groupPriceText, m_pictures };
}

bool EditContentPage::hasUnsavedWork() const { return m_running > 0 || form() != m_stored || m_kept.has_value(); }

void EditContentPage::keepForAccount(qint64 userId)
{
    // What is kept now replaces the copy this editor opened on, which is no
    // longer the editor's to let go.
    m_keptFor = 0;
    // Not loaded yet: what it was to show is still the one kept before.
    if (m_kept) {
        KeptPosts::keep(userId, *m_kept);
        return;
    }
    const Form now = form();
    KeptPosts::keep(userId, { m_contentId, now.title, now.body, now.singlePrice, now.groupPrice, now.pictures });
}

void EditContentPage::restoreKept()
{
    if (!m_kept)
        return;
    const KeptPosts::Post post = *std::exchange(m_kept, std::nullopt);
    m_title->setProgramText(post.title);
    m_bodyController->setText(post.body);
    m_singlePrice->setText(post.singlePrice);
    m_groupPrice->setText(post.groupPrice);
    m_pictures = post.pictures;
    rebuildGrid();
}

void EditContentPage::forgetKept()
{
    if (m_keptFor != 0)
        KeptPosts::drop(m_keptFor, m_keptId);
    m_keptFor = 0;
}

void EditContentPage::refreshButtons()
{
    const bool canSave = m_loaded && m_running == 0;
    m_draftButton->setEnabled(canSave);
    m_publishButton->setEnabled(canSave);
}

QCoro::Task<> EditContentPage::initContentInfo()
{
    const std::shared_ptr<bool> alive = m_alive;
    HttpsClient client;
    Json query = Json::object();
    query["content_id"] = m_contentId;
    const std::optional<Json> reply = co_await client.get(LoadPath, std::move(query));
    if (!*alive)
        co_return;
    // A post that did not load leaves the form empty and unsaveable: said, lest
    // the empty form pass for the post. A refusal says why in its "message".
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok()) {
        const bool refused = envelope && !envelope->message.isEmpty();
        showErrorToast(this, refused ? envelope->message : ResponseEnvelope::NoReplyMessage);
        co_return;
    }
    std::optional<InitEditContentInfoModel> model;
    try {
        model = InitEditContentInfoModel::fromJson(*reply);
    } catch (const std::exception& e) {
        LoggerManager::warning(QStringLiteral("作品无法读取: %1").arg(QString::fromStdString(e.what())));
    }
    if (!model) {
        showErrorToast(this, ResponseEnvelope::NoReplyMessage);
        co_return;
    }
    const InitEditContentInfoData& post = model->data;
    m_title->setProgramText(post.title);
    // Set by the program: the body's change handling does not run.
    m_bodyController->setText(post.content);
    m_photoLocationId = post.photoLocationId;
    m_singlePrice->setText(QString::number(post.singleImgPrice));
    m_groupPrice->setText(QString::number(post.groupImgPrice));
    m_roleCode = post.roleCode;
    QList<ContentImageUrlData> pictures;
    for (const initeditcontent::AttachPicture& picture : post.attachPicture) {
        ContentImageUrlData p;
        p.originalImageUrl = picture.url;
        p.compressedImageUrl = picture.compressedImgUrl;
        p.originalImageSize = picture.size;
        pictures.append(p);
    }
    // What the platform holds; anything beyond it is the user's.
    m_stored = { post.title, post.content, QString::number(post.singleImgPrice), QString::number(post.groupImgPrice),
        pictures };
    // Pictures that finished uploading meanwhile stay after the loaded ones.
    m_pictures = pictures + m_pictures;
    m_loaded = true;
    rebuildGrid();
    // What the user had written over it last time, on top.
    restoreKept();
    refreshButtons();
}

QCoro::Task<> EditContentPage::pickAndUpload()
{
    const std::shared_ptr<bool> alive = m_alive;
    const PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    arguments << QString() << QStringList(pictureTypeFilter()) << true << GlobalData::allowedExtensions;
    const QString method = QStringLiteral("pickFiles");
    const ChannelReply reply = co_await dialog.call(method, arguments);
    if (!*alive)
        co_return;
    const QStringList picked = reply.ok ? reply.value.toStringList() : QStringList();
    if (picked.isEmpty()) {
        qInfo().noquote() << QStringLiteral("已取消操作");
        co_return;
    }
    const QStringList files = co_await ImageUploader::readablePictures(this, picked);
    if (!*alive)
        co_return;
    if (!files.isEmpty())
        handleSelectedFiles(files);
}

void EditContentPage::handleSelectedFiles(const QStringList& files)
{
    for (const QString& file : files) {
        if (QFileInfo(file).size() / 1024 > MaxPictureKiB) {
            showErrorToast(this, QStringLiteral("文件大小不能超过100M"));
            return;
        }
    }
    // Running uploads count: each will join the list.
    if (m_pictures.size() + m_running + files.size() > MaxPictures) {
        showErrorToast(this, QStringLiteral("最多上传30张，请重新选择"));
        return;
    }
    // No "已添加至上传列表": these pictures go straight to the object store
    // and never join the transfer list; the editor's own progress shows them,
    // and a failure is said by its own toast.
    for (const QString& file : files)
        uploadFile(file);
}

QCoro::Task<> EditContentPage::uploadFile(QString file)
{
    const std::shared_ptr<bool> alive = m_alive;
    ++m_running;
    refreshButtons();
    const qint64 sizeKiB = QFileInfo(file).size() / 1024;
    const quint64 upload = ++m_lastUpload;
    m_batch.add(upload, QFileInfo(file).size());
    const QPointer<EditContentPage> self(this);
    // Named before the await: g++ 12 destroys a temporary made inside a
    // co_await expression twice.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const ImageUploader::Progress progress = [self, upload](qint64 sent, qint64 total) {
        if (self && total > 0)
            self->onUploadProgress(upload, double(sent) / double(total));
    };
    const std::optional<UploadUrlsModel> urls
        = co_await ImageUploader::uploadHighDefiAndCompressedImages(this, file, progress);
    if (!*alive)
        co_return;
    --m_running;
    m_batch.finish(upload);
    if (urls) {
        ContentImageUrlData picture;
        picture.originalImageUrl = urls->originalImageUrl;
        picture.compressedImageUrl = urls->compressedImageUrl;
        picture.originalImageSize = sizeKiB;
        m_pictures.append(picture);
        rebuildGrid();
    } else {
        showErrorToast(this, QStringLiteral("上传失败"));
    }
    if (m_running == 0) {
        m_overlay->setOverlayVisible(false);
        m_progress = 0;
        m_batch.clear();
    }
    refreshButtons();
}

void EditContentPage::onUploadProgress(quint64 upload, double fraction)
{
    // Uploads run side by side: the overlay shows the batch's share, not the
    // fraction the last reporting file gave.
    m_batch.report(upload, fraction);
    m_progress = m_batch.share();
    m_overlay->setProgress(m_progress);
    m_overlay->setOverlayVisible(m_running > 0);
}

bool EditContentPage::checkBeforePost()
{
    QString failure;
    if (m_title->text().isEmpty())
        failure = QStringLiteral("标题不能为空");
    else if (m_bodyController->text().isEmpty())
        failure = QStringLiteral("正文内容不能为空");
    else if (m_pictures.isEmpty())
        failure = QStringLiteral("请上传至少一张图片");
    else if (!isPositiveWhole(m_singlePriceText))
        failure = QStringLiteral("单张价格不能低于1积分");
    else if (!isPositiveWhole(m_groupPriceText))
        failure = QStringLiteral("套图价格不能低于1积分");
    if (failure.isEmpty())
        return true;
    showErrorToast(this, failure);
    return false;
}

QCoro::Task<bool> EditContentPage::postContent(int status)
{
    if (m_saving || !m_loaded || m_running > 0)
        co_return false;
    if (!checkBeforePost())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    m_saving = true;
    co_await GetUserInfoServe::call(GlobalData::userId);
    if (!*alive)
        co_return false;
    UpdateContentServe::PostInfo post;
    post.contentId = m_contentId;
    post.title = m_title->text();
    post.content = m_bodyController->text();
    post.userId = GlobalData::userId;
    post.coverUrl = m_pictures.first().compressedImageUrl;
    const qint64 latest = GlobalData::latestLocationId().value();
    post.photoLocationId = m_photoLocationId != 0 ? m_photoLocationId : latest;
    post.postLocationId = latest;
    post.status = status;
    post.singleImgPrice = m_singlePriceText.toLongLong();
    post.groupImgPrice = m_groupPriceText.toLongLong();
    post.roleCode = m_roleCode;
    post.keywords = post.title + QLatin1Char(',') + post.content;
    const QList<ContentImageUrlData> pictures = m_pictures;
    if (m_contentId == 0 && m_unsettledCreate) {
        // An earlier save may have made the post: sending it again as new
        // would make a second one. It is looked for as it was sent then.
        const UpdateContentServe::Lookup lookup = co_await UpdateContentServe::findSavedPost(*m_unsettledCreate);
        if (!*alive)
            co_return false;
        if (!lookup.read) {
            showErrorToast(this, ResponseEnvelope::NoReplyMessage);
            m_saving = false;
            co_return false;
        }
        if (lookup.found)
            m_contentId = lookup.found->id;
        m_unsettledCreate.reset();
        post.contentId = m_contentId;
    }
    const UpdateContentServe::SaveOutcome outcome = co_await UpdateContentServe::savePost(post, this);
    if (!*alive)
        co_return false;
    const qint64 id = outcome.id;
    if (id == 0) {
        if (outcome.unsettled && post.contentId == 0)
            m_unsettledCreate = post;
        m_saving = false;
        co_return false;
    }
    // Every later save goes to this post, never to a second new one.
    m_contentId = id;
    // The post is on the platform: the kept copy would open it again as
    // unsaved, a new one even, made a second time.
    forgetKept();
    const bool saved = co_await UpdateContentServe::saveContentImgInfo(id, this, post.singleImgPrice, pictures);
    if (!*alive)
        co_return false;
    m_saving = false;
    co_return saved;
}

QCoro::Task<> EditContentPage::saveAndClose(int status)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool saved = co_await postContent(status);
    if (!*alive || !saved)
        co_return;
    m_stored = form();
    showSuccessToast(this, status == 0 ? QStringLiteral("发布成功") : QStringLiteral("存为草稿成功"));
    // To the list the post now stands in, fetched anew: going back would show
    // whatever lay beneath, an editor opened earlier or a list from before the save.
    router().go(QStringLiteral("manageContent"), { { QStringLiteral("status"), QString::number(status) } });
}

void EditContentPage::freshAfterReorder(int from, int to)
{
    if (from < 0 || from >= m_pictures.size() || to < 0 || to >= m_pictures.size())
        return;
    m_pictures.move(from, to);
}

QCoro::Task<> EditContentPage::removePicture(int index)
{
    const std::shared_ptr<bool> alive = m_alive;
    const ContentImageUrlData picture = m_pictures.value(index);
    const QString question = QStringLiteral("确认要移除这张图片吗");
    const bool confirmed = co_await showConfirmDialog(this, question);
    if (!*alive || !confirmed)
        co_return;
    // The list may have moved meanwhile: remove that picture where it is now.
    const qsizetype at = m_pictures.indexOf(picture);
    if (at < 0)
        co_return;
    m_pictures.removeAt(at);
    rebuildGrid();
}

void EditContentPage::showFullScreenPic(int index)
{
    QStringList urls;
    for (const ContentImageUrlData& picture : m_pictures)
        urls.append(picture.compressedImageUrl);
    if (index < 0 || index >= urls.size())
        return;
    // Over the window; its close closes the gallery only, never this route.
    auto* gallery = new FullScreenGallery(
        OverlayHost::forContext(this), static_cast<int>(urls.size()),
        [urls](int page) { return fetchPicture(urls.value(page)); }, index);
    gallery->setObjectName(QStringLiteral("pictureGallery"));
}

void EditContentPage::rebuildGrid()
{
    QList<QWidget*> tiles;
    for (const ContentImageUrlData& picture : m_pictures) {
        auto* tile = new ContentPictureTile(picture.compressedImageUrl);
        const QString url = picture.compressedImageUrl;
        connect(tile, &ContentPictureTile::opened, this,
            [this, tile] { showFullScreenPic(static_cast<int>(m_grid->tiles().indexOf(tile))); });
        connect(tile, &ContentPictureTile::removeAsked, this,
            [this, tile] { removePicture(static_cast<int>(m_grid->tiles().indexOf(tile))); });
        tiles.append(tile);
    }
    m_grid->setTiles(tiles);
}
