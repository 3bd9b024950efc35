/*
 * Presents the orders held by the state as list rows, keeping a row count that follows the state's
 * signals rather than reading the list's size. Views get the theme through data(), while code
 * needing the whole order calls orderAt().
 */
#include "pages/orderPages/manageOrder/OrderCardModel.h"

#include "pages/orderPages/manageOrder/ManageOrderListState.h"

OrderCardModel::OrderCardModel(ManageOrderListState* state, QObject* parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(state, &ManageOrderListState::listReset, this, [this] {
        beginResetModel();
        m_count = 0;
        endResetModel();
    });
    connect(state, &ManageOrderListState::rowsAppended, this, [this](int first, int count) {
        if (count <= 0)
            return;
        beginInsertRows(QModelIndex(), first, first + count - 1);
        // The count comes from the signal's position: first 20 and count 10 insert rows 20 to 29
        // and leave 30.
        m_count = first + count;
        endInsertRows();
    });
}

int OrderCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant OrderCardModel::data(const QModelIndex& index, int role) const
{
    const ManageOrderData* order = orderAt(index.row());
    if (!order || !index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return order->theme;
    return {};
}

// The pointer refers into the state's own list, so use it at once and don't keep it across list
// changes.
const ManageOrderData* OrderCardModel::orderAt(int row) const
{
    if (row < 0 || row >= m_count || row >= m_state->orderList().size())
        return nullptr;
    return &m_state->orderList().at(row);
}

// The scan goes on after a match, since several orders can share one picture.
void OrderCardModel::pictureArrived(const QString& url)
{
    for (int row = 0; row < m_count; ++row) {
        const ManageOrderData& order = m_state->orderList().at(row);
        if (order.coverUrl == url || order.buyerAvatarUrl == url || order.sellerAvatarUrl == url)
            Q_EMIT dataChanged(index(row), index(row));
    }
}
