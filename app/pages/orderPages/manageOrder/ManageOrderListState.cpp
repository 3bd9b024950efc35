/*
 * Keeps the order list's clean-up filter beside the paging state, builds the request for a page
 * from both, and adds the orders of a reply to the list. Two optional flags hold the filter, and
 * an unset flag is left out of the request, which differs from sending false. A new choice sets
 * the flags first, then signals the change and asks for a refresh.
 */
#include "pages/orderPages/manageOrder/ManageOrderListState.h"

#include "models/order/ManageOrderListModel.h"
#include "services/core/GlobalData.h"
#include "services/core/SqlSecureServe.h"
#include "services/order/OrderReplyToken.h"

ManageOrderListState::ManageOrderListState(QList<int> statusList, QObject* parent)
    : PagedListState(std::move(statusList), Path, StaleReplyLine, parent)
{
}

void ManageOrderListState::setCleanUp(CleanUp choice)
{
    switch (choice) {
    case CleanUp::All:
        m_clearedFilter.reset();
        m_clearingFilter.reset();
        break;
    case CleanUp::NotCleared:
        m_clearedFilter = false;
        m_clearingFilter = false;
        break;
    case CleanUp::Clearing:
        m_clearingFilter = true;
        m_clearedFilter = false;
        break;
    // Chosen after Clearing, this sends both flags as true; chosen after All, it sends is_cleared
    // alone.
    case CleanUp::Cleared:
        // The buffer-period flag stays as it was.
        m_clearedFilter = true;
        break;
    }
    // The flags are already final here, so a slot that reads the label or the ticks sees the new
    // choice.
    Q_EMIT choicesChanged();
    refreshPage();
}

QString ManageOrderListState::sortLabel() const
{
    const bool ascending = sortType() == QStringLiteral("asc");
    if (sortField() == QStringLiteral("begin_time"))
        return ascending ? QStringLiteral("按照拍摄时间升序") : QStringLiteral("按照拍摄时间降序");
    if (sortField() == QStringLiteral("total_price"))
        return ascending ? QStringLiteral("按照订单总价升序") : QStringLiteral("按照订单总价降序");
    // Any field other than the two above reads as modification time, and any sort type but "asc"
    // as descending.
    return ascending ? QStringLiteral("按照修改时间升序") : QStringLiteral("按照修改时间降序");
}

QString ManageOrderListState::cleanUpLabel() const
{
    if (!m_clearedFilter && !m_clearingFilter)
        return QStringLiteral("全部");
    // An unset optional does not equal false, so this holds only when both flags are set.
    if (m_clearedFilter == false && m_clearingFilter == false)
        return QStringLiteral("未清理");
    if (m_clearingFilter == true && m_clearedFilter == false)
        return QStringLiteral("清理缓冲期");
    if (m_clearedFilter == true)
        return QStringLiteral("已清理");
    // Reached only by a half-set pair, such as cleared false with clearing unset, which
    // setCleanUp() never leaves behind.
    return QStringLiteral("全部");
}

bool ManageOrderListState::isCleanUpChecked(CleanUp choice) const
{
    switch (choice) {
    case CleanUp::All:
        // These tests match those of cleanUpLabel() and exclude one another, so at most one choice
        // is ticked.
        return !m_clearedFilter && !m_clearingFilter;
    case CleanUp::NotCleared:
        return m_clearedFilter == false && m_clearingFilter == false;
    case CleanUp::Clearing:
        return m_clearingFilter == true && m_clearedFilter == false;
    case CleanUp::Cleared:
        return m_clearedFilter == true;
    }
    return false;
}

ManageOrderListState::Json ManageOrderListState::query() const
{
    Json q = Json::object();
    q["page"] = page();
    q["pageSize"] = PageSize;
    q["user_id"] = GlobalData::userId;
    q["keywords"] = SqlSecureServe::preprocessKeywords(searchText()).toStdString();
    // Starts as an array so that an empty status list goes out as [] and not as null.
    Json statuses = Json::array();
    for (int status : statusList())
        statuses.push_back(status);
    q["status"] = statuses;
    q["sort_field"] = sortField().toStdString();
    q["sort_type"] = sortType().toStdString();
    // Clearing sends is_cleared false and is_clearing true; All sends neither key.
    if (m_clearedFilter)
        q["is_cleared"] = *m_clearedFilter;
    if (m_clearingFilter)
        q["is_clearing"] = *m_clearingFilter;
    return q;
}

// Only an empty array ends the list; null or an object does not count as the end.
bool ManageOrderListState::endsList(const Json& data) const { return data.is_array() && data.empty(); }

QCoro::Task<> ManageOrderListState::renewToken(Json reply, QString, quint64)
{
    co_await OrderReplyToken::renew(std::move(reply));
}

std::optional<int> ManageOrderListState::appendPage(const Json& reply, bool replace)
{
    return appendModelRows<ManageOrderListModel>(reply, replace, m_orderList, QStringLiteral("订单列表"));
}
