/*
 * Supplies what the my-works list adds to the general paged list: the sort fields and their label,
 * the request for one page, the test for the end of the list and the reading of a reply into
 * posts. Page number, sort choice, search text and statuses are held by the base class and read
 * here through its accessors.
 */
#include "pages/contentPages/manageContent/ManageContentPageState.h"

#include "models/content/ContentWaterfallModel.h"
#include "services/core/GlobalData.h"
#include "services/core/SqlSecureServe.h"
#include "services/core/TokenService.h"

// The first text of each entry is sent as sort_field, the second is shown to the user. The list is
// built on the first call and shared afterwards, so the reference stays good.
const QList<ManageContentPageState::SortField>& ManageContentPageState::sortFields()
{
    static const QList<SortField> fields {
        { QStringLiteral("updatetime"), QStringLiteral("修改时间") },
        { QStringLiteral("group_img_price"), QStringLiteral("套图价格") },
        { QStringLiteral("single_img_price"), QStringLiteral("单图价格") },
        { QStringLiteral("num_likes"), QStringLiteral("点赞数") },
        { QStringLiteral("num_favorites"), QStringLiteral("收藏数") },
    };
    return fields;
}

ManageContentPageState::ManageContentPageState(QList<int> statusList, QObject* parent)
    : PagedListState(std::move(statusList), Path, StaleReplyLine, parent)
{
}

// With num_likes and desc this gives "按照点赞数降序". A sort type other than desc reads as ascending,
// and a field not in the list leaves the name out.
QString ManageContentPageState::sortLabel() const
{
    QString name;
    for (const SortField& f : sortFields()) {
        if (f.value == sortField())
            name = f.name;
    }
    return QStringLiteral("按照") + name
        + (sortType() == QStringLiteral("desc") ? QStringLiteral("降序") : QStringLiteral("升序"));
}

ManageContentPageState::Json ManageContentPageState::query() const
{
    Json q = Json::object();
    q["page"] = page();
    q["pageSize"] = PageSize;
    q["my_uid"] = GlobalData::userId;
    q["target_type"] = 1;
    q["only_my_post"] = 1;
    q["content_type"] = Json::array({ 2 });
    Json statuses = Json::array();
    // The statuses the page was opened with; an empty list is sent as an empty array.
    for (int status : statusList())
        statuses.push_back(status);
    q["status"] = statuses;
    q["sort_field"] = sortField().toStdString();
    q["sort_type"] = sortType().toStdString();
    q["keywords"] = SqlSecureServe::preprocessKeywords(searchText()).toStdString();
    return q;
}

// Only an empty array ends the list. A page shorter than PageSize does not, and neither does a
// reply of another shape.
bool ManageContentPageState::endsList(const Json& data) const { return data.is_array() && data.empty(); }

// Does nothing without a token in the envelope. The parameters are taken by value so that they
// live on in the coroutine while it is suspended.
QCoro::Task<> ManageContentPageState::renewToken(Json, QString envelopeToken, quint64 session)
{
    if (!envelopeToken.isEmpty())
        co_await TokenService::renewData(envelopeToken, session);
}

std::optional<int> ManageContentPageState::appendPage(const Json& reply, bool replace)
{
    return appendModelRows<ContentWaterfallModel>(reply, replace, m_contentList, QStringLiteral("作品列表"));
}
