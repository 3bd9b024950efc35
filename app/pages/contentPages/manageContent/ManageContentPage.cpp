#include "pages/contentPages/manageContent/ManageContentPage.h"

#include "models/content/ContentWaterfallData.h"
#include "pages/contentPages/manageContent/ContentCardDelegate.h"
#include "pages/contentPages/manageContent/ContentCardModel.h"
#include "pages/contentPages/manageContent/ManageContentPageState.h"
#include "pages/orderPages/manageOrder/OrderListIcons.h"
#include "router/Router.h"
#include "services/core/FormatCount.h"
#include "services/image/NetworkPictureCache.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
constexpr int MenuItemHeight = 44;
constexpr int MenuOffsetAbovePointer = 24;
constexpr int FiguresMenuWidth = 200;

QLabel* plainContentLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

ManageContentPage::ManageContentPage(QList<int> statusList, QWidget* parent)
    : QWidget(parent)
    , m_state(new ManageContentPageState(std::move(statusList), this))
{
    setObjectName(QStringLiteral("manageContentPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 0);
    layout->setSpacing(16);
    layout->addWidget(headerWidget());

    m_model = new ContentCardModel(m_state, this);
    m_delegate = new ContentCardDelegate(m_model, this);
    m_grid = new QListView(this);
    m_grid->setObjectName(QStringLiteral("contentGrid"));
    // Uniform cells in icon mode: the view lays out by arithmetic and paints
    // only the cards in view.
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->verticalScrollBar()->setSingleStep(24);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_model);
    m_grid->viewport()->installEventFilter(this);

    m_empty = plainContentLabel(QStringLiteral("暂无数据"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("weak"));

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addWidget(m_body, 1);

    // A click opens the post once it is clear that no double click follows:
    // a double click opens nothing.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_clickTimer, &QTimer::timeout, this, [this] { openPost(std::exchange(m_clickedRow, -1)); });
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (m_longPressShown)
            return;
        m_clickedRow = index.row();
        m_clickTimer->start();
    });
    connect(m_grid, &QListView::doubleClicked, this, [this](const QModelIndex&) {
        m_clickTimer->stop();
        m_clickedRow = -1;
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_grid->indexAt(at);
        if (index.isValid())
            showFigures(index.row(), m_grid->viewport()->mapToGlobal(at));
    });
    // A held press shows the figures as a right click does.
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(LongPressMs);
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        const QModelIndex index = m_grid->indexAt(m_pressAt);
        if (!index.isValid())
            return;
        m_longPressShown = true;
        m_clickTimer->stop();
        m_clickedRow = -1;
        showFigures(index.row(), m_grid->viewport()->mapToGlobal(m_pressAt));
    });

    connect(m_state, &ManageContentPageState::listReset, this, [this] { updateGrid(); });
    connect(m_state, &ManageContentPageState::rowsAppended, this, [this] { updateGrid(); });
    connect(m_state, &ManageContentPageState::choicesChanged, this, [this] { refreshLabels(); });
    connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, m_model, &ContentCardModel::pictureArrived);

    refreshLabels();
    updateGrid();
    initScrollController();
    m_state->getMyContentWaterfall();
}

QWidget* ManageContentPage::headerWidget()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const QColor ink = palette().color(QPalette::Text);
    const qreal ratio = devicePixelRatioF();
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("contentSearch"));
    m_search->setFixedSize(400, 40);
    m_search->setPlaceholderText(QStringLiteral("搜索标题、正文"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 20px; padding: 0 8px 0 16px; }"));
    QAction* searchAction = m_search->addAction(
        QIcon(OrderListIcons::pixmap(OrderListIcons::Kind::Search, ink, 20, ratio)), QLineEdit::TrailingPosition);
    searchAction->setObjectName(QStringLiteral("searchAction"));
    connect(searchAction, &QAction::triggered, m_state, &ManageContentPageState::search);
    connect(m_search, &QLineEdit::returnPressed, m_state, &ManageContentPageState::search);
    connect(m_search, &QLineEdit::textChanged, m_state, &ManageContentPageState::setSearchText);
    row->addWidget(m_search, 0, Qt::AlignBottom);
    row->addStretch(1);

    const auto button = [header](const QString& name) {
        auto* w = new QWidget(header);
        w->setObjectName(name);
        w->setCursor(Qt::PointingHandCursor);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        return w;
    };
    m_sortTypeButton = button(QStringLiteral("sortTypeButton"));
    m_sortTypeIcon = new QLabel(m_sortTypeButton);
    m_sortTypeButton->layout()->addWidget(m_sortTypeIcon);
    m_sortFieldButton = button(QStringLiteral("sortFieldButton"));
    m_sortFieldLabel = plainContentLabel(QString(), m_sortFieldButton);
    m_sortFieldButton->layout()->addWidget(m_sortFieldLabel);
    for (QWidget* w : { m_sortTypeButton, m_sortFieldButton })
        w->installEventFilter(this);
    row->addWidget(m_sortTypeButton, 0, Qt::AlignBottom);
    row->addSpacing(10);
    row->addWidget(m_sortFieldButton, 0, Qt::AlignBottom);
    return header;
}

void ManageContentPage::refreshLabels()
{
    const bool descending = m_state->sortType() == QStringLiteral("desc");
    m_sortTypeIcon->setPixmap(
        OrderListIcons::pixmap(descending ? OrderListIcons::Kind::Descending : OrderListIcons::Kind::Ascending,
            palette().color(QPalette::Text), 20, devicePixelRatioF()));
    m_sortTypeIcon->setToolTip(descending ? QStringLiteral("降序") : QStringLiteral("升序"));
    m_sortFieldLabel->setText(m_state->sortLabel());
}

bool ManageContentPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == m_sortTypeButton || watched == m_sortFieldButton)) {
        openMenu(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    if (watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            QTimer::singleShot(0, this, [this] { updateGrid(); });
            break;
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            m_longPressShown = false;
            if (press->button() == Qt::LeftButton) {
                m_pressAt = press->position().toPoint();
                m_pressTimer->start();
            }
            break;
        }
        case QEvent::MouseMove:
            if ((static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressAt).manhattanLength()
                > QApplication::startDragDistance())
                m_pressTimer->stop();
            break;
        case QEvent::MouseButtonRelease:
            m_pressTimer->stop();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMenu* ManageContentPage::openMenu(QWidget* source, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0 24px 0 8px; }"
                                       "QMenu::separator { height: 5px; }")
                            .arg(MenuItemHeight));
    const auto item = [menu](const QString& text, bool checked, std::function<void()> choose) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(checked);
        QObject::connect(action, &QAction::triggered, menu, [choose = std::move(choose)] { choose(); });
    };
    ManageContentPageState* s = m_state;
    if (source == m_sortTypeButton) {
        menu->setObjectName(QStringLiteral("sortTypeMenu"));
        item(QStringLiteral("升序"), s->sortType() == QStringLiteral("asc"),
            [s] { s->setSortType(QStringLiteral("asc")); });
        item(QStringLiteral("降序"), s->sortType() == QStringLiteral("desc"),
            [s] { s->setSortType(QStringLiteral("desc")); });
    } else {
        menu->setObjectName(QStringLiteral("sortFieldMenu"));
        for (const ManageContentPageState::SortField& field : ManageContentPageState::sortFields()) {
            const QString value = field.value;
            item(field.name, s->sortField() == value, [s, value] { s->setSortField(value); });
        }
        menu->addSeparator()->setEnabled(false);
    }
    menu->popup(globalPos - QPoint(0, MenuOffsetAbovePointer));
    return menu;
}

void ManageContentPage::updateGrid()
{
    const bool empty = m_state->contentList().isEmpty();
    m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_grid);
    const QSize cell = ContentCardDelegate::cellSize(m_grid->viewport()->width());
    if (cell != m_grid->gridSize()) {
        m_delegate->setCellSize(cell);
        m_grid->setGridSize(cell);
    }
}

void ManageContentPage::initScrollController()
{
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkScroll(); });
}

void ManageContentPage::checkScroll()
{
    const QScrollBar* bar = m_grid->verticalScrollBar();
    if (!m_state->contentList().isEmpty() && bar->maximum() > 10 && bar->value() > bar->maximum() - 10)
        m_state->getMyContentWaterfall();
}

void ManageContentPage::openPost(int row)
{
    const ContentWaterfallData* post = m_model->postAt(row);
    if (!post)
        return;
    router().push(QStringLiteral("editContent"), { { QStringLiteral("content_id"), QString::number(post->id) } });
}

QStringList ManageContentPage::figureLines(const ContentWaterfallData& post)
{
    return {
        QStringLiteral("图片：") + QString::number(post.attachPicture.size()) + QStringLiteral("张"),
        QStringLiteral("单图：") + QString::number(post.singleImgPrice) + QStringLiteral("积分/张"),
        QStringLiteral("套图：") + QString::number(post.groupImgPrice) + QStringLiteral("积分/套"),
        QStringLiteral("曝光：") + FormatCount::simpleCount(post.numViews),
        QStringLiteral("阅读：") + FormatCount::simpleCount(post.numReads),
        QStringLiteral("点赞：") + FormatCount::simpleCount(post.numLikes),
        QStringLiteral("收藏：") + FormatCount::simpleCount(post.numFavorites),
    };
}

QMenu* ManageContentPage::showFigures(int row, const QPoint& globalPos)
{
    const ContentWaterfallData* post = m_model->postAt(row);
    if (!post)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contentFiguresMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QWidget(menu);
    box->setFixedWidth(FiguresMenuWidth);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(0);
    QLabel* text = plainContentLabel(figureLines(*post).join(QLatin1Char('\n')), box);
    text->setObjectName(QStringLiteral("contentFigures"));
    lines->addWidget(text);
    // Its one entry does nothing when chosen.
    auto* entry = new QWidgetAction(menu);
    entry->setDefaultWidget(box);
    menu->addAction(entry);
    menu->popup(globalPos);
    return menu;
}
