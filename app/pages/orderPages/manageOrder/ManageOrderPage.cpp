#include "pages/orderPages/manageOrder/ManageOrderPage.h"

#include "models/order/ManageOrderData.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/OrderCardDelegate.h"
#include "pages/orderPages/manageOrder/OrderCardModel.h"
#include "pages/orderPages/manageOrder/OrderListIcons.h"
#include "router/SimpleRouteService.h"
#include "services/core/FormatDate.h"
#include "services/core/GlobalData.h"
#include "services/image/NetworkPictureCache.h"
#include "widgets/CustomSnackbar.h"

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
constexpr int OrderMenuItemHeight = 44;
constexpr int OrderMenuOffsetAbovePointer = 24;

QLabel* plainOrderLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

ManageOrderPage::ManageOrderPage(QList<int> statusList, QWidget* parent)
    : QWidget(parent)
    , m_state(new ManageOrderListState(std::move(statusList), this))
{
    setObjectName(QStringLiteral("manageOrderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 0);
    layout->setSpacing(16);
    layout->addWidget(headerWidget());

    m_model = new OrderCardModel(m_state, this);
    m_delegate = new OrderCardDelegate(m_model, this);
    m_grid = new QListView(this);
    m_grid->setObjectName(QStringLiteral("orderGrid"));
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
    m_grid->setMouseTracking(false);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_model);
    m_grid->viewport()->installEventFilter(this);

    m_empty = plainOrderLabel(QStringLiteral("暂无数据"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("weak"));

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addWidget(m_body, 1);

    // A click opens the order once it is clear that no double click follows:
    // a double click opens nothing.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_clickTimer, &QTimer::timeout, this, [this] { openOrder(std::exchange(m_clickedRow, -1)); });
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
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
            showSummary(index.row(), m_grid->viewport()->mapToGlobal(at));
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkScroll(); });

    connect(m_state, &ManageOrderListState::listReset, this, [this] { updateGrid(); });
    connect(m_state, &ManageOrderListState::rowsAppended, this, [this] { updateGrid(); });
    connect(m_state, &ManageOrderListState::choicesChanged, this, [this] { refreshLabels(); });
    connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, m_model, &OrderCardModel::pictureArrived);

    refreshLabels();
    updateGrid();
    m_state->getOrderList();
}

QWidget* ManageOrderPage::headerWidget()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const QColor ink = palette().color(QPalette::Text);
    const qreal ratio = devicePixelRatioF();
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("orderSearch"));
    m_search->setFixedSize(400, 40);
    m_search->setPlaceholderText(QStringLiteral("搜索订单买家/卖家/主题/地址"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 20px; padding: 0 8px 0 16px; }"));
    QAction* searchAction = m_search->addAction(
        QIcon(OrderListIcons::pixmap(OrderListIcons::Kind::Search, ink, 20, ratio)), QLineEdit::TrailingPosition);
    searchAction->setObjectName(QStringLiteral("searchAction"));
    connect(searchAction, &QAction::triggered, m_state, &ManageOrderListState::search);
    connect(m_search, &QLineEdit::returnPressed, m_state, &ManageOrderListState::search);
    connect(m_search, &QLineEdit::textChanged, m_state, &ManageOrderListState::setSearchText);
    row->addWidget(m_search, 0, Qt::AlignBottom);
    row->addStretch(1);

    const auto button = [header](const QString& name) {
        auto* w = new QWidget(header);
        w->setObjectName(name);
        w->setCursor(Qt::PointingHandCursor);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        return w;
    };
    m_sortTypeButton = button(QStringLiteral("sortTypeButton"));
    m_sortTypeIcon = new QLabel(m_sortTypeButton);
    m_sortTypeButton->layout()->addWidget(m_sortTypeIcon);

    m_sortFieldButton = button(QStringLiteral("sortFieldButton"));
    m_sortFieldLabel = plainOrderLabel(QString(), m_sortFieldButton);
    m_sortFieldButton->layout()->addWidget(m_sortFieldLabel);

    m_clearStatusButton = button(QStringLiteral("clearStatusButton"));
    auto* filterIcon = new QLabel(m_clearStatusButton);
    filterIcon->setPixmap(OrderListIcons::pixmap(OrderListIcons::Kind::Filter, ink, 18, ratio));
    m_clearStatusLabel = plainOrderLabel(QString(), m_clearStatusButton);
    m_clearStatusButton->layout()->addWidget(filterIcon);
    m_clearStatusButton->layout()->addWidget(m_clearStatusLabel);

    for (QWidget* w : { m_sortTypeButton, m_sortFieldButton, m_clearStatusButton })
        w->installEventFilter(this);
    row->addWidget(m_sortTypeButton, 0, Qt::AlignBottom);
    row->addSpacing(10);
    row->addWidget(m_sortFieldButton, 0, Qt::AlignBottom);
    row->addSpacing(30);
    row->addWidget(m_clearStatusButton, 0, Qt::AlignBottom);
    return header;
}

void ManageOrderPage::refreshLabels()
{
    const bool descending = m_state->sortType() == QStringLiteral("desc");
    m_sortTypeIcon->setPixmap(
        OrderListIcons::pixmap(descending ? OrderListIcons::Kind::Descending : OrderListIcons::Kind::Ascending,
            palette().color(QPalette::Text), 20, devicePixelRatioF()));
    m_sortTypeIcon->setToolTip(descending ? QStringLiteral("降序") : QStringLiteral("升序"));
    m_sortFieldLabel->setText(m_state->sortLabel());
    m_clearStatusLabel->setText(m_state->cleanUpLabel());
}

bool ManageOrderPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        for (QWidget* w : { m_sortTypeButton, m_sortFieldButton, m_clearStatusButton }) {
            if (watched == w) {
                openMenu(w, press->globalPosition().toPoint());
                return true;
            }
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { updateGrid(); });
    return QWidget::eventFilter(watched, event);
}

QMenu* ManageOrderPage::openMenu(QWidget* source, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0 24px 0 8px; }"
                                       "QMenu::separator { height: 5px; }")
                            .arg(OrderMenuItemHeight));
    const auto item = [menu](const QString& text, bool checked, std::function<void()> choose) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(checked);
        QObject::connect(action, &QAction::triggered, menu, [choose = std::move(choose)] { choose(); });
    };
    ManageOrderListState* s = m_state;
    if (source == m_sortTypeButton) {
        menu->setObjectName(QStringLiteral("sortTypeMenu"));
        item(QStringLiteral("升序"), s->sortType() == QStringLiteral("asc"),
            [s] { s->setSortType(QStringLiteral("asc")); });
        item(QStringLiteral("降序"), s->sortType() == QStringLiteral("desc"),
            [s] { s->setSortType(QStringLiteral("desc")); });
    } else if (source == m_sortFieldButton) {
        menu->setObjectName(QStringLiteral("sortFieldMenu"));
        item(QStringLiteral("修改时间"), s->sortField() == QStringLiteral("updatetime"),
            [s] { s->setSortField(QStringLiteral("updatetime")); });
        item(QStringLiteral("拍摄时间"), s->sortField() == QStringLiteral("begin_time"),
            [s] { s->setSortField(QStringLiteral("begin_time")); });
        item(QStringLiteral("订单总价"), s->sortField() == QStringLiteral("total_price"),
            [s] { s->setSortField(QStringLiteral("total_price")); });
        menu->addSeparator()->setEnabled(false);
    } else {
        menu->setObjectName(QStringLiteral("clearStatusMenu"));
        using C = ManageOrderListState::CleanUp;
        item(QStringLiteral("全部"), s->isCleanUpChecked(C::All), [s] { s->setCleanUp(C::All); });
        item(QStringLiteral("未清理"), s->isCleanUpChecked(C::NotCleared), [s] { s->setCleanUp(C::NotCleared); });
        item(QStringLiteral("清理缓冲期"), s->isCleanUpChecked(C::Clearing), [s] { s->setCleanUp(C::Clearing); });
        item(QStringLiteral("已清理"), s->isCleanUpChecked(C::Cleared), [s] { s->setCleanUp(C::Cleared); });
    }
    menu->popup(globalPos - QPoint(0, OrderMenuOffsetAbovePointer));
    return menu;
}

void ManageOrderPage::updateGrid()
{
    const bool empty = m_state->orderList().isEmpty();
    m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_grid);
    const QSize cell = OrderCardDelegate::cellSize(m_grid->viewport()->width());
    if (cell != m_grid->gridSize()) {
        m_delegate->setCellSize(cell);
        m_grid->setGridSize(cell);
    }
}

void ManageOrderPage::checkScroll()
{
    const QScrollBar* bar = m_grid->verticalScrollBar();
    if (!m_state->orderList().isEmpty() && bar->maximum() > 10 && bar->value() > bar->maximum() - 10)
        m_state->getOrderList();
}

void ManageOrderPage::openOrder(int row)
{
    const ManageOrderData* order = m_model->orderAt(row);
    if (!order)
        return;
    if (order->goodsTypeId != ManageOrderData::PictureGoodsType) {
        showErrorToast(this, QStringLiteral("该类订单无需传图"));
        return;
    }
    SimpleRouteService::routeToManageImagePage(GlobalData::userId == order->buyerId, order->id);
}

QStringList ManageOrderPage::summaryLines(const ManageOrderData& order)
{
    const auto date = [](qint64 seconds) { return FormatDate::int2DateTime(seconds).value_or(QString()); };
    return {
        QStringLiteral("主题：") + order.theme,
        QStringLiteral("价格：") + QString::number(order.totalPrice, 'f', 2) + QStringLiteral("元"),
        QStringLiteral("买家：") + order.buyerName,
        QStringLiteral("卖家：") + order.sellerName,
        QStringLiteral("买家阶段：") + order.buyerPhaseGuide,
        QStringLiteral("卖家阶段：") + order.sellerPhaseGuide,
        QStringLiteral("开始时间：") + date(order.beginTime),
        QStringLiteral("结束时间：") + date(order.endTime),
        QStringLiteral("约定地点：") + order.locationName,
    };
}

QMenu* ManageOrderPage::showSummary(int row, const QPoint& globalPos)
{
    const ManageOrderData* order = m_model->orderAt(row);
    if (!order)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("orderSummaryMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QWidget(menu);
    box->setFixedWidth(320);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(0);
    for (const QString& text : summaryLines(*order)) {
        QLabel* line = plainOrderLabel(text, box);
        QFont font = line->font();
        font.setPixelSize(14);
        line->setFont(font);
        // Line height twice the text size.
        line->setFixedHeight(28);
        line->setWordWrap(false);
        lines->addWidget(line);
    }
    auto* entry = new QWidgetAction(menu);
    entry->setDefaultWidget(box);
    menu->addAction(entry);
    menu->popup(globalPos);
    return menu;
}
