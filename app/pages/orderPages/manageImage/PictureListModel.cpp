/*
 * Adapts a list of shared pictures to Qt's model interface, giving each row a cleaned name and a
 * check state. New lists are compared with the old one by pointer, so views get an insert, a reset
 * or no signal.
 */
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "platform/files/SafeFileName.h"

PictureListModel::PictureListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

bool PictureListModel::setPictures(const ManageImagePageState::Pictures& pictures)
{
    const qsizetype old = m_pictures.size();
    qsizetype common = 0;
    while (common < old && common < pictures.size() && pictures.at(common).get() == m_pictures.at(common).get())
        ++common;
    if (common == old && pictures.size() == old)
        return false;
    // With 3 old rows all kept and 5 pictures now, rows 3 to 4 are inserted, and the views keep
    // their scroll position and selection.
    if (common == old) {
        beginInsertRows(QModelIndex(), int(old), int(pictures.size() - 1));
        m_pictures = pictures;
        endInsertRows();
        return true;
    }
    beginResetModel();
    m_pictures = pictures;
    endResetModel();
    return true;
}

ManageImagePageState::Picture PictureListModel::pictureAt(int row) const
{
    return row >= 0 && row < m_pictures.size() ? m_pictures.at(row) : nullptr;
}

void PictureListModel::touchAll()
{
    // An empty list has no first or last row to name in the signal.
    if (!m_pictures.isEmpty())
        emit dataChanged(index(0), index(int(m_pictures.size() - 1)));
}

int PictureListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pictures.size());
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const
{
    const ManageImagePageState::Picture picture = pictureAt(index.row());
    if (!picture)
        return {};
    if (role == Qt::DisplayRole)
        return SafeFileName::withoutFormatCharacters(picture->file.fileName());
    if (role == Qt::CheckStateRole)
        return picture->selected.value() == 1 ? Qt::Checked : Qt::Unchecked;
    return {};
}
