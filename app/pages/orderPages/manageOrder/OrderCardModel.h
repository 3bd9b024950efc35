#pragma once

#include "app_export.h"

#include <QAbstractListModel>

class ManageOrderListState;
struct ManageOrderData;

// The grid's view of the state's order list: a thin adapter that brackets
// the state's appends and resets for the view.
class APP_EXPORT OrderCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OrderCardModel(ManageOrderListState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const ManageOrderData* orderAt(int row) const;

    // Rows showing pictures of this address are painted again.
    void pictureArrived(const QString& url);

private:
    ManageOrderListState* m_state;
    int m_count = 0;
};
