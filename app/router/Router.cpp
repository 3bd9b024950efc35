/*
 * Keeps the history of open pages as a stack and shows its last entry in one stacked layout,
 * either inside a shared navigation shell or directly. go, push and goPath run through navigate,
 * whenLeft, route and commit; pop and backTo also pass whenLeft, then discard pages themselves.
 * Two steps may wait for an answer: the question about unsaved work and the sign-in check. Both
 * remember m_generation, and an answer that finds the number changed is dropped. attach has to
 * come before any navigation, as commit refuses without a layout.
 */
#include "router/Router.h"

#include "pages/navigation/NavigationPage.h"
#include "router/RouteTable.h"
#include "router/UnsavedWork.h"
#include "widgets/DialogManager.h"

#include <QDebug>
#include <QStackedLayout>
#include <QWidget>

Router& Router::instance()
{
    static Router* router = new Router;
    return *router;
}

Router& router() { return Router::instance(); }

void Router::attach(QWidget* container)
{
    // Done while m_layout is still the old one, because the old pages and shell have to be taken
    // out of it.
    clearStack();
    m_container = container;
    m_layout = nullptr;
    if (!container)
        return;
    m_layout = qobject_cast<QStackedLayout*>(container->layout());
    if (!m_layout && !container->layout()) {
        m_layout = new QStackedLayout(container);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }
    if (!m_layout)
        qWarning().noquote() << "路由容器已有其他布局，无法显示页面";
}

void Router::start(const QString& initialLocation)
{
    const bool useGiven = !initialLocation.isEmpty() && initialLocation != QStringLiteral("/");
    goPath(useGiven ? initialLocation : FirstLocation);
}

void Router::go(const QString& name, const RouteQuery& query, Leave leave)
{
    const RouteDefinition* route = RouteTable::byName(name);
    if (!route) {
        qWarning().noquote() << "没有名为" << name << "的页面";
        return;
    }
    // The query travels as text, and commit parses it back, so named and written locations take
    // the same path.
    navigate(
        Operation::Go, query.isEmpty() ? route->path : route->path + QLatin1Char('?') + query.toQueryString(), leave);
}

void Router::push(const QString& name, const RouteQuery& query)
{
    const RouteDefinition* route = RouteTable::byName(name);
    if (!route) {
        qWarning().noquote() << "没有名为" << name << "的页面";
        return;
    }
    navigate(Operation::Push, query.isEmpty() ? route->path : route->path + QLatin1Char('?') + query.toQueryString());
}

void Router::goPath(const QString& location) { navigate(Operation::Go, location); }

// True means the request was taken up, not that the page has gone: the user may still refuse at
// the question.
bool Router::pop()
{
    if (!canPop())
        return false;
    whenLeft(m_stack.size() - 1, Leave::Ask, [this] {
        if (!canPop())
            return;
        const Entry top = m_stack.takeLast();
        discard(top.page);
        showTop();
        dropShellWhenUnused();
        Q_EMIT locationChanged(location());
    });
    return true;
}

bool Router::backTo(const QString& location)
{
    // Starts below the top, so the current page never matches, and the nearest match wins: with A,
    // B, A, C open, going back to A discards only C.
    qsizetype at = m_stack.size() - 2;
    while (at >= 0 && m_stack.at(at).location != location)
        --at;
    if (at < 0)
        return false;
    const QPointer<QWidget> target = m_stack.at(at).page;
    whenLeft(at + 1, Leave::Ask, [this, target] {
        if (!target || !canPop())
            return;
        while (canPop() && m_stack.last().page != target)
            discard(m_stack.takeLast().page);
        showTop();
        dropShellWhenUnused();
        Q_EMIT locationChanged(this->location());
    });
    return true;
}

// Looks at the whole stack, and a dialog closed without an answer counts as no.
QCoro::Task<bool> Router::mayLeave()
{
    if (!holdsUnsavedWork(0))
        co_return true;
    QWidget* context = currentPage() ? currentPage() : m_container.data();
    const std::optional<bool> answer = co_await DialogManager::showConfirmDialog(context, LeaveQuestion);
    co_return answer.value_or(false);
}

void Router::keepUnsavedWork(qint64 userId) const
{
    if (userId == 0)
        return;
    for (const Entry& entry : m_stack) {
        auto* work = dynamic_cast<UnsavedWork*>(entry.page.data());
        if (work && work->hasUnsavedWork())
            work->keepForAccount(userId);
    }
}

bool Router::holdsUnsavedWork(qsizetype from) const
{
    for (qsizetype i = qMax<qsizetype>(from, 0); i < m_stack.size(); ++i) {
        const auto* work = dynamic_cast<const UnsavedWork*>(m_stack.at(i).page.data());
        if (work && work->hasUnsavedWork())
            return true;
    }
    return false;
}

// Runs proceed at once when nothing has to be asked, otherwise after a yes. A request refused
// because a question is open leaves the generation alone, so that question's answer still counts.
void Router::whenLeft(qsizetype from, Leave leave, std::function<void()> proceed)
{
    const bool ask = leave == Leave::Ask && holdsUnsavedWork(from);
    // One question at a time: what the user answers there decides.
    if (ask && m_asking) {
        Q_EMIT leaveRefused();
        return;
    }
    // If a question opens as number 5 and a navigation that does not ask makes it 6, a later yes
    // finds 5 and does nothing.
    const quint64 generation = ++m_generation;
    if (!ask) {
        proceed();
        return;
    }
    m_asking = true;
    QCoro::connect(mayLeave(), this, [this, generation, proceed = std::move(proceed)](bool confirmed) {
        m_asking = false;
        // A navigation made meanwhile (a forced sign-out) wins over this one.
        if (generation != m_generation)
            return;
        if (confirmed)
            proceed();
        else
            Q_EMIT leaveRefused();
    });
}

QString Router::location() const { return m_stack.isEmpty() ? QString() : m_stack.last().location; }

NavigationPage* Router::shell() const { return m_shell; }

QWidget* Router::currentPage() const { return m_stack.isEmpty() ? nullptr : m_stack.last().page.data(); }

void Router::resetForTest()
{
    clearStack();
    m_container = nullptr;
    m_layout = nullptr;
    m_signedInCheck = nullptr;
    m_asking = false;
}

void Router::navigate(Operation operation, const QString& location, Leave leave)
{
    // A push keeps every page; a go throws the whole history away.
    const qsizetype from = operation == Operation::Go ? 0 : m_stack.size();
    // For a push, from lies past the last entry, so no page is checked and nothing is asked.
    whenLeft(from, leave, [this, operation, location] { route(operation, location, m_generation); });
}

void Router::route(Operation operation, const QString& location, quint64 generation)
{
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    if (path != FirstLocation || !m_signedInCheck) {
        commit(operation, location);
        return;
    }
    // The session is looked at every time sign-in is opened; a navigation made
    // meanwhile wins over this one.
    QCoro::connect(m_signedInCheck(), this, [this, generation, operation, location](bool signedIn) {
        if (generation != m_generation)
            return;
        // A signed-in user is sent to the orders page, and the query of the original location is
        // dropped.
        commit(operation, signedIn ? QStringLiteral("/manageOrder") : location);
    });
}

bool Router::commit(Operation operation, const QString& location)
{
    const qsizetype question = location.indexOf(QLatin1Char('?'));
    const QString path = question < 0 ? location : location.left(question);
    const RouteQuery query = question < 0 ? RouteQuery() : RouteQuery::fromQueryString(location.mid(question + 1));

    const RouteDefinition* route = RouteTable::byPath(path);
    if (!route) {
        qWarning().noquote() << "没有此页面:" << path;
        return false;
    }
    if (!m_layout) {
        qWarning().noquote() << "路由尚未连接到窗口，无法打开" << path;
        return false;
    }
    const std::optional<QVariantMap> arguments = route->arguments(query);
    if (!arguments) {
        qWarning().noquote() << "页面参数不完整，无法打开" << path;
        return false;
    }
    // Built before anything is cleared, so every refusal up to here leaves the history and the
    // shown page as they were.
    QWidget* page = route->build(*arguments);
    if (!page)
        return false;

    if (operation == Operation::Go)
        clearPages();
    // Stored in re-encoded form, which backTo compares with: "?a=b+c" is kept as "?a=b%20c".
    const QString text = query.isEmpty() ? path : path + QLatin1Char('?') + query.toQueryString();
    m_stack.append({ text, route, page });
    showTop();
    // Checked only after the new entry is in, so a go from one shell page to another keeps the
    // same shell.
    dropShellWhenUnused();
    Q_EMIT locationChanged(text);
    return true;
}

void Router::showTop()
{
    if (m_stack.isEmpty() || !m_layout)
        return;
    const Entry& top = m_stack.last();
    if (!top.page)
        return;
    if (top.route->inShell) {
        if (!m_shell) {
            m_shell = new NavigationPage;
            m_layout->addWidget(m_shell);
        }
        m_shell->setChild(top.page);
        m_layout->setCurrentWidget(m_shell);
    } else {
        // A page uncovered again by pop is already in the layout and must not be added twice.
        if (m_layout->indexOf(top.page) < 0)
            m_layout->addWidget(top.page);
        m_layout->setCurrentWidget(top.page);
    }
}

void Router::discard(QWidget* page)
{
    if (!page)
        return;
    if (m_shell)
        m_shell->removeChild(page);
    if (m_layout)
        m_layout->removeWidget(page);
    // Deletion waits for the event loop, so the page is hidden now.
    page->hide();
    // The page may be the one whose button led here: it goes once that
    // button's handler has returned.
    page->deleteLater();
}

void Router::dropShellWhenUnused()
{
    if (!m_shell)
        return;
    for (const Entry& entry : std::as_const(m_stack)) {
        if (entry.route->inShell)
            return;
    }
    NavigationPage* shell = m_shell;
    m_shell = nullptr;
    if (m_layout)
        m_layout->removeWidget(shell);
    shell->hide();
    shell->deleteLater();
}

void Router::clearPages()
{
    // The stack is emptied first, so code that runs while a page is hidden finds no entry for a
    // page on its way out.
    const QList<Entry> entries = std::exchange(m_stack, {});
    for (const Entry& entry : entries)
        discard(entry.page);
}

void Router::clearStack()
{
    // Makes answers still awaited from a question or a sign-in check come to nothing.
    ++m_generation;
    clearPages();
    dropShellWhenUnused();
}
