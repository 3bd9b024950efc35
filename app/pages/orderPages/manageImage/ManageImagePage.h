#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class DriveThumbnails;
class ManageImagePageState;
class PictureDelegate;
class PictureListModel;
class QLabel;
class QListView;
class QStackedWidget;

namespace kolvane::views {
class CustomTabView;
class MyProgressIndicator;
} // namespace kolvane::views

// The pictures of one order "/manageImage", for its seller or its buyer: the
// order's theme as header and three tabs (originals with the recommended
// pictures and the customer's choices, the pictures chosen for refining, the
// refined pictures), each a list or a grid that loads further pages as it is
// scrolled. Everything shown is drawn from the page state and redrawn when it
// changes.
class APP_EXPORT ManageImagePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int TabCount = 3;

    ManageImagePage(qint64 orderId, bool isBuyer, QWidget* parent = nullptr);
    ~ManageImagePage() override;

    qint64 orderId() const { return m_orderId; }
    bool isBuyer() const { return m_isBuyer; }
    ManageImagePageState* state() const { return m_state; }

    // Shows another order: everything of the former one is dropped and the
    // new one loads from the start.
    void showOrder(qint64 orderId, bool isBuyer);

    // What a user sees, for the views that extend the page and for tests.
    kolvane::views::CustomTabView* tabView() const { return m_tabs; }
    QLabel* themeLabel() const { return m_theme; }
    QListView* listView(int tab) const;
    QListView* gridView(int tab) const;
    // The list or grid shown on a tab now, or nullptr while the tab shows its
    // ring or empty text.
    QListView* shownView(int tab) const;
    kolvane::views::MyProgressIndicator* indicator(int tab) const;
    PictureListModel* model(int tab) const;
    DriveThumbnails* thumbnails() const { return m_thumbnails; }
    // The tab's title: its word, four spaces and the count, e.g. "原图    120张".
    QString tabTitle(int tab) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TabPage {
        QStackedWidget* stack = nullptr;
        kolvane::views::MyProgressIndicator* indicator = nullptr;
        QListView* list = nullptr;
        QListView* grid = nullptr;
        PictureListModel* model = nullptr;
        PictureDelegate* listDelegate = nullptr;
        PictureDelegate* gridDelegate = nullptr;
    };

    void makeState();
    QWidget* headerWidget();
    QWidget* makeTab(int tab);
    void rebuild();
    void scrolled(int tab, bool grid);
    void updateGridCells(int tab);

    qint64 m_orderId;
    bool m_isBuyer;
    ManageImagePageState* m_state = nullptr;
    DriveThumbnails* m_thumbnails = nullptr;
    kolvane::views::CustomTabView* m_tabs = nullptr;
    QLabel* m_back = nullptr;
    QLabel* m_theme = nullptr;
    QList<TabPage> m_pages;
};
