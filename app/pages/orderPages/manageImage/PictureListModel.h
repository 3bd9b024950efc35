#pragma once

#include "app_export.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"

#include <QAbstractListModel>

// One tab's pictures for its list and grid: a thin adapter over a list of the
// page state. A list that only grew at its end (a further page) adds rows;
// the same pictures again change no row; any other change resets the rows.
class APP_EXPORT PictureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PictureListModel(QObject* parent = nullptr);

    // True when the rows changed (then the views redraw by themselves).
    bool setPictures(const ManageImagePageState::Pictures& pictures);
    const ManageImagePageState::Pictures& pictures() const { return m_pictures; }
    ManageImagePageState::Picture pictureAt(int row) const;

    // Every row repaints (marks, tags).
    void touchAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ManageImagePageState::Pictures m_pictures;
};
