#pragma once

#include "app_export.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "router/UnsavedWork.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DriveThumbnails;
class QAbstractButton;
class QMenu;
class QPushButton;
class PictureDelegate;
class PictureListModel;
class QLabel;
class QListView;
class QStackedWidget;

namespace kolvane::views {
class CustomContextMenuArea;
class CustomTabView;
class FullScreenGallery;
class MyProgressIndicator;
} // namespace kolvane::views

// The pictures of one order "/manageImage", for its seller or its buyer: the
// order's theme as header and three tabs (originals with the recommended
// pictures and the customer's choices, the pictures chosen for refining, the
// refined pictures), each a list or a grid that loads further pages as it is
// scrolled. Everything shown is drawn from the page state and redrawn when it
// changes: once for all the changes made before the page is next shown, read
// through its accessors or the event loop runs.
class APP_EXPORT ManageImagePage : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    static constexpr int TabCount = 3;

    ManageImagePage(qint64 orderId, bool isBuyer, QWidget* parent = nullptr);

    // The picture editor opened from the page (a re-refine request) holds marks.
    bool hasUnsavedWork() const override;
    ~ManageImagePage() override;

    qint64 orderId() const { return m_orderId; }
    bool isBuyer() const { return m_isBuyer; }
    ManageImagePageState* state() const { return m_state; }

    // Shows another order: everything of the former one is dropped and the
    // new one loads from the start.
    void showOrder(qint64 orderId, bool isBuyer);

    // What a user sees, for the views that extend the page and for tests.
    kolvane::views::CustomTabView* tabView() const;
    QLabel* themeLabel() const;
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

    // The pictures a tab shows: the original tab list, the to-refine list or
    // the refined tab list.
    const ManageImagePageState::Pictures& tabPictures(int tab) const;
    // Footer: the view switch ("视图") and select all ("全选" / "取消全选").
    QAbstractButton* viewSwitchButton() const;
    QAbstractButton* selectAllButton() const;
    void switchView();
    // Sets the mark of every picture loaded into the current tab.
    void selectAllInThisPage(bool value);
    // The right-click / long-press area around a tab's list or grid.
    kolvane::views::CustomContextMenuArea* menuArea(int tab, bool grid) const;
    // Fills `menu` with the entries for the picture at `row` of a tab's list.
    void fillMenu(QMenu* menu, int tab, int row, bool grid);
    void fillMenuFor(QMenu* menu, const ManageImagePageState::Picture& picture, int tab, bool grid);
    // Opens the viewer on the picture at `index` of a tab's pictures.
    kolvane::views::FullScreenGallery* showFullScreenPic(int tab, int index);
    kolvane::views::FullScreenGallery* viewer() const;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a tab shows: its ring or empty text, its list or its grid.
    enum class Shown { Indicator, List, Grid };
    // A tab's ring, list and grid are made the first time they are to be
    // seen (or asked for): most openings show one tab's list and never a
    // grid, nor the ring of a tab that is not chosen.
    struct TabPage {
        QStackedWidget* stack = nullptr;
        QWidget* indicatorPage = nullptr;
        kolvane::views::MyProgressIndicator* indicator = nullptr;
        // What the ring shows, made or not.
        bool loading = true;
        QString indicatorText;
        Shown shown = Shown::Indicator;
        QListView* list = nullptr;
        QListView* grid = nullptr;
        PictureListModel* model = nullptr;
        PictureDelegate* listDelegate = nullptr;
        PictureDelegate* gridDelegate = nullptr;
        kolvane::views::CustomContextMenuArea* listArea = nullptr;
        kolvane::views::CustomContextMenuArea* gridArea = nullptr;
    };

    void makeState();
    QWidget* headerWidget();
    QWidget* makeTab(int tab);
    // The tab's list or grid, made now if it was not yet.
    QListView* view(int tab, bool grid) const;
    // The tab's ring and its text, made now if they were not yet.
    kolvane::views::MyProgressIndicator* indicatorOf(int tab) const;
    // Puts the tab's stack on what it shows; a hidden tab's list or grid is
    // only made once that tab is current.
    void showPage(int tab);
    void rebuild();
    // A change of the state: the page is rebuilt once for all the changes
    // that come before it is next seen or read.
    void rebuildSoon();
    void rebuildIfDue() const;
    void scrolled(int tab, bool grid);
    void updateGridCells(int tab);
    QWidget* footerWidget();
    QPushButton* addFooterAction(QWidget* footer, const QString& text, int width);
    void updateFooter();
    // The upload, download and history flows behind the menu and the footer.
    void connectFlows();
    void pressUpload();
    void showDownloadMenu();

    qint64 m_orderId;
    bool m_isBuyer;
    ManageImagePageState* m_state = nullptr;
    DriveThumbnails* m_thumbnails = nullptr;
    kolvane::views::CustomTabView* m_tabs = nullptr;
    QLabel* m_back = nullptr;
    QLabel* m_theme = nullptr;
    QAbstractButton* m_viewSwitch = nullptr;
    QAbstractButton* m_selectAll = nullptr;
    QAbstractButton* m_upload = nullptr;
    QAbstractButton* m_download = nullptr;
    QAbstractButton* m_copyNames = nullptr;
    QPointer<kolvane::views::FullScreenGallery> m_viewer;
    // Made on demand by the const accessors too.
    mutable QList<TabPage> m_pages;
    // What the footer shows now: its icons are drawn only when they change.
    std::optional<bool> m_footerGrid;
    std::optional<bool> m_footerSelectAll;
    bool m_rebuildDue = false;
    bool m_rebuildPosted = false;
};
