#pragma once

#include "app_export.h"
#include "models/content/ContentWaterfallData.h"
#include "widgets/cardGrid/PagedListState.h"

#include <QList>
#include <QString>

// What the my-works page knows and fetches: the statuses it was built with,
// the sort, the search text and the posts received so far, page after page
// (paging and throttles as `PagedListState` keeps them).
class APP_EXPORT ManageContentPageState : public PagedListState {
    Q_OBJECT
public:
    static inline const QString Path = QStringLiteral("/mobileapp/content/content_info/get_display_list");
    static inline const QString StaleReplyLine = QStringLiteral("作品列表: 查询已变，丢弃旧的回复");

    // The sort fields offered, in menu order, with their names.
    struct SortField {
        QString value;
        QString name;
    };
    static const QList<SortField>& sortFields();

    explicit ManageContentPageState(QList<int> statusList, QObject* parent = nullptr);

    const QList<ContentWaterfallData>& contentList() const { return m_contentList; }

    // "按照修改时间降序" and the like.
    QString sortLabel() const override;

    Json query() const override;

    void getMyContentWaterfall() { fetchNextPage(); }

protected:
    bool endsList(const Json& data) const override;
    QCoro::Task<> renewToken(Json reply, QString envelopeToken, quint64 session) override;
    std::optional<int> appendPage(const Json& reply, bool replace) override;
    int rowCount() const override { return static_cast<int>(m_contentList.size()); }
    void clearRows() override { m_contentList.clear(); }

private:
    QList<ContentWaterfallData> m_contentList;
};
