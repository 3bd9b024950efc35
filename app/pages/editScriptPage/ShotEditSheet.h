#pragma once

#include "app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QToolButton;
namespace kolvane::views {
class ReorderableGrid;
}

// The shot edit dialog's view: "删除" and "保存" above the reference strip.
// The strip shows the pictures as the page hands them over: a thumbnail of
// the local file, or a placeholder while it downloads (and when it failed),
// each with a remove mark; thumbnails can be dragged along the row; the add
// tile sits at the right end. All actions go to the page as signals.
class APP_EXPORT ShotEditSheet : public QWidget {
    Q_OBJECT
public:
    struct Picture {
        quint64 id = 0;
        QString file; // empty until downloaded
    };

    static constexpr int Thumb = 100;
    static constexpr int Gap = 2;
    static constexpr int AddWidth = 40;

    explicit ShotEditSheet(QWidget* parent = nullptr);

    void setPictures(const QList<Picture>& pictures);
    void setSaving(bool saving);
    void setDeleting(bool deleting);

    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QToolButton* addTile() const { return m_add; }
    kolvane::views::ReorderableGrid* strip() const { return m_strip; }
    // The remove mark of the thumbnail at this place.
    QToolButton* removeMark(int index) const;
    // The area that an upload's progress covers.
    QWidget* body() const { return m_body; }

    QSize sizeHint() const override { return QSize(800, 240); }

Q_SIGNALS:
    void saveClicked();
    void deleteClicked();
    void addClicked();
    void removeClicked(quint64 id);
    void moved(int from, int to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeAddTile();

    QPushButton* m_save;
    QPushButton* m_delete;
    QWidget* m_body;
    QWidget* m_stripRow;
    kolvane::views::ReorderableGrid* m_strip;
    QWidget* m_fade;
    QToolButton* m_add;
    int m_count = 0;
};
