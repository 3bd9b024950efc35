#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class ManageOrderListState;
class OrderCardDelegate;
class OrderCardModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
struct ManageOrderData;

// The order list "/manageOrder": a search box and three menus (sort
// direction, sort field, clean-up state) above a grid of order cards that
// loads page after page as it is scrolled. A click opens the order's pictures
// as buyer or seller; a right click shows the order's summary.
class APP_EXPORT ManageOrderPage : public QWidget {
    Q_OBJECT
public:
    explicit ManageOrderPage(QList<int> statusList, QWidget* parent = nullptr);

    ManageOrderListState* state() const { return m_state; }
    QLineEdit* searchBox() const { return m_search; }
    QWidget* sortTypeButton() const { return m_sortTypeButton; }
    QWidget* sortFieldButton() const { return m_sortFieldButton; }
    QWidget* clearStatusButton() const { return m_clearStatusButton; }
    QLabel* sortFieldLabel() const { return m_sortFieldLabel; }
    QLabel* clearStatusLabel() const { return m_clearStatusLabel; }
    QListView* grid() const { return m_grid; }
    QLabel* emptyText() const { return m_empty; }

    // What a click on the card does: the pictures of an order of goods type
    // 1, else the error toast "该类订单无需传图".
    void openOrder(int row);
    // The summary of a card's order, one line each; its menu opens at `globalPos`.
    static QStringList summaryLines(const ManageOrderData& order);
    QMenu* showSummary(int row, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* headerWidget();
    QMenu* openMenu(QWidget* source, const QPoint& globalPos);
    void refreshLabels();
    void updateGrid();
    void checkScroll();

    ManageOrderListState* m_state;
    OrderCardModel* m_model = nullptr;
    OrderCardDelegate* m_delegate = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_sortTypeButton = nullptr;
    QLabel* m_sortTypeIcon = nullptr;
    QWidget* m_sortFieldButton = nullptr;
    QLabel* m_sortFieldLabel = nullptr;
    QWidget* m_clearStatusButton = nullptr;
    QLabel* m_clearStatusLabel = nullptr;
    QStackedWidget* m_body = nullptr;
    QListView* m_grid = nullptr;
    QLabel* m_empty = nullptr;
    QTimer* m_clickTimer = nullptr;
    int m_clickedRow = -1;
};
