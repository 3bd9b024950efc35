#pragma once

#include "app_export.h"
#include "widgets/cardGrid/CardGridPage.h"

#include <QList>

class ManageOrderListState;
class OrderCardDelegate;
class OrderCardModel;
struct ManageOrderData;

// The order list "/manageOrder": a search box and three menus (sort
// direction, sort field, clean-up state) above a grid of order cards that
// loads page after page as it is scrolled. A click opens the order's pictures
// as buyer or seller; a right click shows the order's summary.
class APP_EXPORT ManageOrderPage : public CardGridPage {
    Q_OBJECT
public:
    explicit ManageOrderPage(QList<int> statusList, QWidget* parent = nullptr);

    ManageOrderListState* state() const { return m_state; }
    QWidget* clearStatusButton() const { return m_clearStatusButton; }
    QLabel* clearStatusLabel() const { return m_clearStatusLabel; }

    // What a click on the card does: the pictures of an order of goods type
    // 1, else the error toast "该类订单无需传图".
    void openOrder(int row);
    // The summary of a card's order, one line each; its menu opens at `globalPos`.
    static QStringList summaryLines(const ManageOrderData& order);
    QMenu* showSummary(int row, const QPoint& globalPos);

    QMenu* openMenu(QWidget* source, const QPoint& globalPos) override;

protected:
    void openCard(int row) override { openOrder(row); }
    void showCardMenu(int row, const QPoint& globalPos) override { showSummary(row, globalPos); }
    int cardCount() const override;
    QSize cellSize(int viewportWidth) const override;
    void setDelegateCellSize(const QSize& cell) override;
    void fillSortFieldMenu(QMenu* menu) override;
    void addHeaderButtons(QWidget* header, QHBoxLayout* row) override;
    void refreshLabels() override;

private:
    ManageOrderListState* m_state;
    OrderCardModel* m_model = nullptr;
    OrderCardDelegate* m_delegate = nullptr;
    QWidget* m_clearStatusButton = nullptr;
    QLabel* m_clearStatusLabel = nullptr;
};
