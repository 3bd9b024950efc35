/*
 * Joins the state, the card model and the delegate into the grid page, and adds the held press.
 * The state's signals drive the model, the delegate paints from the model, and a picture that
 * arrives makes the model repaint its rows. The base class calls the overrides here for sizes,
 * menus and clicks. A press on the grid starts a timer, and if it runs out the figures are shown
 * and m_longPressShown makes clickOpens refuse the click.
 */
#include "pages/contentPages/manageContent/ManageContentPage.h"

#include "models/content/ContentWaterfallData.h"
#include "pages/contentPages/manageContent/ContentCardDelegate.h"
#include "pages/contentPages/manageContent/ContentCardModel.h"
#include "pages/contentPages/manageContent/ManageContentPageState.h"
#include "router/Router.h"
#include "services/core/FormatCount.h"
#include "services/image/NetworkPictureCache.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int FiguresMenuWidth = 200;
} // namespace

// The state is created in the call to the base constructor and fetched back through pagedState(),
// which is why the cast to its own type holds.
ManageContentPage::ManageContentPage(QList<int> statusList, QWidget* parent)
    : CardGridPage(new ManageContentPageState(std::move(statusList)),
        { QStringLiteral("manageContentPage"), QStringLiteral("contentGrid"), QStringLiteral("contentSearch"),
            QStringLiteral("搜索标题、正文"), 0 },
        parent)
    , m_state(static_cast<ManageContentPageState*>(pagedState()))
{
    // The order matters: the delegate reads its posts from the model, and buildPage needs both.
    m_model = new ContentCardModel(m_state, this);
    m_delegate = new ContentCardDelegate(m_model, this);
    connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, m_model, &ContentCardModel::pictureArrived);
    buildPage(m_model, m_delegate);

    // A held press shows the figures as a right click does.
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(LongPressMs);
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        // The card is looked up when the time is up, at the place of the press; a press beside the
        // cards shows nothing.
        const QModelIndex index = grid()->indexAt(m_pressAt);
        if (!index.isValid())
            return;
        // Set before the menu opens, so that the release ending this press does not also open the
        // post.
        m_longPressShown = true;
        cancelClick();
        showFigures(index.row(), grid()->viewport()->mapToGlobal(m_pressAt));
    });
}

// Counts the posts in the state's list, not the rows the model has announced.
int ManageContentPage::cardCount() const { return static_cast<int>(m_state->contentList().size()); }

QSize ManageContentPage::cellSize(int viewportWidth) const { return ContentCardDelegate::cellSize(viewportWidth); }

// The delegate returns this size from sizeHint for every card.
void ManageContentPage::setDelegateCellSize(const QSize& cell) { m_delegate->setCellSize(cell); }

void ManageContentPage::fillSortFieldMenu(QMenu* menu)
{
    ManageContentPageState* s = m_state;
    for (const ManageContentPageState::SortField& field : ManageContentPageState::sortFields()) {
        const QString value = field.value;
        // The state's pointer and the value are captured by copy, because the choice is made after
        // this loop has ended.
        addChoice(menu, field.name, s->sortField() == value, [s, value] { s->setSortField(value); });
    }
}

// Only watches the mouse to run the press timer; every event still goes on to the base class.
bool ManageContentPage::eventFilter(QObject* watched, QEvent* event)
{
    // The timer is made last in the constructor, so events that come before it exists must pass
    // by.
    if (m_pressTimer && watched == grid()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            // Any new press ends the effect of an earlier held one, so the next click opens posts
            // again. Only the left button starts the timer.
            m_longPressShown = false;
            if (press->button() == Qt::LeftButton) {
                m_pressAt = press->position().toPoint();
                m_pressTimer->start();
            }
            break;
        }
        // Moving away makes the press a drag. The distance is the sum of both axes: with a limit
        // of 10, a move of 6 across and 5 down stops the timer, while a slight tremble does not.
        case QEvent::MouseMove:
            if ((static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressAt).manhattanLength()
                > QApplication::startDragDistance())
                m_pressTimer->stop();
            break;
        case QEvent::MouseButtonRelease:
            // A release before LongPressMs leaves an ordinary click; after the timer has fired,
            // stopping it does nothing.
            m_pressTimer->stop();
            break;
        default:
            break;
        }
    }
    return CardGridPage::eventFilter(watched, event);
}

void ManageContentPage::openPost(int row)
{
    const ContentWaterfallData* post = m_model->postAt(row);
    // A row without a post pushes no page.
    if (!post)
        return;
    router().push(QStringLiteral("editContent"), { { QStringLiteral("content_id"), QString::number(post->id) } });
}

// Prices and the number of pictures are written in full, while the four counters go through
// FormatCount, as the count on the card does.
QStringList ManageContentPage::figureLines(const ContentWaterfallData& post)
{
    return {
        QStringLiteral("图片：") + QString::number(post.attachPicture.size()) + QStringLiteral("张"),
        QStringLiteral("单图：") + QString::number(post.singleImgPrice) + QStringLiteral("积分/张"),
        QStringLiteral("套图：") + QString::number(post.groupImgPrice) + QStringLiteral("积分/套"),
        QStringLiteral("曝光：") + FormatCount::simpleCount(post.numViews),
        QStringLiteral("阅读：") + FormatCount::simpleCount(post.numReads),
        QStringLiteral("点赞：") + FormatCount::simpleCount(post.numLikes),
        QStringLiteral("收藏：") + FormatCount::simpleCount(post.numFavorites),
    };
}

// Returns null when the row has no post; otherwise the figures go as one label of several lines
// into a box of fixed width.
QMenu* ManageContentPage::showFigures(int row, const QPoint& globalPos)
{
    const ContentWaterfallData* post = m_model->postAt(row);
    if (!post)
        return nullptr;
    auto* box = new QWidget;
    box->setFixedWidth(FiguresMenuWidth);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(0);
    QLabel* text = plainLabel(figureLines(*post).join(QLatin1Char('\n')), box);
    text->setObjectName(QStringLiteral("contentFigures"));
    lines->addWidget(text);
    return infoMenu(QStringLiteral("contentFiguresMenu"), box, globalPos);
}
