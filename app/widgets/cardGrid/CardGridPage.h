#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class PagedListState;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;

// A page of cards fetched page after page: a search box, the sort-direction
// icon and the sort label with their menus above a wrapping grid that loads
// the next page as it is scrolled to its end. A click opens a card once it is
// clear that no double click follows; a right click shows the card's menu.
class APP_EXPORT CardGridPage : public QWidget {
    Q_OBJECT
public:
    QLineEdit* searchBox() const { return m_search; }
    QWidget* sortTypeButton() const { return m_sortTypeButton; }
    QWidget* sortFieldButton() const { return m_sortFieldButton; }
    QLabel* sortFieldLabel() const { return m_sortFieldLabel; }
    QListView* grid() const { return m_grid; }
    QLabel* emptyText() const { return m_empty; }

    // The menu of a header button, at `globalPos`.
    virtual QMenu* openMenu(QWidget* source, const QPoint& globalPos);
    // The list opened again from the side bar: as a new page of it would
    // show, but the cards stay until the new ones come, and a load that
    // fails leaves them under its message instead of emptying the page.
    void openAgain();

protected:
    struct Names {
        QString page;
        QString grid;
        QString search;
        QString placeholder;
        // Between a header button's icon and label.
        int buttonSpacing = 0;
    };
    // Takes `state` as its child.
    CardGridPage(PagedListState* state, Names names, QWidget* parent);
    PagedListState* pagedState() const { return m_paged; }

    // Builds the page once the derived page has its model and delegate, and
    // fetches the first page.
    void buildPage(QAbstractItemModel* model, QAbstractItemDelegate* delegate);

    virtual void openCard(int row) = 0;
    // Whether a click now may open its card.
    virtual bool clickOpens() const { return true; }
    virtual void showCardMenu(int row, const QPoint& globalPos) = 0;
    virtual int cardCount() const = 0;
    // The grid's cell for a viewport width, handed to the delegate as well.
    virtual QSize cellSize(int viewportWidth) const = 0;
    virtual void setDelegateCellSize(const QSize& cell) = 0;
    // The sort fields' entries of the sort label's menu.
    virtual void fillSortFieldMenu(QMenu* menu) = 0;
    // Header buttons of the derived page, right of the sort label.
    virtual void addHeaderButtons(QWidget* header, QHBoxLayout* row);
    virtual void refreshLabels();

    // A header button: a clickable row for an icon and a label, whose press
    // opens its menu through `openMenu`.
    QWidget* headerButton(QWidget* header, const QString& objectName);
    // The choices' menu of a header button, and a checkable choice in it.
    QMenu* choiceMenu(const QString& objectName);
    static void addChoice(QMenu* menu, const QString& text, bool checked, std::function<void()> choose);
    static void popUpAbovePointer(QMenu* menu, const QPoint& globalPos);
    // A menu of one entry, `box`, that does nothing when chosen.
    QMenu* infoMenu(const QString& objectName, QWidget* box, const QPoint& globalPos);
    static QLabel* plainLabel(const QString& text, QWidget* parent);
    // Forgets a click that has not opened its card yet.
    void cancelClick();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateGrid();

private:
    QWidget* headerWidget();
    void checkScroll();

    PagedListState* m_paged;
    Names m_names;
    QList<QWidget*> m_headerButtons;
    QLineEdit* m_search = nullptr;
    QWidget* m_sortTypeButton = nullptr;
    QLabel* m_sortTypeIcon = nullptr;
    QWidget* m_sortFieldButton = nullptr;
    QLabel* m_sortFieldLabel = nullptr;
    QStackedWidget* m_body = nullptr;
    QListView* m_grid = nullptr;
    QLabel* m_empty = nullptr;
    QTimer* m_clickTimer = nullptr;
    int m_clickedRow = -1;
};
