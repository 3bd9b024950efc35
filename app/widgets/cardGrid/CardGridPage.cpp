/*
 * Lays a search and sort header over a stack that shows either a message or the grid of cards, and
 * ties both to a PagedListState. Header choices, the search box and scrolling call into the state,
 * and its signals come back to redraw the labels, the message and the grid. Setup has two steps:
 * the constructor stores the state and the names, then buildPage makes the widgets and asks for
 * the first page. openAgain and cancelClick use those widgets, so buildPage has to come before
 * them.
 */
#include "widgets/cardGrid/CardGridPage.h"

#include "platform/views/MenuPlacement.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/cardGrid/IconGridWidth.h"
#include "widgets/cardGrid/OrderListIcons.h"
#include "widgets/cardGrid/PagedListState.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

using kolvane::views::MenuPlacement;

namespace {
constexpr int CardMenuItemHeight = 44;
constexpr int CardMenuOffsetAbovePointer = 24;
} // namespace

CardGridPage::CardGridPage(PagedListState* state, Names names, QWidget* parent)
    : QWidget(parent)
    , m_paged(state)
    , m_names(std::move(names))
{
    m_paged->setParent(this);
    setObjectName(m_names.page);
}

QLabel* CardGridPage::plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Calls virtual functions, some of them pure, so it has to run from the derived constructor or
// later; from this class's constructor the overrides would not be reached.
void CardGridPage::buildPage(QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 0);
    layout->setSpacing(16);
    layout->addWidget(headerWidget());

    m_grid = new QListView(this);
    m_grid->setObjectName(m_names.grid);
    // Uniform cells in icon mode: the view lays out by arithmetic and paints
    // only the cards in view.
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Counted in pixels because of the per-pixel mode above: at the usual three lines, a wheel
    // notch moves 72 pixels.
    m_grid->verticalScrollBar()->setSingleStep(24);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setItemDelegate(delegate);
    m_grid->setModel(model);
    m_grid->viewport()->installEventFilter(this);

    m_empty = plainLabel(QStringLiteral("暂无数据"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("weak"));

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addWidget(m_body, 1);

    // A double click opens nothing.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    // The stored row is reset before openCard runs, so nothing that openCard sets off finds an old
    // click.
    connect(m_clickTimer, &QTimer::timeout, this, [this] { openCard(std::exchange(m_clickedRow, -1)); });
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!clickOpens())
            return;
        // A later click replaces the row and restarts the timer: clicks on row 2 and then row 5
        // within the interval open row 5 alone.
        m_clickedRow = index.row();
        m_clickTimer->start();
    });
    connect(m_grid, &QListView::doubleClicked, this, [this](const QModelIndex&) { cancelClick(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports this point in viewport coordinates, which indexAt expects and from
        // which the viewport maps it to the screen. Between cards the index is invalid and no menu
        // opens.
        const QModelIndex index = m_grid->indexAt(at);
        if (index.isValid())
            showCardMenu(index.row(), m_grid->viewport()->mapToGlobal(at));
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkScroll(); });

    connect(m_paged, &PagedListState::listReset, this, [this] {
        // The new query's cards start at its first one, wherever the old ones stood.
        m_grid->scrollToTop();
        updateGrid();
    });
    connect(m_paged, &PagedListState::rowsAppended, this, [this] { updateGrid(); });
    connect(m_paged, &PagedListState::choicesChanged, this, [this] { refreshLabels(); });
    connect(m_paged, &PagedListState::loadStateChanged, this, [this] { updateGrid(); });
    // Over the rows shown before, which stay.
    connect(m_paged, &PagedListState::loadFailed, this,
        [this](const QString& message) { showErrorToastOnce(this, message); });

    refreshLabels();
    updateGrid();
    m_paged->fetchNextPage();
}

void CardGridPage::cancelClick()
{
    m_clickTimer->stop();
    m_clickedRow = -1;
}

// A bare widget has no clicked signal, so eventFilter picks up its presses by finding it in
// m_headerButtons. A label inside leaves the press unhandled, so a press on the label arrives here
// too.
QWidget* CardGridPage::headerButton(QWidget* header, const QString& objectName)
{
    auto* w = new QWidget(header);
    w->setObjectName(objectName);
    w->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(m_names.buttonSpacing);
    w->installEventFilter(this);
    m_headerButtons.append(w);
    return w;
}

QWidget* CardGridPage::headerWidget()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    const QColor ink = palette().color(QPalette::Text);
    m_search = new QLineEdit(header);
    m_search->setObjectName(m_names.search);
    m_search->setFixedSize(400, 40);
    m_search->setPlaceholderText(m_names.placeholder);
    // The radius is half the fixed height of 40, which makes the ends half circles.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 20px; padding: 0 8px 0 16px; }"));
    QAction* searchAction
        = m_search->addAction(QIcon(OrderListIcons::pixmap(OrderListIcons::Kind::Search, ink, 20, devicePixelRatioF())),
            QLineEdit::TrailingPosition);
    searchAction->setObjectName(QStringLiteral("searchAction"));
    connect(searchAction, &QAction::triggered, m_paged, &PagedListState::search);
    connect(m_search, &QLineEdit::returnPressed, m_paged, &PagedListState::search);
    connect(m_search, &QLineEdit::textChanged, m_paged, &PagedListState::setSearchText);
    row->addWidget(m_search, 0, Qt::AlignBottom);
    row->addStretch(1);

    m_sortTypeButton = headerButton(header, QStringLiteral("sortTypeButton"));
    m_sortTypeIcon = new QLabel(m_sortTypeButton);
    m_sortTypeButton->layout()->addWidget(m_sortTypeIcon);
    m_sortFieldButton = headerButton(header, QStringLiteral("sortFieldButton"));
    m_sortFieldLabel = plainLabel(QString(), m_sortFieldButton);
    m_sortFieldButton->layout()->addWidget(m_sortFieldLabel);
    row->addWidget(m_sortTypeButton, 0, Qt::AlignBottom);
    row->addSpacing(10);
    row->addWidget(m_sortFieldButton, 0, Qt::AlignBottom);
    // The grid is built after the header: grid() and emptyText() still return null here, so an
    // override must do without them.
    addHeaderButtons(header, row);
    return header;
}

// A button that an override adds through headerButton needs a branch in an openMenu override too,
// as the one here returns null for it.
void CardGridPage::addHeaderButtons(QWidget*, QHBoxLayout*) { }

// A click still waiting for its timer is dropped first, or it would open a card while the list
// starts over.
void CardGridPage::openAgain()
{
    cancelClick();
    // Before the state starts over: the box's change would set the text again.
    m_search->clear();
    m_paged->startAfresh();
}

void CardGridPage::refreshLabels()
{
    const bool descending = m_paged->sortType() == QStringLiteral("desc");
    m_sortTypeIcon->setPixmap(
        OrderListIcons::pixmap(descending ? OrderListIcons::Kind::Descending : OrderListIcons::Kind::Ascending,
            palette().color(QPalette::Text), 20, devicePixelRatioF()));
    m_sortTypeIcon->setToolTip(descending ? QStringLiteral("降序") : QStringLiteral("升序"));
    m_sortFieldLabel->setText(m_paged->sortLabel());
}

bool CardGridPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (QWidget* w : std::as_const(m_headerButtons)) {
            if (watched == w) {
                // Any mouse button opens the menu, and the press is consumed even when openMenu
                // returns null.
                openMenu(w, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
        }
    }
    // Header buttons send events here before the grid exists, hence the null test. The filter runs
    // before the view has handled the resize, so measuring waits for the next turn of the event
    // loop, and the event itself is passed on.
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { updateGrid(); });
    return QWidget::eventFilter(watched, event);
}

QMenu* CardGridPage::choiceMenu(const QString& objectName)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName);
    // The menu deletes itself on closing, so a pointer got from openMenu is good only while it is
    // open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0 24px 0 8px; }"
                                       "QMenu::separator { height: 5px; }")
                            .arg(CardMenuItemHeight));
    return menu;
}

void CardGridPage::addChoice(QMenu* menu, const QString& text, bool checked, std::function<void()> choose)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    // The menu as context ends the connection with it. Picking the entry already ticked still runs
    // choose, so the same sort starts the list over.
    QObject::connect(action, &QAction::triggered, menu, [choose = std::move(choose)] { choose(); });
}

void CardGridPage::popUpAbovePointer(QMenu* menu, const QPoint& globalPos)
{
    const QWidget* owner = menu->parentWidget() ? menu->parentWidget() : menu;
    // A press at (300, 200) asks for the menu at (300, 176).
    MenuPlacement::popUpAt(menu, owner, globalPos - QPoint(0, CardMenuOffsetAbovePointer));
}

QMenu* CardGridPage::openMenu(QWidget* source, const QPoint& globalPos)
{
    PagedListState* s = m_paged;
    QMenu* menu = nullptr;
    if (source == m_sortTypeButton) {
        menu = choiceMenu(QStringLiteral("sortTypeMenu"));
        addChoice(menu, QStringLiteral("升序"), s->sortType() == QStringLiteral("asc"),
            [s] { s->setSortType(QStringLiteral("asc")); });
        addChoice(menu, QStringLiteral("降序"), s->sortType() == QStringLiteral("desc"),
            [s] { s->setSortType(QStringLiteral("desc")); });
    } else if (source == m_sortFieldButton) {
        menu = choiceMenu(QStringLiteral("sortFieldMenu"));
        fillSortFieldMenu(menu);
        menu->addSeparator()->setEnabled(false);
    } else {
        return nullptr;
    }
    popUpAbovePointer(menu, globalPos);
    return menu;
}

QMenu* CardGridPage::infoMenu(const QString& objectName, QWidget* box, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The box is destroyed with the menu when that closes, so callers need a new one for each
    // call.
    box->setParent(menu);
    auto* entry = new QWidgetAction(menu);
    entry->setDefaultWidget(box);
    menu->addAction(entry);
    MenuPlacement::popUpAt(menu, this, globalPos);
    return menu;
}

void CardGridPage::updateGrid()
{
    // "暂无数据" only when the server said so; a failure says what failed, and
    // a list still on its way says nothing yet.
    if (!m_paged->failure().isEmpty())
        m_empty->setText(m_paged->failure());
    else
        m_empty->setText(m_paged->answered() ? QStringLiteral("暂无数据") : QString());
    // The card count decides, so a failure with cards on screen sets the text but leaves the grid
    // in front.
    m_body->setCurrentWidget(cardCount() == 0 ? static_cast<QWidget*>(m_empty) : m_grid);
    const QSize cell = cellSize(iconGridWidth(m_grid));
    // A new grid size lays the list out again, which can show or hide the scroll bar, resize the
    // viewport and lead back here. iconGridWidth gives the same width either way, so the second
    // time the cell is equal and the round ends.
    if (cell != m_grid->gridSize()) {
        setDelegateCellSize(cell);
        m_grid->setGridSize(cell);
    }
}

void CardGridPage::checkScroll()
{
    const QScrollBar* bar = m_grid->verticalScrollBar();
    // With a maximum of 900 the fetch is asked for from value 891 on. At a maximum of 10 or less,
    // any position would count as the end. Repeated calls while scrolling are thinned out by
    // fetchNextPage.
    if (cardCount() > 0 && bar->maximum() > 10 && bar->value() > bar->maximum() - 10)
        m_paged->fetchNextPage();
}
