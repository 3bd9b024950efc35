/*
 * Shows an order's pictures in three tabs (originals, chosen, refined), as rows or tiles, and runs
 * the menus, downloads, uploads and full-screen viewer over them. A ManageImagePageState holds the
 * data; its change signal goes through rebuildSoon to rebuild, which copies lists, titles and
 * flags into models, tab view and footer. Views and progress rings are made late, by view and
 * indicatorOf, when their tab is current, must leave a view or is asked for by a getter. Opening
 * another order replaces the state and the thumbnail loader but keeps the widgets, so both must be
 * handed to the delegates again. Answers of running work are tied to the state and end with it.
 */
#include "pages/orderPages/manageImage/ManageImagePage.h"

#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureDownloads.h"
#include "pages/orderPages/manageImage/OrderPictureUploads.h"
#include "pages/orderPages/manageImage/PictureDelegate.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "pages/orderPages/manageImage/RefinedPictureHistory.h"
#include "platform/views/CustomContextMenuArea.h"
#include "platform/views/CustomTabView.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/MenuPlacement.h"
#include "platform/views/ProgressRing.h"
#include "router/Router.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/PictureCache.h"
#include "widgets/baidu/DriveThumbnails.h"
#include "widgets/cardGrid/IconGridWidth.h"
#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/overlay/OverlayHost.h"

#include "platform/views/ResourceIcons.h"
#include <QCoroTask>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using kolvane::views::CustomContextMenuArea;
using kolvane::views::CustomTabView;
using kolvane::views::FullScreenGallery;
using kolvane::views::MenuPlacement;
using kolvane::views::MyProgressIndicator;

namespace {
// Indexed by tab, in the same order as the lists in rebuild. A text is used while its tab's list
// is empty, unless the load failed, which has a text of its own.
const QString EmptyTexts[ManageImagePage::TabCount]
    = { QStringLiteral("暂无数据"), QStringLiteral("摄影师暂时还没有上传呦"), QStringLiteral("暂无图片") };

// 20 px of room above the first row, kept out of the viewport. A style
// sheet's padding would do it too, but it also narrows the width the icon
// layout lays its rows out in, by a frame the viewport does not have.
class PaddedListView : public QListView {
public:
    explicit PaddedListView(QWidget* parent)
        : QListView(parent)
    {
        // setViewportMargins is protected in the scroll area, which is why this takes a subclass.
        setViewportMargins(0, 20, 0, 0);
        // The room above is the list's own ground, not the window's.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }
};

// Makes the bare view for either layout; the caller adds model, delegate and event filters. Both
// kinds draw the same model of a tab, so switching between them moves no data.
QListView* makeView(bool grid, QWidget* parent)
{
    auto* view = new PaddedListView(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    // The marks live in each picture's own value, set through the delegate, so the view's
    // selection would only be a second, conflicting one.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll bar then counts pixels, not rows, and these are the values that reach the state
    // through scrolled.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view measures one item and takes that size for the rest, which spares long lists the
    // measuring. The delegate must therefore give one size for all rows.
    view->setUniformItemSizes(true);
    if (grid) {
        view->setViewMode(QListView::IconMode);
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        // The tiles are laid out anew when the view's width changes, and the static movement set
        // below keeps them from being dragged out of place.
        view->setResizeMode(QListView::Adjust);
        view->setMovement(QListView::Static);
    }
    return view;
}
} // namespace

// The order of the steps matters: tabs and footer are made inside m_tabs, view needs the thumbnail
// loader, and makeState comes last because it walks the pages and turns the tab view to its first
// tab.
ManageImagePage::ManageImagePage(qint64 orderId, bool isBuyer, QWidget* parent)
    : QWidget(parent)
    , m_orderId(orderId)
    , m_isBuyer(isBuyer)
{
    m_thumbnails = new DriveThumbnails(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerWidget());
    m_tabs = new CustomTabView(this);
    m_tabs->setTabWidthBounds(80, 240);
    m_tabs->setTabWidthBehavior(CustomTabView::TabWidthBehavior::equal);
    m_tabs->setCloseButtonVisibility(CustomTabView::CloseButtonVisibilityMode::never);
    // The titles stay empty here, since they depend on the state; the first rebuild sets them.
    QList<CustomTabView::Tab> tabs;
    for (int tab = 0; tab < TabCount; ++tab)
        tabs.append(CustomTabView::Tab { QString(), makeTab(tab) });
    m_tabs->setTabs(tabs);
    m_tabs->setFooter(footerWidget());
    layout->addWidget(m_tabs, 1);
    // Connected after setTabs, so that the handler, which writes to the state, cannot run before
    // makeState has made one. The rebuild at its end makes the view of the tab just chosen, if it
    // has none yet.
    connect(m_tabs, &CustomTabView::changed, this, [this](int index) {
        // Changing the tab changes nothing but the tab: each keeps its lists and marks.
        m_state->currentIndex = index;
        m_tabs->setCurrentIndex(index);
        rebuild();
    });
    // A thumbnail changes the look of a tile but not its size, so a repaint of the views made so
    // far is enough and nothing is laid out again.
    connect(m_thumbnails, &DriveThumbnails::ready, this, [this] {
        for (const TabPage& page : m_pages) {
            for (QListView* view : { page.list, page.grid }) {
                if (view)
                    view->viewport()->update();
            }
        }
    });
    makeState();
}

ManageImagePage::~ManageImagePage() = default;

// Starts the page on the order in m_orderId, for the constructor and for showOrder. The delegates
// get the new state within this same call, before the event loop can ask them to paint with the
// deleted one.
void ManageImagePage::makeState()
{
    // Deleted at once rather than later, so that work still running for the former order is cut
    // off before the new one starts. On the first call there is nothing to delete.
    delete m_state;
    m_state = new ManageImagePageState(this);
    m_state->setContext(this);
    for (TabPage& page : m_pages) {
        for (PictureDelegate* delegate : { page.listDelegate, page.gridDelegate }) {
            if (delegate)
                delegate->setState(m_state);
        }
    }
    connect(m_state, &ManageImagePageState::changed, this, &ManageImagePage::rebuildSoon);
    connectFlows();
    m_tabs->setCurrentIndex(0);
    rebuildSoon();
    // Last, once the change signal and the flow callbacks are connected: whatever the load
    // reports, even before it returns, finds them in place.
    m_state->initState(m_orderId);
}

// Gathers changes into one rebuild per turn of the event loop. Three changes in a row set the due
// flag three times but post one call. If a getter rebuilds in between, the posted call finds
// nothing due and does nothing; a change after that is still caught by it, as the posted flag
// stays set until it runs.
void ManageImagePage::rebuildSoon()
{
    m_rebuildDue = true;
    if (m_rebuildPosted)
        return;
    m_rebuildPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the rebuild, so that a change made during it can post a new call.
            m_rebuildPosted = false;
            rebuildIfDue();
        },
        Qt::QueuedConnection);
}

// Const so that the const getters can call it. The cast changes only what the page displays, never
// the pictures behind it.
void ManageImagePage::rebuildIfDue() const
{
    if (m_rebuildDue)
        const_cast<ManageImagePage*>(this)->rebuild();
}

void ManageImagePage::setVisible(bool visible)
{
    // Built before it shows: nothing is laid out or painted twice.
    if (visible)
        rebuildIfDue();
    QWidget::setVisible(visible);
}

bool ManageImagePage::event(QEvent* event)
{
    // Shown along with a parent, or drawn without being shown.
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish)
        rebuildIfDue();
    return QWidget::event(event);
}

// The same order in the same role keeps its state, tab and marks. A change of either one starts
// over, because the role also decides the menu entries.
void ManageImagePage::showOrder(qint64 orderId, bool isBuyer)
{
    if (orderId == m_orderId && isBuyer == m_isBuyer)
        return;
    m_orderId = orderId;
    m_isBuyer = isBuyer;
    // A fresh state: nothing of the former order (drive handle, lists, marks) stays.
    m_thumbnails->deleteLater();
    // The old loader lives until the event loop runs again, and by then the delegates made so far
    // hold this one. Views made later take it from m_thumbnails.
    m_thumbnails = new DriveThumbnails(this);
    // The connection made in the constructor ends with its sender, the old loader, so the new one
    // needs its own.
    connect(m_thumbnails, &DriveThumbnails::ready, this, [this] {
        for (const TabPage& page : m_pages) {
            for (QListView* view : { page.list, page.grid }) {
                if (view)
                    view->viewport()->update();
            }
        }
    });
    for (TabPage& page : m_pages) {
        // Emptied now and not by the rebuild, which is only queued: no paint in between can show
        // pictures of the former order.
        page.model->setPictures({});
        for (PictureDelegate* delegate : { page.listDelegate, page.gridDelegate }) {
            if (delegate)
                delegate->setThumbnails(m_thumbnails);
        }
    }
    makeState();
}

// Builds the arrow and the order's theme as two plain labels. They have no click of their own;
// eventFilter turns a left release on either into leaving the page.
QWidget* ManageImagePage::headerWidget()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 20, 10);
    row->setSpacing(10);
    m_back = new QLabel(header);
    m_back->setObjectName(QStringLiteral("back"));
    ResourceIcons::setPixmap(m_back, ResourceIcons::Name::Back, 20);
    m_theme = new QLabel(header);
    m_theme->setTextFormat(Qt::PlainText);
    QFont themeFont = m_theme->font();
    themeFont.setPixelSize(16);
    m_theme->setFont(themeFont);
    for (QLabel* label : { m_back, m_theme }) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        row->addWidget(label);
    }
    row->addStretch(1);
    return header;
}

// Serves two kinds of watched widgets: the header labels and the viewports of the tile views. A
// click on a label is used up, while a resize is passed on, since the view must still handle it.
bool ManageImagePage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_back || watched == m_theme) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Router::instance().pop();
        return true;
    }
    // The tile size follows from the view's width, so it is worked out again with each resize of
    // that viewport.
    if (event->type() == QEvent::Resize) {
        for (int tab = 0; tab < m_pages.size(); ++tab) {
            const QListView* grid = m_pages.at(tab).grid;
            if (grid && watched == grid->viewport())
                updateGridCells(tab);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Must be called once per tab in ascending order, because the place in m_pages is the tab's number
// everywhere else. The page starts with a model and an empty stack.
QWidget* ManageImagePage::makeTab(int tab)
{
    TabPage page;
    // Made where the tab view keeps its bodies: moving a built page there
    // would restyle every widget in it.
    page.stack = new QStackedWidget(m_tabs->bodyParent());
    page.indicatorText = EmptyTexts[tab];
    page.model = new PictureListModel(this);
    m_pages.append(page);
    return page.stack;
}

// Returns the tab's ring and makes it on the first call. It starts with the loading flag and text
// that rebuild keeps in the page even while there is no ring. An unknown tab gives null.
MyProgressIndicator* ManageImagePage::indicatorOf(int tab) const
{
    if (tab < 0 || tab >= m_pages.size())
        return nullptr;
    TabPage& page = m_pages[tab];
    if (page.indicator)
        return page.indicator;
    auto* holder = new QWidget(page.stack);
    auto* centre = new QVBoxLayout(holder);
    centre->addStretch(1);
    page.indicator = new MyProgressIndicator(page.loading, page.indicatorText, holder);
    centre->addWidget(page.indicator, 0, Qt::AlignHCenter);
    // One part of the free height lies above the ring and fourteen below: of 600 free pixels, 40
    // are above and 560 below.
    centre->addStretch(15 - 1);
    page.stack->addWidget(holder);
    page.indicatorPage = holder;
    return page.indicator;
}

// Returns the row or tile view of a tab and builds it on the first call, with its menu area,
// delegate and scroll reports. An unknown tab gives null. It does not choose what the stack shows;
// showPage does that.
QListView* ManageImagePage::view(int tab, bool grid) const
{
    if (tab < 0 || tab >= m_pages.size())
        return nullptr;
    TabPage& page = m_pages[tab];
    // A reference to the slot in the page, so that the assignment near the end stores the new view
    // for the next call.
    QListView*& made = grid ? page.grid : page.list;
    if (made)
        return made;
    auto* self = const_cast<ManageImagePage*>(this);
    // Right click or long press on a row or tile: the picture menu. The area
    // comes first, so that the view is made inside it rather than moved there.
    auto* area = new CustomContextMenuArea(nullptr, nullptr, 8, 200, page.stack);
    QListView* view = makeView(grid, area);
    area->setChild(view);
    auto* delegate = new PictureDelegate(m_state, page.model, m_thumbnails, grid, view);
    view->setModel(page.model);
    view->setItemDelegate(delegate);
    if (grid) {
        // The viewport's resizes come with the view's and with its frame's.
        view->viewport()->installEventFilter(self);
    }
    area->watchAlso(view->viewport());
    // The picture under the pointer is the one its row shows, even with a
    // rebuild still to come for a change of the lists.
    const PictureListModel* model = page.model;
    // Runs when the menu opens. The view looks up rows in viewport coordinates, so the global
    // point is mapped first; a point beside the pictures is passed on as row -1.
    area->setBuilder([self, tab, grid, area, view, model](QMenu* menu) {
        const QModelIndex at = view->indexAt(view->viewport()->mapFromGlobal(area->openedAt()));
        self->fillMenuFor(menu, model->pictureAt(at.isValid() ? at.row() : -1), tab, grid);
    });
    page.stack->addWidget(area);
    // Unticking one picture ends \"all selected\", so the footer offers to select all again. The
    // direct rebuild shows this at once instead of waiting for the queued one.
    delegate->onTicked = [self](const ManageImagePageState::Picture& picture, bool ticked) {
        picture->selected.setValue(ticked ? 1 : 0);
        if (!ticked)
            self->m_state->isSelectAll = false;
        self->rebuild();
    };
    // The row belongs to the model as painted, which may lag behind the state. The picture is
    // therefore taken first, a due rebuild done, and its place looked up again: row 3 becomes 4 if
    // a picture has come in ahead of it, and if it is gone nothing opens.
    delegate->onOpened = [self, tab, model](int row) {
        const ManageImagePageState::Picture picture = model->pictureAt(row);
        self->rebuildIfDue();
        const qsizetype at = self->tabPictures(tab).indexOf(picture);
        if (at >= 0)
            self->showFullScreenPic(tab, static_cast<int>(at));
    };
    connect(
        view->verticalScrollBar(), &QScrollBar::valueChanged, self, [self, tab, grid] { self->scrolled(tab, grid); });
    (grid ? page.gridDelegate : page.listDelegate) = delegate;
    (grid ? page.gridArea : page.listArea) = area;
    // Stored before the cells are sized, as updateGridCells returns at once while the page has no
    // tile view. The delegate it uses is set just above.
    made = view;
    if (grid)
        self->updateGridCells(tab);
    return view;
}

// Turns a tab's stack to what rebuild chose for it. A tab that is not current and has an empty
// stack stays untouched until it is chosen. If such a tab was showing rows and the page switches
// to tiles it has not made yet, it shows the ring until then.
void ManageImagePage::showPage(int tab)
{
    TabPage& page = m_pages[tab];
    const bool grid = page.shown == Shown::Grid;
    const bool current = tab == m_tabs->currentIndex();
    QWidget* target = nullptr;
    if (page.shown != Shown::Indicator) {
        // The current tab's view is made now; another tab's waits until it is shown.
        if (current)
            view(tab, grid);
        // True also for a tab that is not current but whose view was made earlier, so that one is
        // kept up to date at no cost.
        if (grid ? page.grid : page.list)
            target = grid ? static_cast<QWidget*>(page.gridArea) : page.listArea;
    }
    // The ring of a tab not chosen waits too, unless its page must leave a view.
    if (!target && (current || page.stack->count() > 0)) {
        indicatorOf(tab);
        target = page.indicatorPage;
    }
    if (target && page.stack->currentWidget() != target)
        page.stack->setCurrentWidget(target);
    if (grid && page.grid)
        updateGridCells(tab);
}

// Derives the tile size from the width the view has now and gives it to both delegate and view,
// which must agree or tiles would overlap or leave gaps.
void ManageImagePage::updateGridCells(int tab)
{
    const TabPage& page = m_pages.at(tab);
    if (!page.grid)
        return;
    const QSize cell = PictureDelegate::cellSize(iconGridWidth(page.grid));
    page.gridDelegate->setCellSize(cell);
    // Setting the grid size lays all tiles out again, even with an unchanged value, and this runs
    // on each resize and rebuild.
    if (page.grid->gridSize() != cell)
        page.grid->setGridSize(cell);
}

// Hands the bar's value and its maximum to the state, which can tell from the two how near the end
// is. The chosen tab reports nothing.
void ManageImagePage::scrolled(int tab, bool grid)
{
    const TabPage& page = m_pages.at(tab);
    const QListView* view = grid ? page.grid : page.list;
    if (!view)
        return;
    const QScrollBar* bar = view->verticalScrollBar();
    if (tab == 0)
        m_state->originalScrolled(grid, bar->value(), bar->maximum());
    else if (tab == 2)
        m_state->refinedScrolled(grid, bar->value(), bar->maximum());
}

// The first and third counts come from the drive lists, not from the lists their models show, so a
// title need not match the number of rows. A load that fails after pictures were listed leaves the
// counts standing.
QString ManageImagePage::tabTitle(int tab) const
{
    const ManageImagePageState& s = *m_state;
    // Pictures never listed are not counted: "0张" beside "加载失败" would claim none.
    if (s.loadFailed && !s.listed)
        return tab == 0 ? QStringLiteral("原图") : tab == 1 ? QStringLiteral("已选") : QStringLiteral("精修");
    switch (tab) {
    case 0:
        return QStringLiteral("原图    %1张").arg(s.unprocessedDriveList.size());
    case 1:
        return QStringLiteral("已选    %1张").arg(s.boughtList.size());
    default:
        return QStringLiteral("精修    %1张").arg(s.refinedDriveList.size());
    }
}

// Brings everything on screen in line with the state. It can run at any time and as often as
// wanted: unchanged rows are only repainted, and views already made are reused.
void ManageImagePage::rebuild()
{
    // Cleared first, so that a change arriving while this runs marks the page as due again instead
    // of being lost.
    m_rebuildDue = false;
    const ManageImagePageState& s = *m_state;
    m_theme->setText(s.orderInfo ? s.orderInfo->theme : QString());
    // The drive client may be set well after the page was built, so it is passed on here as soon
    // as there is one.
    if (s.baiduDiskClient)
        m_thumbnails->setDrive(s.baiduDiskClient);
    const ManageImagePageState::Pictures* lists[TabCount] = { &s.originalTabList, &s.boughtList, &s.refinedTabList };
    // The first tab counts as loading while either of its two sources, unprocessed or picked, has
    // more to come.
    const bool loading[TabCount] = { s.hasMoreUnprocessed || s.hasMorePicked, s.hasMoreBought, s.hasMoreRefined };
    // The current tab first: its view is the one made now.
    if (m_tabs->currentIndex() != s.currentIndex)
        m_tabs->setCurrentIndex(s.currentIndex);
    for (int tab = 0; tab < TabCount; ++tab) {
        m_tabs->setTabText(tab, tabTitle(tab));
        TabPage& page = m_pages[tab];
        if (!page.model->setPictures(*lists[tab])) {
            // The same rows: their marks and tags may have changed, the rows did not.
            for (QListView* view : { page.list, page.grid }) {
                if (view)
                    view->viewport()->update();
            }
        }
        page.loading = loading[tab];
        page.indicatorText = s.loadFailed ? ManageImagePageState::LoadFailedText : EmptyTexts[tab];
        if (page.indicator) {
            page.indicator->setLoading(page.loading);
            page.indicator->setText(page.indicatorText);
        }
        // An empty list shows the ring whatever the layout; with twelve pictures the layout flag
        // decides, even if more are still loading.
        page.shown = lists[tab]->isEmpty() ? Shown::Indicator : s.isGridView ? Shown::Grid : Shown::List;
        showPage(tab);
    }
    updateFooter();
}

// This getter and those after it down to shownView first do a rebuild that is due, so a caller
// that has just changed the state does not read the old titles or rows.
CustomTabView* ManageImagePage::tabView() const
{
    rebuildIfDue();
    return m_tabs;
}

QLabel* ManageImagePage::themeLabel() const
{
    rebuildIfDue();
    return m_theme;
}

QAbstractButton* ManageImagePage::viewSwitchButton() const
{
    rebuildIfDue();
    return m_viewSwitch;
}

QAbstractButton* ManageImagePage::selectAllButton() const
{
    rebuildIfDue();
    return m_selectAll;
}

// Builds the row view if needed, also for a tab that shows tiles or the ring; shownView gives the
// one in use.
QListView* ManageImagePage::listView(int tab) const
{
    rebuildIfDue();
    return view(tab, false);
}

QListView* ManageImagePage::gridView(int tab) const
{
    rebuildIfDue();
    return view(tab, true);
}

// Null while the tab shows its ring, and for an unknown tab.
QListView* ManageImagePage::shownView(int tab) const
{
    rebuildIfDue();
    if (tab < 0 || tab >= m_pages.size())
        return nullptr;
    switch (m_pages.at(tab).shown) {
    case Shown::List:
        return view(tab, false);
    case Shown::Grid:
        return view(tab, true);
    default:
        return nullptr;
    }
}

// The result refers into the state and is valid only until another order is opened; whoever needs
// it longer copies it, as the viewer does. A number other than 0 or 1 gives the refined list.
const ManageImagePageState::Pictures& ManageImagePage::tabPictures(int tab) const
{
    switch (tab) {
    case 0:
        return m_state->originalTabList;
    case 1:
        return m_state->boughtList;
    default:
        return m_state->refinedTabList;
    }
}

// Fills the callbacks behind the picture menu, and is called for every new state, since they
// belong to it.
void ManageImagePage::connectFlows()
{
    // The flows are the state's children: the callbacks die with the state,
    // so an answer arriving after another order was opened touches nothing.
    ManageImagePageState* state = m_state;
    state->onReupload = [this, state](const ManageImagePageState::Picture& picture) {
        QCoro::connect(RefinedPictureHistory::of(*state).reloadRefinedImg(this, picture), state, [](bool) {});
    };
    state->onReRefine = [this, state](const ManageImagePageState::Picture& picture) {
        const int position = static_cast<int>(state->refinedTabList.indexOf(picture));
        QCoro::connect(
            RefinedPictureHistory::of(*state).editAndUpdateRefinedImg(this, picture, position), state, [] {});
    };
    // The lookup runs first and the dialog opens when it is done, so the refine limit is read at
    // that moment and not when the entry was chosen.
    state->onHistory = [this, state](const ManageImagePageState::Picture& picture) {
        // The dialog shows whatever the lookup found, also after a failed one.
        QCoro::connect(RefinedPictureHistory::of(*state).getRefinedHistory(picture->file.path), state,
            [this, state, picture](
                bool) { RefinedPictureHistory::of(*state).showRefinedPicHistory(this, picture, state->refineLimit); });
    };
    state->onDownload = [state](const ManageImagePageState::Picture& picture, bool isRefined, bool original) {
        QCoro::connect(OrderPictureDownloads::of(*state).downloadOne(picture, isRefined, original), state, [](bool) {});
    };
}

// The state is the context of the answer here too: opening another order while an upload runs
// leaves no callback behind.
void ManageImagePage::pressUpload()
{
    ManageImagePageState* state = m_state;
    QCoro::connect(OrderPictureUploads::of(*state).pressUpload(), state, [] {});
}

// Each press makes a menu that deletes itself on closing.
void ManageImagePage::showDownloadMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The state is read when an entry is chosen, not when the menu opens, so the download is for
    // the order then on the page.
    const auto download = [this](bool highDefinition) {
        ManageImagePageState* state = m_state;
        QCoro::connect(OrderPictureDownloads::of(*state).downloadSelected(highDefinition), state, [] {});
    };
    connect(menu->addAction(QStringLiteral("下载样图")), &QAction::triggered, this, [download] { download(false); });
    connect(menu->addAction(QStringLiteral("下载高清图")), &QAction::triggered, this, [download] { download(true); });
    // Under its button and inside the window: the button stands at the window's right edge.
    MenuPlacement::popUpAtButton(menu, m_download);
}

// Runs before there is a state, so the view and select-all buttons get their icons and words from
// updateFooter, and the handlers read m_state only when pressed.
QWidget* ManageImagePage::footerWidget()
{
    auto* footer = new QWidget(m_tabs);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(20);
    auto* viewSwitch = new QPushButton(footer);
    auto* selectAll = new QPushButton(footer);
    for (QPushButton* button : { viewSwitch, selectAll }) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("kind", QStringLiteral("link"));
        row->addWidget(button);
    }
    m_viewSwitch = viewSwitch;
    m_selectAll = selectAll;
    m_upload = addFooterAction(footer, QStringLiteral("上传"), 60);
    m_download = addFooterAction(footer, QStringLiteral("下载"), 60);
    // "复制文件名" is made the first time the chosen pictures' tab shows.
    // Upload and download act as the primary button goes down.
    connect(m_upload, &QPushButton::pressed, this, &ManageImagePage::pressUpload);
    connect(m_download, &QPushButton::pressed, this, &ManageImagePage::showDownloadMenu);
    connect(viewSwitch, &QPushButton::clicked, this, &ManageImagePage::switchView);
    // Select all acts as the pointer goes down.
    connect(selectAll, &QPushButton::pressed, this, [this] { selectAllInThisPage(!m_state->isSelectAll); });
    return footer;
}

// Adds the button at the end of the footer's row, so the order of the calls is the order on
// screen.
QPushButton* ManageImagePage::addFooterAction(QWidget* footer, const QString& text, int width)
{
    auto* button = new QPushButton(text, footer);
    // Only a least width: the style's padding decides the height, and a
    // fixed box smaller than that cut the words' lower half.
    button->setMinimumWidth(width);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("kind", QStringLiteral("secondary"));
    footer->layout()->addWidget(button);
    return button;
}

// Upload and download give way to copying file names on the chosen tab, where tab number 1 is the
// current one; the other two tabs show the reverse.
void ManageImagePage::updateFooter()
{
    if (!m_viewSwitch)
        return;
    // Drawing an icon tints it at every size a button may ask for: only a changed one is drawn again.
    if (m_footerGrid != m_state->isGridView) {
        m_footerGrid = m_state->isGridView;
        ResourceIcons::setIcon(
            m_viewSwitch, m_state->isGridView ? ResourceIcons::Name::Grid : ResourceIcons::Name::List);
        m_viewSwitch->setText(QStringLiteral("视图"));
    }
    if (m_footerSelectAll != m_state->isSelectAll) {
        m_footerSelectAll = m_state->isSelectAll;
        ResourceIcons::setIcon(
            m_selectAll, m_state->isSelectAll ? ResourceIcons::Name::CheckboxOn : ResourceIcons::Name::CheckboxOff);
        m_selectAll->setProperty("ticked", m_state->isSelectAll);
        m_selectAll->setText(m_state->isSelectAll ? QStringLiteral("取消全选") : QStringLiteral("全选"));
    }
    const bool selectedTab = m_state->currentIndex == 1;
    m_upload->setVisible(!selectedTab);
    m_download->setVisible(!selectedTab);
    if (selectedTab && !m_copyNames) {
        // Made once and then only shown or hidden. Being added last, it stands at the right, where
        // the two hidden buttons leave room.
        m_copyNames = addFooterAction(m_tabs->footer(), QStringLiteral("复制文件名"), 100);
        connect(m_copyNames, &QPushButton::clicked, this,
            [this] { OrderPictureDownloads::of(*m_state).copyBoughtFileName(); });
    }
    if (m_copyNames)
        m_copyNames->setVisible(selectedTab);
}

// One flag serves all three tabs, so the layout stays the same when the user moves between them.
void ManageImagePage::switchView()
{
    m_state->isGridView = !m_state->isGridView;
    rebuild();
}

// Marks or unmarks the pictures of the current tab only, including those scrolled out of sight,
// followed by a single rebuild for all of them.
void ManageImagePage::selectAllInThisPage(bool value)
{
    m_state->isSelectAll = value;
    for (const ManageImagePageState::Picture& picture : tabPictures(m_state->currentIndex))
        picture->selected.setValue(value ? 1 : 0);
    rebuild();
}

// The area is made together with its view, so the view is asked for first; without one there is no
// area.
CustomContextMenuArea* ManageImagePage::menuArea(int tab, bool grid) const
{
    rebuildIfDue();
    if (!view(tab, grid))
        return nullptr;
    const TabPage& page = m_pages.at(tab);
    return grid ? page.gridArea : page.listArea;
}

// Takes the row from the state's list, after a due rebuild. A row outside it yields no picture,
// and the menu stays empty.
void ManageImagePage::fillMenu(QMenu* menu, int tab, int row, bool grid)
{
    rebuildIfDue();
    fillMenuFor(menu, tabPictures(tab).value(row), tab, grid);
}

// Shared by the views' menus and the viewer's. The state decides the entries from the picture, the
// tab and whether the user is the buyer; here they are turned into actions.
void ManageImagePage::fillMenuFor(QMenu* menu, const ManageImagePageState::Picture& picture, int tab, bool grid)
{
    // The grid of the "已选" tab offers no entries.
    if (!picture || (grid && tab == 1))
        return;
    const bool isRefined = tab == 2;
    // Opening another order deletes the state while a menu may still be open; a choice made then
    // does nothing.
    QPointer<ManageImagePageState> state(m_state);
    for (const ManageImagePageState::MenuEntry& entry : m_state->imageOperateMenu(picture, isRefined, m_isBuyer)) {
        QAction* action = menu->addAction(entry.text);
        QFont f = action->font();
        f.setPixelSize(14);
        action->setFont(f);
        // An entry the state does not handle stays in the menu but cannot be chosen.
        action->setEnabled(m_state->handles(entry.action));
        const ManageImagePageState::MenuAction kind = entry.action;
        connect(action, &QAction::triggered, this, [state, kind, picture, isRefined] {
            if (state)
                state->runMenuAction(kind, picture, isRefined);
        });
    }
}

// Opens the viewer at a place in the tab's list. A place outside it, and so any place in an empty
// list, gives null and opens nothing. The copied list is shared by the loader, the replacement
// handler and the menu, so the three agree on which picture a page holds.
FullScreenGallery* ManageImagePage::showFullScreenPic(int tab, int index)
{
    // The viewer's own pictures: a picture replaced by a newer version while
    // it is open is replaced here too.
    const auto pictures = std::make_shared<ManageImagePageState::Pictures>(tabPictures(tab));
    if (index < 0 || index >= pictures->size())
        return nullptr;
    // Held by the loader as well, so the drive client outlives a change of order while the viewer
    // is open.
    const std::shared_ptr<BaiduDiskManager> drive = m_state->baiduDiskClient;
    // An ordinary function that passes on a task, not a coroutine itself: a coroutine would read
    // its captures through the lambda, which may be gone when it resumes. The picture is looked up
    // per call, so a page loaded after a replacement gets the new file.
    auto source = [pictures, drive](int i) -> QCoro::Task<std::optional<QString>> {
        return PictureCache::getImagePath(drive, pictures->at(i)->file);
    };
    // Under the overlays, so that the dialogs, editor and toasts its menu opens show above it.
    auto* viewer
        = new FullScreenGallery(OverlayHost::forContext(this), static_cast<int>(pictures->size()), source, index);
    viewer->gallery()->setLoadingView(
        [](QWidget* parent) { return new kolvane::views::MySimpleProgressIndicator(QString(), parent); });
    viewer->gallery()->setFailedMark(QImage(PictureDelegate::FailedMarkPath));
    // Ends with the state or the viewer, whichever goes first. The picture is found by identity,
    // since its place here may differ from its place in the state's list by now.
    connect(m_state, &ManageImagePageState::pictureReplaced, viewer,
        [pictures, viewer](const ManageImagePageState::Picture& old, const ManageImagePageState::Picture& fresh) {
            for (qsizetype i = 0; i < pictures->size(); ++i) {
                if (pictures->at(i) == old) {
                    (*pictures)[i] = fresh;
                    // After the new picture is stored, because the loader reads the list: with the
                    // old one at place 2, place 2 is overwritten and then page 2 is loaded again.
                    viewer->gallery()->reloadPage(static_cast<int>(i));
                }
            }
        });
    // The menu is for the picture shown now, wherever the viewer opened.
    connect(viewer, &FullScreenGallery::contextMenuRequested, this,
        [this, tab, pictures, viewer](int shown, QPoint globalPos) {
            auto* menu = new QMenu(viewer);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setFixedWidth(200);
            // Passed as not being a grid, so pictures of the chosen tab have their entries here
            // even when opened from the tiles, which offer none.
            fillMenuFor(menu, pictures->value(shown), tab, false);
            MenuPlacement::popUpAt(menu, this, globalPos);
        });
    m_viewer = viewer;
    return viewer;
}

FullScreenGallery* ManageImagePage::viewer() const { return m_viewer; }

// True as soon as one open editor has marks not yet saved; an editor that is merely open does not
// count. Without an overlay host no editor can be found, and the answer is false.
bool ManageImagePage::hasUnsavedWork() const
{
    // The editor lies over the window, not inside the page; only this page opens it.
    QWidget* host = OverlayHost::forContext(const_cast<ManageImagePage*>(this));
    if (!host)
        return false;
    const QList<CustomImageEditor*> editors = host->findChildren<CustomImageEditor*>();
    return std::any_of(
        editors.cbegin(), editors.cend(), [](const CustomImageEditor* editor) { return editor->hasUnsavedMarks(); });
}

// Makes the ring if the tab has none so far, even while it shows pictures, and leaves the stack's
// choice to showPage.
MyProgressIndicator* ManageImagePage::indicator(int tab) const
{
    rebuildIfDue();
    return indicatorOf(tab);
}

// The models exist from the constructor on, unlike the views, so this only has to bring their rows
// up to date.
PictureListModel* ManageImagePage::model(int tab) const
{
    rebuildIfDue();
    return m_pages.value(tab).model;
}
