/*
 * Builds the browser layout once, then keeps it in step with a few members: the path and its
 * segments feed the breadcrumb, the sort key and order feed the sort menu and its button, and a
 * flag picks list or grid. Each setter changes its member first and then calls the matching build
 * or show method, which redraws from the members alone. Both menus are opened from an event filter
 * on mouse press rather than from a click. An upload runs as a coroutine from the file dialog
 * through TransfersProvider's queue, and can outlive the page.
 */
#include "pages/file/FilePage.h"

#include "platform/channels/PluginChannel.h"
#include "router/Router.h"
#include "services/core/Clock.h"
#include "services/core/LoggerManager.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include "platform/views/MenuPlacement.h"
#include "platform/views/ResourceIcons.h"
#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;
using kolvane::views::MenuPlacement;
using Task = TransfersProvider::Task;

namespace {
QToolButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setProperty("kind", "link");
    button->setAutoRaise(true);
    return button;
}

// A caption over a group of entries that cannot be chosen. The desktop
// styles draw a menu section as a bare line, so the text has its own label.
void addCaption(QMenu* menu, const QString& text)
{
    auto* caption = new QWidgetAction(menu);
    caption->setText(text);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("menuCaption"));
    label->setProperty("kind", "weak");
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(44);
    label->setContentsMargins(12, 0, 12, 0);
    // The label was made without a parent; the action takes ownership of it here and deletes it
    // with itself.
    caption->setDefaultWidget(label);
    // A disabled action cannot be triggered, so a click on the caption chooses nothing.
    caption->setEnabled(false);
    menu->addAction(caption);
}

// Gives the first picked path, or an empty string both when the channel call fails, which is
// logged, and when the reply holds no path. The caller therefore needs just one check for empty.
QCoro::Task<QString> pickOneFile()
{
    const PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    QVariantList arguments;
    arguments << QString() << QStringList() << false;
    const QString method = QStringLiteral("pickFiles");
    const ChannelReply reply = co_await dialog.call(method, arguments);
    if (!reply.ok) {
        LoggerManager::error(QStringLiteral("选择文件失败: ") + reply.error);
        co_return QString();
    }
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    co_return reply.value.toStringList().value(0);
}

} // namespace

FilePage::FilePage(QWidget* parent)
    : QWidget(parent)
    , m_breadcrumb(new QHBoxLayout)
    , m_addButton(new QToolButton(this))
    , m_sortButton(new QToolButton(this))
    , m_viewButton(new QToolButton(this))
    , m_countLabel(new QLabel(QStringLiteral("共10项"), this))
    , m_items(new QStackedWidget(this))
    , m_sortMenu(new QMenu(this))
    , m_addMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("filePage"));

    // First row: the breadcrumb, an icon without an action and the add button.
    auto* first = new QHBoxLayout;
    // m_breadcrumb was created without a parent; adding it here gives it one, and from then on it
    // is deleted with the page's layouts.
    first->addLayout(m_breadcrumb);
    first->addStretch();
    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("fileMoreButton"));
    ResourceIcons::setIcon(more, ResourceIcons::Name::More);
    more->setAutoRaise(true);
    first->addWidget(more);
    m_addButton->setObjectName(QStringLiteral("fileAddButton"));
    m_addButton->setIcon(QIcon(QStringLiteral(":/assets/icons/add.png")));
    m_addButton->setIconSize(QSize(16, 16));
    m_addButton->setProperty("kind", "primary");
    m_addButton->setStyleSheet(QStringLiteral("QToolButton { border-radius: 4px; padding: 4px 8px; }"));
    // The filter sees the press before the button does, which lets eventFilter open the menu and
    // swallow the press. The sort button gets the same filter.
    m_addButton->installEventFilter(this);
    first->addWidget(m_addButton);

    // Second row: a checkbox without an action, the fixed count, the sort button and the view toggle.
    auto* second = new QHBoxLayout;
    auto* all = new QCheckBox(this);
    all->setObjectName(QStringLiteral("fileSelectAll"));
    second->addWidget(all);
    m_countLabel->setObjectName(QStringLiteral("fileCount"));
    m_countLabel->setProperty("kind", "weak");
    second->addWidget(m_countLabel);
    second->addStretch();
    m_sortButton->setObjectName(QStringLiteral("fileSortButton"));
    m_sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ResourceIcons::setIcon(m_sortButton, ResourceIcons::Name::Sort);
    m_sortButton->setAutoRaise(true);
    m_sortButton->installEventFilter(this);
    second->addWidget(m_sortButton);
    m_viewButton->setObjectName(QStringLiteral("fileViewToggle"));
    m_viewButton->setAutoRaise(true);
    connect(m_viewButton, &QToolButton::clicked, this, &FilePage::toggleView);
    second->addWidget(m_viewButton);

    // The items: nothing in the client fills them, so both views stay empty.
    auto* listPage = new QWidget(m_items);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 20, 0, 0);
    auto* list = new QListWidget(listPage);
    list->setObjectName(QStringLiteral("fileList"));
    list->setFrameShape(QFrame::NoFrame);
    listLayout->addWidget(list);
    auto* grid = new QListWidget(m_items);
    grid->setObjectName(QStringLiteral("fileGrid"));
    grid->setViewMode(QListView::IconMode);
    // A cell is 160 + 10 = 170 pixels on each side.
    grid->setGridSize(QSize(TileMaxWidth + TileSpacing, TileMaxWidth + TileSpacing));
    grid->setSpacing(TileSpacing);
    grid->setFrameShape(QFrame::NoFrame);
    // The order matters: showView picks page 0 for the list and page 1 for the grid.
    m_items->addWidget(listPage);
    m_items->addWidget(grid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addWidget(m_items, 1);

    // The rule asks for 44 - 8 = 36 pixels as the minimum height of an entry, and both menus share
    // it.
    const QString menuShape
        = QStringLiteral("QMenu::item { min-height: %1px; padding: 0 24px; }").arg(MenuItemHeight - 8);
    m_sortMenu->setObjectName(QStringLiteral("fileSortMenu"));
    m_sortMenu->setStyleSheet(menuShape);
    m_addMenu->setObjectName(QStringLiteral("fileAddMenu"));
    m_addMenu->setStyleSheet(menuShape);
    // The breadcrumb and sort menu builders clear their old content and run again on later
    // changes. buildAddMenu only appends, so a second call would double its entries.
    buildBreadcrumb();
    buildSortMenu();
    buildAddMenu();
    showView();
}

// Anything that is not a known key falls to "文档大小", and any order other than "asc" reads as "降序".
// For example "title" with "asc" gives "按照名称升序", while the initial "modifyTime" with "desc" gives
// "按照修改时间降序".
QString FilePage::getOrderText(const QString& key, const QString& order)
{
    const QString keyName = key == QStringLiteral("title") ? QStringLiteral("名称")
        : key == QStringLiteral("modifyTime")              ? QStringLiteral("修改时间")
                                                           : QStringLiteral("文档大小");
    const QString orderName = order == QStringLiteral("asc") ? QStringLiteral("升序") : QStringLiteral("降序");
    return QStringLiteral("按照") + keyName + orderName;
}

void FilePage::setSortKey(const QString& key)
{
    m_sortKey = key;
    buildSortMenu();
}

void FilePage::setSortOrder(const QString& order)
{
    m_sortOrder = order;
    buildSortMenu();
}

void FilePage::toggleView()
{
    m_grid = !m_grid;
    showView();
}

void FilePage::showView()
{
    m_items->setCurrentIndex(m_grid ? 1 : 0);
    // The icon shows the view in use.
    ResourceIcons::setIcon(m_viewButton, m_grid ? ResourceIcons::Name::Grid : ResourceIcons::Name::List);
    m_viewButton->setToolTip(m_grid ? QStringLiteral("网格") : QStringLiteral("列表"));
}

void FilePage::openRoot()
{
    m_path.clear();
    m_segments.clear();
    buildBreadcrumb();
}

// Cuts the path right after the given segment. With the path "a/b/c" and the segment "b", indexOf
// gives 2, left(2) is "a/", and the new path is "a/b" with the segments "a" and "b". A segment
// that the path does not contain becomes the whole path.
void FilePage::openSegment(const QString& segment)
{
    const qsizetype at = m_path.indexOf(segment);
    m_path = (at < 0 ? QString() : m_path.left(at)) + segment;
    m_segments = m_path.split(QLatin1Char('/'));
    buildBreadcrumb();
}

// Rebuilds the row from m_segments: the root entry first, then a ">" and a link for each segment.
// With no segments only the root stays.
void FilePage::buildBreadcrumb()
{
    while (QLayoutItem* item = m_breadcrumb->takeAt(0)) {
        // A rebuild can start from the clicked signal of one of these very buttons, so the widget
        // must live until control is back in the event loop.
        if (item->widget())
            item->widget()->deleteLater();
        // takeAt hands over the layout item, and deleting the item does not delete its widget;
        // hence the two separate steps.
        delete item;
    }
    QToolButton* root = linkButton(QStringLiteral("文件"), this);
    root->setObjectName(QStringLiteral("fileCrumbRoot"));
    connect(root, &QToolButton::clicked, this, &FilePage::openRoot);
    m_breadcrumb->addWidget(root);
    for (const QString& segment : std::as_const(m_segments)) {
        m_breadcrumb->addWidget(new QLabel(QStringLiteral(">"), this));
        QToolButton* entry = linkButton(segment, this);
        // The segment is captured by value, because openSegment replaces m_segments, the list that
        // the loop variable refers to.
        connect(entry, &QToolButton::clicked, this, [this, segment] { openSegment(segment); });
        m_breadcrumb->addWidget(entry);
    }
}

// Writes the current choice on the button and fills the menu anew, so the check marks come from
// m_sortKey and m_sortOrder and not from what the click toggled. Choosing the entry that is
// already checked therefore leaves it checked.
void FilePage::buildSortMenu()
{
    m_sortButton->setText(orderText());
    m_sortMenu->clear();
    // Adds one checkable entry; its callback goes through a setter, which comes back here to
    // rebuild the menu.
    auto entry = [this](const QString& text, bool checked, std::function<void()> choose) {
        QAction* action = m_sortMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, [choose = std::move(choose)] { choose(); });
    };
    const QList<QPair<QString, QString>> keys { { QStringLiteral("资源名称"), QStringLiteral("title") },
        { QStringLiteral("修改时间"), QStringLiteral("modifyTime") },
        { QStringLiteral("文档大小"), QStringLiteral("size") } };
    for (const auto& [text, key] : keys)
        entry(text, m_sortKey == key, [this, key] { setSortKey(key); });
    m_sortMenu->addSeparator();
    const QList<QPair<QString, QString>> orders { { QStringLiteral("升序"), QStringLiteral("asc") },
        { QStringLiteral("降序"), QStringLiteral("desc") } };
    for (const auto& [text, order] : orders)
        entry(text, m_sortOrder == order, [this, order] { setSortOrder(order); });
}

void FilePage::buildAddMenu()
{
    addCaption(m_addMenu, QStringLiteral("添加文件"));
    connect(m_addMenu->addAction(QStringLiteral("上传文件")), &QAction::triggered, this, [this] { upload(); });
    addCaption(m_addMenu, QStringLiteral("添加到相博"));
    // These two only close the menu.
    m_addMenu->addAction(QStringLiteral("上传照片视频"));
    m_addMenu->addAction(QStringLiteral("照片文件夹"));
}

// Opens the menus on press. Other events, and presses on other objects, go on to QWidget.
bool FilePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == m_addButton || watched == m_sortButton)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The add menu answers the primary button of a mouse only.
        const bool byMouse
            = mouse->pointingDevice() == nullptr || mouse->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
        // A right click or a touch on the add button is swallowed without opening anything; an
        // event that names no device counts as a mouse. The sort button has no such limit and
        // opens for any button.
        if (watched == m_addButton && (mouse->button() != Qt::LeftButton || !byMouse))
            return true;
        // Both open inside the window: the add button stands at its right edge.
        if (watched == m_addButton)
            MenuPlacement::popUpAtButton(m_addMenu, m_addButton);
        else
            MenuPlacement::popUpAt(m_sortMenu, this, mouse->globalPosition().toPoint());
        // Returning true keeps the press from the button, so it neither sinks nor emits clicked.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Describes the file as a waiting upload with nothing sent yet. The local path serves as path,
// save path and asset id alike.
Task FilePage::uploadTask(const QString& localPath)
{
    const QFileInfo info(localPath);
    // Read once, so that the id and modifyTime come from the same moment: at 1700000000000 ms the
    // id ends in "true1700000000000" and modifyTime is 1700000000 seconds. The time also gives the
    // same file a new id when it is picked again later.
    const qint64 now = Clock::currentMSecsSinceEpoch();
    auto task = std::make_shared<TransfersModel>();
    // Order id (none: 0), path, "true", creation time in ms.
    task->id = QStringLiteral("0") + localPath + QStringLiteral("true") + QString::number(now);
    task->isBaiduDisk = false;
    task->orderId = 0;
    task->title = info.fileName();
    task->path = localPath;
    task->savePath = localPath;
    task->status = TransfersModel::Waiting;
    task->imgSize = info.size();
    task->imgSent = 0;
    task->modifyTime = now / 1000;
    task->isUpload = true;
    task->assetId = localPath;
    return task;
}

void FilePage::showUploadToast()
{
    // "点击查看" opens the group that holds the task when it is clicked: a
    // small file is done before the user looks.
    transferToast(this, AddedText);
}

QCoro::Task<> FilePage::upload()
{
    // The user may leave the page while the dialog is open. The pointer turns null then, and the
    // check after the await stops before any member is used.
    const QPointer<FilePage> page(this);
    const QString file = co_await pickOneFile();
    if (file.isEmpty() || !page)
        co_return;
    // Shown before the queue starts, since the await below returns only when the upload is over.
    showUploadToast();
    // The task is shared with the queue, so its status can be read here once the upload ends.
    const Task task = uploadTask(file);
    QList<Task> tasks;
    tasks.append(task);
    const TransfersProvider::UploadEachDone onEachDone = &TransfersProvider::recordStoredFile;
    // From here on no member of the page is read, just the local task, static texts and the
    // guarded pointer, which yields null if the page has gone.
    co_await TransfersProvider::instance().startUploadTask(tasks, page.data(), {}, onEachDone);
    // Any status other than Failed ends quietly; the toast above has already told the user about
    // the upload.
    if (task->status != TransfersModel::Failed)
        co_return;
    // The file is on the store when only its record failed: not "上传失败".
    showErrorToast(
        page.data(), task->unrecorded.value_or(false) ? TransfersProvider::UploadedUnrecordedText : FailedText);
}
