#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class ContentCardDelegate;
class ContentCardModel;
class ManageContentPageState;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
struct ContentWaterfallData;

// The my-works page "/manageContent": a search box, the sort-direction icon
// and the sort label with their menus above a grid of post cards that loads
// page after page as it is scrolled. A click opens the post in the editor; a
// right click or a held press shows the post's figures.
class APP_EXPORT ManageContentPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int LongPressMs = 500;

    explicit ManageContentPage(QList<int> statusList, QWidget* parent = nullptr);

    ManageContentPageState* state() const { return m_state; }
    QLineEdit* searchBox() const { return m_search; }
    QWidget* sortTypeButton() const { return m_sortTypeButton; }
    QWidget* sortFieldButton() const { return m_sortFieldButton; }
    QLabel* sortFieldLabel() const { return m_sortFieldLabel; }
    QListView* grid() const { return m_grid; }
    QLabel* emptyText() const { return m_empty; }

    // Pushes "editContent" with the post's id.
    void openPost(int row);
    // The seven lines of a post's figures, and their menu at `globalPos`.
    static QStringList figureLines(const ContentWaterfallData& post);
    QMenu* showFigures(int row, const QPoint& globalPos);
    QMenu* openMenu(QWidget* source, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* headerWidget();
    void refreshLabels();
    void updateGrid();
    void initScrollController();
    void checkScroll();

    ManageContentPageState* m_state;
    ContentCardModel* m_model = nullptr;
    ContentCardDelegate* m_delegate = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_sortTypeButton = nullptr;
    QLabel* m_sortTypeIcon = nullptr;
    QWidget* m_sortFieldButton = nullptr;
    QLabel* m_sortFieldLabel = nullptr;
    QStackedWidget* m_body = nullptr;
    QListView* m_grid = nullptr;
    QLabel* m_empty = nullptr;
    QTimer* m_clickTimer = nullptr;
    QTimer* m_pressTimer = nullptr;
    int m_clickedRow = -1;
    QPoint m_pressAt;
    bool m_longPressShown = false;
};
