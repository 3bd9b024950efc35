#pragma once

#include "app_export.h"
#include "router/RouteQuery.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class NavigationPage;
class QStackedLayout;
struct RouteDefinition;

// The one router of the run. Pages are addressed by path or by route name
// and built anew on every navigation; every page but sign-in is shown inside
// one navigation shell, which stays while its pages change.
class APP_EXPORT Router : public QObject {
    Q_OBJECT
public:
    static inline const QString FirstLocation = QStringLiteral("/login");
    // Asked before a navigation throws away a page that holds unsaved work.
    static inline const QString LeaveQuestion = QStringLiteral("尚未保存的内容将丢失，确定离开吗？");

    // Whether a navigation may throw the pages it replaces away.
    enum class Leave {
        // Pages holding unsaved work (UnsavedWork) are asked for first.
        Ask,
        // Nothing can be kept (the session has ended): no question.
        Discard,
    };

    static Router& instance();

    // Shows the pages inside this view (the root view), replacing what was there.
    void attach(QWidget* container);
    // Opens the first location: the one the platform asks for, else "/login".
    void start(const QString& initialLocation = {});

    // Replaces the whole history with the named route.
    void go(const QString& name, const RouteQuery& query = {}, Leave leave = Leave::Ask);
    // Puts the named route on top; going back returns to the page below as it was.
    void push(const QString& name, const RouteQuery& query = {});
    // Replaces the whole history with a path and its query string.
    void goPath(const QString& location);
    bool canPop() const { return m_stack.size() > 1; }
    // Leaves the top page; false when there is nothing below it.
    bool pop();
    // Goes back to the newest page of the history below the top at `location`,
    // as that many pops would; false when there is none.
    bool backTo(const QString& location);
    // True when no page of the history holds unsaved work, or the user lets it go.
    QCoro::Task<bool> mayLeave();
    // The pages holding unsaved work keep it for the account (UnsavedWork::keepForAccount).
    void keepUnsavedWork(qint64 userId) const;

    // The path followed by "?" and the query string when the route has one.
    QString location() const;
    QWidget* currentPage() const;
    NavigationPage* shell() const;

    // Answers whether a session exists; "/login" sends a signed-in user on to
    // the order list. Without an answer nobody counts as signed in.
    void setSignedInCheck(std::function<QCoro::Task<bool>()> check) { m_signedInCheck = std::move(check); }

    // Drops every page and the shell; forgets the container and the check.
    void resetForTest();

Q_SIGNALS:
    void locationChanged(const QString& location);
    // The user kept unsaved work: the navigation asked for did not happen.
    void leaveRefused();

private:
    enum class Operation { Go, Push };
    struct Entry {
        QString location;
        const RouteDefinition* route = nullptr;
        QPointer<QWidget> page;
    };

    Router() = default;
    void navigate(Operation operation, const QString& location, Leave leave = Leave::Ask);
    void route(Operation operation, const QString& location, quint64 generation);
    // Asks before the pages from `from` on are thrown away, then runs `proceed`
    // unless another navigation came meanwhile; at once when none holds work.
    void whenLeft(qsizetype from, Leave leave, std::function<void()> proceed);
    bool holdsUnsavedWork(qsizetype from) const;
    bool commit(Operation operation, const QString& location);
    void showTop();
    void discard(QWidget* page);
    void dropShellWhenUnused();
    void clearPages();
    void clearStack();

    QList<Entry> m_stack;
    QPointer<QWidget> m_container;
    QPointer<QStackedLayout> m_layout;
    QPointer<NavigationPage> m_shell;
    std::function<QCoro::Task<bool>()> m_signedInCheck;
    quint64 m_generation = 0;
    bool m_asking = false;
};

// The process-wide router, as pages reach it.
APP_EXPORT Router& router();
