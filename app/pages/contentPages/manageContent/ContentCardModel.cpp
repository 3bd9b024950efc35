/*
 * Presents the state's posts as list rows while keeping a row count of its own. The count changes
 * only between the begin and end calls that Qt's views rely on, so the view is told of rows in
 * step with the state's signals, even if the list itself has already changed. Posts are read from
 * the state by row and not copied.
 */
#include "pages/contentPages/manageContent/ContentCardModel.h"

#include "pages/contentPages/manageContent/ManageContentPageState.h"

ContentCardModel::ContentCardModel(ManageContentPageState* state, QObject* parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(state, &ManageContentPageState::listReset, this, [this] {
        beginResetModel();
        m_count = 0;
        endResetModel();
    });
    connect(state, &ManageContentPageState::rowsAppended, this, [this](int first, int count) {
        // An empty page would give a last row before the first, which beginInsertRows does not
        // accept.
        if (count <= 0)
            return;
        beginInsertRows(QModelIndex(), first, first + count - 1);
        // With first 20 and count 10, rows 20 to 29 are announced and the count becomes 30.
        m_count = first + count;
        endInsertRows();
    });
}

int ContentCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant ContentCardModel::data(const QModelIndex& index, int role) const
{
    const ContentWaterfallData* post = postAt(index.row());
    if (!post || !index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return post->title;
    return {};
}

const ContentWaterfallData* ContentCardModel::postAt(int row) const
{
    // Checked against both sizes, since the list can differ from the announced count between a
    // change and its signal. The pointer returned is into the list, so it must not be held across
    // changes to it.
    if (row < 0 || row >= m_count || row >= m_state->contentList().size())
        return nullptr;
    return &m_state->contentList().at(row);
}

void ContentCardModel::pictureArrived(const QString& url)
{
    // Several posts may share a cover, so the search goes on after a match.
    for (int row = 0; row < m_count; ++row) {
        if (m_state->contentList().at(row).coverUrl == url)
            Q_EMIT dataChanged(index(row), index(row));
    }
}
