/*
 * Adds to the shared card grid page what belongs to orders: the state that fetches them, the model
 * and delegate that show them, a clean-up menu and the actions of a card. A menu choice goes to
 * the state, and the header's clean-up label is read back from it. The actions on a card look its
 * order up by row at the moment of the click and do nothing when the row has none.
 */
#include "pages/orderPages/manageOrder/ManageOrderPage.h"

#include "models/order/ManageOrderData.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/OrderCardDelegate.h"
#include "pages/orderPages/manageOrder/OrderCardModel.h"
#include "router/SimpleRouteService.h"
#include "services/core/FormatDate.h"
#include "services/core/GlobalData.h"
#include "services/image/NetworkPictureCache.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/cardGrid/OrderListIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

// The base takes the new state in its constructor, and m_state is the same object fetched back
// from it. The cast holds only as long as pagedState() returns what was passed here.
ManageOrderPage::ManageOrderPage(QList<int> statusList, QWidget* parent)
    : CardGridPage(new ManageOrderListState(std::move(statusList)),
        { QStringLiteral("manageOrderPage"), QStringLiteral("orderGrid"), QStringLiteral("orderSearch"),
            QStringLiteral("搜索订单买家/卖家/主题/地址"), 4 },
        parent)
    , m_state(static_cast<ManageOrderListState*>(pagedState()))
{
    // The order matters: the delegate needs the model, and buildPage() needs both. Building waits
    // for this body because virtual calls made while the base is being constructed would not reach
    // this class's overrides.
    m_model = new OrderCardModel(m_state, this);
    m_delegate = new OrderCardDelegate(m_model, this);
    // The delegate paints a plain fill while a picture is missing from the cache, so the model has
    // to hear when one arrives.
    connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, m_model, &OrderCardModel::pictureArrived);
    buildPage(m_model, m_delegate);
}

int ManageOrderPage::cardCount() const { return static_cast<int>(m_state->orderList().size()); }

QSize ManageOrderPage::cellSize(int viewportWidth) const { return OrderCardDelegate::cellSize(viewportWidth); }

// The delegate's size hint ignores the view's options and returns a stored cell, so a new size
// must be handed to it.
void ManageOrderPage::setDelegateCellSize(const QSize& cell) { m_delegate->setCellSize(cell); }

void ManageOrderPage::addHeaderButtons(QWidget* header, QHBoxLayout* row)
{
    m_clearStatusButton = headerButton(header, QStringLiteral("clearStatusButton"));
    auto* filterIcon = new QLabel(m_clearStatusButton);
    filterIcon->setPixmap(
        OrderListIcons::pixmap(OrderListIcons::Kind::Filter, palette().color(QPalette::Text), 18, devicePixelRatioF()));
    // Stays empty until refreshLabels() writes the current choice, so the header must be built
    // before the first refresh.
    m_clearStatusLabel = plainLabel(QString(), m_clearStatusButton);
    m_clearStatusButton->layout()->addWidget(filterIcon);
    m_clearStatusButton->layout()->addWidget(m_clearStatusLabel);
    row->addSpacing(30);
    row->addWidget(m_clearStatusButton, 0, Qt::AlignBottom);
}

void ManageOrderPage::refreshLabels()
{
    CardGridPage::refreshLabels();
    m_clearStatusLabel->setText(m_state->cleanUpLabel());
}

void ManageOrderPage::fillSortFieldMenu(QMenu* menu)
{
    // The actions capture the state pointer, not the page. The field names go into the request as
    // sort_field and must match those sortLabel() compares with.
    ManageOrderListState* s = m_state;
    addChoice(menu, QStringLiteral("修改时间"), s->sortField() == QStringLiteral("updatetime"),
        [s] { s->setSortField(QStringLiteral("updatetime")); });
    addChoice(menu, QStringLiteral("拍摄时间"), s->sortField() == QStringLiteral("begin_time"),
        [s] { s->setSortField(QStringLiteral("begin_time")); });
    addChoice(menu, QStringLiteral("订单总价"), s->sortField() == QStringLiteral("total_price"),
        [s] { s->setSortField(QStringLiteral("total_price")); });
}

QMenu* ManageOrderPage::openMenu(QWidget* source, const QPoint& globalPos)
{
    // Menus of the other buttons belong to the base page.
    if (source != m_clearStatusButton)
        return CardGridPage::openMenu(source, globalPos);
    QMenu* menu = choiceMenu(QStringLiteral("clearStatusMenu"));
    ManageOrderListState* s = m_state;
    using C = ManageOrderListState::CleanUp;
    // The ticks are worked out here, while the menu is filled, so each opening shows the choice in
    // force at that time.
    addChoice(menu, QStringLiteral("全部"), s->isCleanUpChecked(C::All), [s] { s->setCleanUp(C::All); });
    addChoice(
        menu, QStringLiteral("未清理"), s->isCleanUpChecked(C::NotCleared), [s] { s->setCleanUp(C::NotCleared); });
    addChoice(
        menu, QStringLiteral("清理缓冲期"), s->isCleanUpChecked(C::Clearing), [s] { s->setCleanUp(C::Clearing); });
    addChoice(menu, QStringLiteral("已清理"), s->isCleanUpChecked(C::Cleared), [s] { s->setCleanUp(C::Cleared); });
    popUpAbovePointer(menu, globalPos);
    return menu;
}

void ManageOrderPage::openOrder(int row)
{
    const ManageOrderData* order = m_model->orderAt(row);
    if (!order)
        return;
    // Only picture orders have a page to open; the others end with the toast.
    if (order->goodsTypeId != ManageOrderData::PictureGoodsType) {
        showErrorToast(this, QStringLiteral("该类订单无需传图"));
        return;
    }
    // The first argument is true when the signed-in user is the order's buyer: with user 7 and
    // buyer 7 it is true, with buyer 8 it is false.
    SimpleRouteService::routeToManageImagePage(GlobalData::userId == order->buyerId, order->id);
}

QStringList ManageOrderPage::summaryLines(const ManageOrderData& order)
{
    // A time that cannot be converted becomes empty text, so its line keeps the label and the
    // number of lines stays the same.
    const auto date = [](qint64 seconds) { return FormatDate::int2DateTime(seconds).value_or(QString()); };
    // The price always shows two decimals: 12.5 reads "12.50元".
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
    auto* box = new QWidget;
    // With 12 pixels of margin on each side, 296 remain for the text.
    box->setFixedWidth(320);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(0);
    // Nine lines of 28 pixels plus the margins of 8 above and below make the box 268 pixels tall.
    for (const QString& text : summaryLines(*order)) {
        QLabel* line = plainLabel(text, box);
        QFont font = line->font();
        font.setPixelSize(14);
        line->setFont(font);
        // Line height twice the text size.
        line->setFixedHeight(28);
        // The fixed height has room for a single line, so wrapped text would not fit.
        line->setWordWrap(false);
        lines->addWidget(line);
    }
    return infoMenu(QStringLiteral("orderSummaryMenu"), box, globalPos);
}
