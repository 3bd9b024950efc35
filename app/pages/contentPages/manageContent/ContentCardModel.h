#pragma once

#include "app_export.h"

#include <QAbstractListModel>

class ManageContentPageState;
struct ContentWaterfallData;

// The grid's view of the state's posts: a thin adapter that brackets the
// state's appends and resets for the view.
class APP_EXPORT ContentCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ContentCardModel(ManageContentPageState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const ContentWaterfallData* postAt(int row) const;

    // Rows showing this picture are painted again.
    void pictureArrived(const QString& url);

private:
    ManageContentPageState* m_state;
    int m_count = 0;
};
