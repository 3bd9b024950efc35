/*
 * Keeps the loaded shots in one list and rebuilds the grid's cards from it after each page,
 * refresh or removal. Scrolling, resizing, refreshing and the end of a previous fetch all lead to
 * fetch(), which lets one request of the current generation run at a time. Since the widget can be
 * destroyed or refreshed while a coroutine waits, fetch() and removeShot() check for this after
 * waiting. Cards find their shot by its ids, not by a stored position.
 */
#include "widgets/historyScriptWaterfall/HistroyScriptWaterfall.h"

#include "models/common/ResponseEnvelope.h"
#include "models/order/MovieScriptModel.h"
#include "platform/views/ProgressRing.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/ReorderableGrid.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/order/OrderReplyToken.h"
#include "services/script/UpdateScriptServe.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/historyScriptWaterfall/HistoryShotCard.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

using Json = nlohmann::ordered_json;
using kolvane::views::MyProgressIndicator;
using kolvane::views::PullToRefresh;
using kolvane::views::ReorderableGrid;

HistroyScriptWaterfall::HistroyScriptWaterfall(ImportCallback onImport, QWidget* parent)
    : QWidget(parent)
    , m_onImport(std::move(onImport))
{
    auto* area = new QWidget(this);
    m_stack = new QStackedLayout(area);
    m_grid = new ReorderableGrid(ReorderableGrid::Flow::Vertical, area);
    m_grid->setTileShape(200, 0.72, 24, 16);
    m_grid->setDragEnabled(false);
    m_grid->setBackgroundRole(QPalette::AlternateBase);
    m_grid->viewport()->setBackgroundRole(QPalette::AlternateBase);
    m_grid->content()->setBackgroundRole(QPalette::AlternateBase);
    // Lets the last row scroll clear of the floating bar.
    m_grid->setTrailingSpace(60);
    m_empty = new MyProgressIndicator(true, EmptyText, area);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_empty);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);

    m_pull = new PullToRefresh(m_grid);
    connect(m_pull, &PullToRefresh::refreshRequested, this, [this] { refreshHistroyScriptContent(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });

    // The bar floats over the bottom of the grid.
    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_back = new QPushButton(QStringLiteral("返回"), m_bar);
    m_back->setProperty("kind", "secondary");
    m_import = new QPushButton(QStringLiteral("确认导入"), m_bar);
    m_import->setProperty("kind", "primary");
    for (QPushButton* button : { m_back, m_import }) {
        button->setFixedWidth(150);
        button->setMinimumHeight(36);
        button->setCursor(Qt::PointingHandCursor);
        QFont f = button->font();
        f.setPixelSize(15);
        button->setFont(f);
    }
    bar->addWidget(m_back);
    bar->addStretch();
    bar->addWidget(m_import);
    connect(m_back, &QPushButton::clicked, this, [this] { goBack(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importMarked(); });

    // Shows the loading state before the first request is sent.
    rebuild();
    getHistroyScriptWaterfall();
}

HistoryShotCard* HistroyScriptWaterfall::card(int index) const
{
    const QList<QWidget*> tiles = m_grid->tiles();
    return index >= 0 && index < tiles.size() ? qobject_cast<HistoryShotCard*>(tiles.at(index)) : nullptr;
}

void HistroyScriptWaterfall::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int height = m_bar->sizeHint().height();
    // The bar is in no layout and is placed here, 8 from the sides and bottom. In a view of 400 by
    // 600 with a height hint of 36, it sits at y = 556 and is 384 wide.
    m_bar->setGeometry(8, this->height() - 8 - height, width() - 16, height);
    m_bar->raise();
    // Deferred to the event loop, so that the grid can settle its scroll range for the new size
    // first.
    QTimer::singleShot(0, this, [this] { fillWhenUnscrollable(); });
}

QCoro::Task<> HistroyScriptWaterfall::getHistroyScriptWaterfall() { return fetch(false); }

QCoro::Task<> HistroyScriptWaterfall::fetch(bool fill)
{
    // Turns null if the widget is destroyed during a wait, when touching any member would be
    // invalid.
    QPointer<HistroyScriptWaterfall> self(this);
    // A fill of an unscrollable grid is no scroll event: the gap does not apply to it.
    if (!fill) {
        const qint64 now = Clock::currentMSecsSinceEpoch();
        if (now - m_lastRequest <= FetchGapMs)
            co_return;
        // Stamped even if the next check then returns, so a call made during a running request
        // also restarts the gap.
        m_lastRequest = now;
    }
    if (!m_notLoading || !m_hasMore)
        co_return;
    m_notLoading = false;
    // Compared after each wait. If a refresh has raised m_generation, the old reply is dropped and
    // m_notLoading is left alone, because by then it belongs to the newer request.
    const quint64 generation = m_generation;
    const int page = m_page;
    Json query = Json::object();
    query["page"] = page;
    query["pageSize"] = PageSize;
    query["user_id"] = GlobalData::userId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(UpdateScriptServe::HistoryPath, std::move(query));
    // The picker has closed, or a refresh has started over meanwhile.
    if (!self || generation != m_generation)
        co_return;
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    // On a failed reply neither m_page nor m_hasMore changes, so a later fetch asks for the same
    // page again.
    if (envelope && envelope->ok() && envelope->data.is_array()) {
        if (envelope->data.empty()) {
            m_hasMore = false;
        } else {
            try {
                const MovieScriptModel model = MovieScriptModel::fromJson(*reply);
                co_await OrderReplyToken::renew(*reply);
                // Checked a second time because renew() is another wait; otherwise an old page
                // could be appended to a refreshed list.
                if (!self || generation != m_generation)
                    co_return;
                m_shots.append(model.data);
                m_page += 1;
                // A short page is the last: 12 shots out of 20 end the history without one more
                // request for an empty page.
                if (model.data.size() < PageSize)
                    m_hasMore = false;
            } catch (const std::exception& error) {
                // An unreadable page counts as a failed one.
                qWarning().noquote() << QStringLiteral("历史分镜无法读取: ") + QString::fromUtf8(error.what());
            }
        }
    }
    // Reached after failed and unreadable pages too, otherwise no further page could load until a
    // refresh.
    m_notLoading = true;
    rebuild();
    QTimer::singleShot(0, this, [this] { fillWhenUnscrollable(); });
}

// A grid without a scroll range sends no scroll events, so nothing would ask for the next page.
// Each fetch that completes schedules this again, until the grid can scroll or the history ends.
// An empty list is left alone, so a failed first page is not requested over and over.
void HistroyScriptWaterfall::fillWhenUnscrollable()
{
    if (m_shots.isEmpty() || !m_hasMore || !m_notLoading)
        return;
    if (m_grid->verticalScrollBar()->maximum() > 0)
        return;
    fetch(true);
}

void HistroyScriptWaterfall::refreshHistroyScriptContent()
{
    const qint64 now = Clock::currentMSecsSinceEpoch();
    if (now - m_lastRefresh <= RefreshGapMs)
        return;
    m_lastRefresh = now;
    // Makes a request still under way out of date: it holds the old number, say 4, finds 5 on
    // return and gives up.
    ++m_generation;
    m_shots.clear();
    m_hasMore = true;
    // Cleared although an old request may still be waiting; otherwise the fetch below would be
    // turned away.
    m_notLoading = true;
    m_page = 1;
    // A refresh always starts over: the fetch gap does not drop it.
    m_lastRequest = 0;
    rebuild();
    fetch(false);
}

void HistroyScriptWaterfall::onScrolled()
{
    const QScrollBar* bar = m_grid->verticalScrollBar();
    // With a maximum of 8, even the value 0 would pass the test below, so such short ranges are
    // left out.
    if (m_shots.isEmpty() || bar->maximum() <= 10)
        return;
    // Within the last 10 of the range counts as the end: with a maximum of 1000, from 991 on.
    if (bar->value() > bar->maximum() - 10)
        fetch(false);
}

void HistroyScriptWaterfall::toggleMark(int index)
{
    // Also catches the -1 a card passes when its shot is no longer in the list.
    if (index < 0 || index >= m_shots.size())
        return;
    // The mark is kept in the list, so it survives a rebuild(); the card is only updated to match.
    m_shots[index].isSelected = !m_shots[index].isSelected;
    if (HistoryShotCard* c = card(index))
        c->setMarked(m_shots[index].isSelected);
    Q_EMIT changed();
}

QCoro::Task<> HistroyScriptWaterfall::removeShot(int index)
{
    QPointer<HistroyScriptWaterfall> self(this);
    if (index < 0 || index >= m_shots.size())
        co_return;
    // A copy, because the list may be cleared or reordered during the waits below and a reference
    // into it would dangle.
    const MovieScriptData shot = m_shots.at(index);
    const std::optional<bool> answer
        = co_await DialogManager::showConfirmDialog(this, QStringLiteral("是否移除当前历史镜头"));
    // Both a refusal and a dialog that ends without an answer stop here.
    if (!self || answer != true)
        co_return;
    auto deleting = UpdateScriptServe::deleteScript(shot.relationId, shot.scriptId);
    const UpdateScriptServe::Outcome outcome = co_await deleting;
    if (!self)
        co_return;
    // Unknown whether it went: the shot stays, and a second try either
    // removes it or finds it gone already, which is the same.
    if (outcome == UpdateScriptServe::Outcome::Unanswered)
        ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Alert, ResponseEnvelope::NoReplyMessage);
    if (outcome != UpdateScriptServe::Outcome::Done)
        co_return;
    // Found again by its ids: a refresh may have moved it meanwhile.
    for (qsizetype i = 0; i < m_shots.size(); ++i) {
        if (m_shots[i].relationId == shot.relationId && m_shots[i].scriptId == shot.scriptId) {
            m_shots.removeAt(i);
            break;
        }
    }
    // Runs even if the loop found nothing, as when a refresh has already dropped the shot.
    rebuild();
    showSuccessToast(this, QStringLiteral("删除成功"));
}

void HistroyScriptWaterfall::importMarked()
{
    QList<MovieScriptData> marked;
    for (const MovieScriptData& shot : std::as_const(m_shots)) {
        if (shot.isSelected)
            marked.append(shot);
    }
    // Called before closeRequested(), and with an empty list too when nothing is marked.
    if (m_onImport)
        m_onImport(marked);
    Q_EMIT closeRequested();
}

void HistroyScriptWaterfall::goBack() { Q_EMIT closeRequested(); }

// Creates a new card for each shot and carries its mark over from the list, then picks the page to
// show.
void HistroyScriptWaterfall::rebuild()
{
    QList<QWidget*> tiles;
    for (int i = 0; i < m_shots.size(); ++i) {
        auto* c = new HistoryShotCard(m_shots.at(i));
        c->setMarked(m_shots.at(i).isSelected);
        const MovieScriptData& shot = m_shots.at(i);
        // The ids are copied into the lambda, since a reference to the shot would not outlive
        // changes to the list.
        const qint64 relationId = shot.relationId;
        const qint64 scriptId = shot.scriptId;
        // Looks the position up at the moment of the click or long press, because a card's place
        // at creation may be out of date by then; -1 means the shot is gone.
        const auto indexNow = [this, relationId, scriptId]() -> int {
            for (int k = 0; k < m_shots.size(); ++k) {
                if (m_shots[k].relationId == relationId && m_shots[k].scriptId == scriptId)
                    return k;
            }
            return -1;
        };
        connect(c, &HistoryShotCard::clicked, this, [this, indexNow] { toggleMark(indexNow()); });
        connect(c, &HistoryShotCard::longPressed, this, [this, indexNow] { removeShot(indexNow()); });
        tiles.append(c);
    }
    m_grid->setTiles(tiles);
    // While more pages may come, the empty view shows as loading; once the history has ended it
    // does not.
    m_empty->setLoading(m_hasMore);
    m_stack->setCurrentWidget(m_shots.isEmpty() ? static_cast<QWidget*>(m_empty) : m_grid);
    Q_EMIT changed();
}
