#include "pages/navigation/NavigationPage.h"

#include "chat/screens/CustomTIMUIKitConversation.h"
#include "pages/chat/ConversationListPage.h"
#include "pages/contentPages/editContent/KeptPosts.h"
#include "pages/navigation/NavigationHooks.h"
#include "router/RouteQuery.h"
#include "router/Router.h"
#include "router/SignOutRoute.h"
#include "services/core/ConstantPhoneService.h"
#include "services/core/GetUserInfoServe.h"
#include "services/core/GlobalData.h"
#include "services/core/Logout.h"
#include "services/core/VersionServe.h"
#include "services/core/WindowService.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/ElidedLabel.h"
#include "widgets/RoundAvatar.h"
#include "widgets/cardGrid/CardGridPage.h"

#include "platform/views/ResourceIcons.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString Location = QStringLiteral("location");

QString statusOrders(int shown)
{
    static const QStringList statuses { QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("2,10,11,12,110,111,112") };
    return statuses.value(shown);
}

QString statusTransfers(int shown)
{
    static const QStringList statuses { QStringLiteral("1,2"), QStringLiteral("3"), QStringLiteral("4,5") };
    return statuses.value(shown);
}
} // namespace

NavigationPage::NavigationPage(QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationPage"));

    m_dragStrip = new QWidget(this);
    m_dragStrip->setObjectName(QStringLiteral("dragStrip"));
    m_dragStrip->setFixedHeight(DragStripHeight);
    m_dragStrip->installEventFilter(this);

    auto* sideBar = new QWidget(this);
    sideBar->setObjectName(QStringLiteral("sideBar"));
    sideBar->setAttribute(Qt::WA_StyledBackground);
    sideBar->setFixedWidth(SideBarWidth);
    auto* sideLayout = new QVBoxLayout(sideBar);
    sideLayout->setContentsMargins(6, 6, 6, 6);
    sideLayout->setSpacing(2);

    setNavigationBar();
    buildSideBar(sideLayout);
    // The highlight names the page on screen, however it came there: a
    // sign-in, a page's own action or a toast's link as well as a tap.
    connect(&router(), &Router::locationChanged, this, &NavigationPage::followLocation);
    // A tap whose page the user chose not to leave highlights nothing new.
    connect(&router(), &Router::leaveRefused, this, [this] {
        if (m_selected == m_shownSelected)
            return;
        m_selected = m_shownSelected;
        refreshSideBar();
    });

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("navigationBody"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sideBar);
    row->addWidget(m_body, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_dragStrip);
    layout->addLayout(row, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("navigationMenu"));
    m_menu->addAction(QStringLiteral("检测更新"), this, &NavigationPage::checkForUpdate);
    m_menu->addAction(QStringLiteral("退出登录"), this, &NavigationPage::signOut);

    if (child)
        setChild(child);
    refreshSideBar();

    m_profileRetry = new QTimer(this);
    m_profileRetry->setSingleShot(true);
    connect(m_profileRetry, &QTimer::timeout, this, [this] { getUserInfo(); });

    // The session loads start once the page stands, from the event loop.
    QMetaObject::invokeMethod(this, &NavigationPage::startUpLoads, Qt::QueuedConnection);
}

QWidget* NavigationPage::child() const { return m_body->currentWidget(); }

bool NavigationPage::openListAgain(const QString& path, const RouteQuery& query)
{
    // A new page of the list on screen would start empty: a load that failed
    // would then leave the message where the cards were.
    auto* list = qobject_cast<CardGridPage*>(child());
    if (!list || router().location() != path + QLatin1Char('?') + query.toQueryString())
        return false;
    list->openAgain();
    return true;
}

void NavigationPage::setChild(QWidget* page)
{
    if (!page)
        return;
    if (m_body->indexOf(page) < 0)
        m_body->addWidget(page);
    m_body->setCurrentWidget(page);
}

void NavigationPage::removeChild(QWidget* page)
{
    if (page && m_body->indexOf(page) >= 0)
        m_body->removeWidget(page);
}

void NavigationPage::setNavigationBar()
{
    const auto at = [](const QString& path) { return [path] { return router().location() == path; }; };
    const auto goTo = [](const QString& name) { return [name] { router().go(name); }; };

    const auto orders = [this](int shown) {
        return std::pair { std::function<bool()>([this, shown] {
                              return router().location() == QStringLiteral("/manageOrder") && m_orderListShown == shown;
                          }),
            std::function<void()>([this, shown] {
                m_orderListShown = shown;
                const RouteQuery query { { QStringLiteral("status"), statusOrders(shown) } };
                if (!openListAgain(QStringLiteral("/manageOrder"), query))
                    router().go(QStringLiteral("manageOrder"), query);
            }) };
    };
    const auto posts = [this](int shown) {
        return std::pair { std::function<bool()>([this, shown] {
                              return router().location() == QStringLiteral("/manageContent")
                                  && m_postListShown == shown;
                          }),
            std::function<void()>([this, shown] {
                m_postListShown = shown;
                const RouteQuery query { { QStringLiteral("status"), QString::number(shown) } };
                if (!openListAgain(QStringLiteral("/manageContent"), query))
                    router().go(QStringLiteral("manageContent"), query);
            }) };
    };
    const auto transfers = [this](int shown) {
        return std::pair { std::function<bool()>([this, shown] {
                              return router().location() == QStringLiteral("/transferList")
                                  && m_transferListShown == shown;
                          }),
            std::function<void()>([this, shown] {
                m_transferListShown = shown;
                router().go(QStringLiteral("transferList"), { { QStringLiteral("status"), statusTransfers(shown) } });
            }) };
    };
    const auto entry = [](int position, const QString& title, bool isGroup, int group, int highlights,
                           std::pair<std::function<bool()>, std::function<void()>> rule) {
        return NavigationEntry { position, title, isGroup, group, highlights, rule.first, rule.second };
    };
    const auto plain = [&](const QString& path, const QString& name) {
        return std::pair { std::function<bool()>(at(path)), std::function<void()>(goTo(name)) };
    };

    const auto chat = plain(QStringLiteral("/conversationListPage"), QStringLiteral("conversationListPage"));
    // The list on screen is read again: after a failed read it would otherwise never be.
    const auto chatList
        = std::pair { std::function<bool()>([] { return false; }), std::function<void()>([this] {
                         auto* conversations = qobject_cast<ConversationListPage*>(child());
                         if (conversations && router().location() == QStringLiteral("/conversationListPage"))
                             conversations->list()->readAgain();
                         else
                             router().go(QStringLiteral("conversationListPage"));
                     }) };
    const auto create = std::pair { std::function<bool()>(at(QStringLiteral("/editContent?content_id=0"))),
        std::function<void()>([] {
            // A new post left beneath a page put on top (the transfer list of
            // its uploads) is gone back to, with all that was entered.
            if (router().backTo(QStringLiteral("/editContent?content_id=0")))
                return;
            router().push(QStringLiteral("editContent"), { { QStringLiteral("content_id"), QStringLiteral("0") } });
        }) };

    // The transfer group's header opens the finished transfers and records
    // them as shown, so that the rows' own skip tests name the list on screen.
    m_entries = {
        entry(Chat, QStringLiteral("聊天"), true, -1, ChatList, chat),
        entry(ChatList, QStringLiteral("聊天列表"), false, Chat, ChatList, chatList),
        entry(ContactWall, QStringLiteral("互关墙"), false, Chat, ContactWall,
            plain(QStringLiteral("/contactListPage"), QStringLiteral("contactListPage"))),
        entry(Orders, QStringLiteral("订单"), true, -1, OrdersInProgress, orders(0)),
        entry(OrdersInProgress, QStringLiteral("进行中"), false, Orders, OrdersInProgress, orders(0)),
        entry(OrdersCompleted, QStringLiteral("已完成"), false, Orders, OrdersCompleted, orders(1)),
        entry(OrdersAborted, QStringLiteral("中止"), false, Orders, OrdersAborted, orders(2)),
        entry(Works, QStringLiteral("作品"), true, -1, WorksPublished, posts(0)),
        entry(WorksPublished, QStringLiteral("已发布"), false, Works, WorksPublished, posts(0)),
        entry(WorksCreate, QStringLiteral("创建"), false, Works, WorksCreate, create),
        entry(WorksDrafts, QStringLiteral("草稿"), false, Works, WorksDrafts, posts(1)),
        entry(Schedule, QStringLiteral("日程"), false, -1, Schedule,
            plain(QStringLiteral("/calendar"), QStringLiteral("calendar"))),
        entry(Transfers, QStringLiteral("传输队列"), true, -1, TransfersDone, transfers(1)),
        entry(TransfersRunning, QStringLiteral("传输中"), false, Transfers, TransfersRunning, transfers(0)),
        entry(TransfersDone, QStringLiteral("已完成"), false, Transfers, TransfersDone, transfers(1)),
        entry(TransfersFailed, QStringLiteral("传输失败"), false, Transfers, TransfersFailed, transfers(2)),
    };
}

void NavigationPage::buildSideBar(QVBoxLayout* layout)
{
    for (const NavigationEntry& entry : std::as_const(m_entries)) {
        if (entry.position == Transfers) {
            auto* separator = new QFrame(layout->parentWidget());
            separator->setFrameShape(QFrame::HLine);
            separator->setObjectName(QStringLiteral("sideBarDivider"));
            layout->addWidget(separator);
        }
        auto* button = new QPushButton(layout->parentWidget());
        button->setObjectName(QStringLiteral("navEntry%1").arg(entry.position));
        button->setCursor(Qt::PointingHandCursor);
        if (entry.group >= 0)
            button->setContentsMargins(18, 0, 0, 0);
        const int position = entry.position;
        connect(button, &QPushButton::clicked, this, [this, position] { tapEntry(position); });
        layout->addWidget(button);
        m_buttons.insert(position, button);
        if (entry.isGroup) {
            m_open.insert(position, false);
            auto* inner = new QHBoxLayout(button);
            inner->setContentsMargins(0, 0, 10, 0);
            inner->addStretch(1);
            auto* mark = new QLabel(button);
            mark->setObjectName(QStringLiteral("groupMark"));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            inner->addWidget(mark);
            m_groupMarks.insert(position, mark);
        }
    }
    layout->addStretch(1);

    // The footer: the user's picture and name do nothing; only the gear reacts.
    m_footer = new QWidget(layout->parentWidget());
    m_footer->setObjectName(QStringLiteral("footer"));
    auto* footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(8, 6, 4, 6);
    auto* identity = new QWidget(m_footer);
    identity->setEnabled(false);
    auto* identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(0, 0, 0, 0);
    m_avatar = new RoundAvatar(24, identity);
    m_avatar->setObjectName(QStringLiteral("footerAvatar"));
    // A long name ends in "…" within the side bar rather than being cut off.
    m_name = new ElidedLabel(QString(), identity);
    m_name->setObjectName(QStringLiteral("footerName"));
    identityLayout->addWidget(m_avatar);
    identityLayout->addWidget(m_name, 1);
    auto* gear = new QToolButton(m_footer);
    gear->setObjectName(QStringLiteral("gearButton"));
    ResourceIcons::setIcon(gear, ResourceIcons::Name::Settings);
    gear->setIconSize(QSize(18, 18));
    gear->setToolTip(QStringLiteral("设置"));
    gear->setAutoRaise(true);
    gear->setCursor(Qt::PointingHandCursor);
    connect(gear, &QToolButton::clicked, this, &NavigationPage::openMenu);
    m_gear = gear;
    footerLayout->addWidget(identity, 1);
    footerLayout->addWidget(gear);
    layout->addWidget(m_footer);
}

void NavigationPage::refreshSideBar()
{
    for (const NavigationEntry& entry : std::as_const(m_entries)) {
        QAbstractButton* button = m_buttons.value(entry.position);
        QString title = entry.group >= 0 ? QStringLiteral("    ") + entry.title : entry.title;
        button->setText(title);
        if (QLabel* mark = m_groupMarks.value(entry.position)) {
            const bool open = m_open.value(entry.position);
            ResourceIcons::setPixmap(
                mark, open ? ResourceIcons::Name::Expand : ResourceIcons::Name::Forward, 12, QPalette::ButtonText);
            mark->setProperty("open", open);
        }
        button->setVisible(entry.group < 0 || m_open.value(entry.group));
        const bool selected = entry.position == m_selected;
        if (button->property("selected").toBool() != selected) {
            button->setProperty("selected", selected);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}

int NavigationPage::entryForLocation(const QString& location)
{
    const qsizetype question = location.indexOf(QLatin1Char('?'));
    const QString path = question < 0 ? location : location.left(question);
    const RouteQuery query = question < 0 ? RouteQuery() : RouteQuery::fromQueryString(location.mid(question + 1));
    const std::optional<QString> given = query.value(QStringLiteral("status"));
    const QString status = given.value_or(QString());
    const auto byStatus = [&status](const QStringList& statuses, int first, int fallback) {
        const qsizetype index = statuses.indexOf(status);
        return index < 0 ? fallback : first + int(index);
    };
    if (path == QStringLiteral("/conversationListPage"))
        return ChatList;
    if (path == QStringLiteral("/contactListPage"))
        return ContactWall;
    if (path == QStringLiteral("/manageOrder")) {
        // Without a status the list is that of the completed orders.
        return byStatus(
            { statusOrders(0), statusOrders(1), statusOrders(2) }, OrdersInProgress, given ? -1 : int(OrdersCompleted));
    }
    if (path == QStringLiteral("/manageContent")) {
        if (status == QStringLiteral("0"))
            return WorksPublished;
        return status == QStringLiteral("1") ? int(WorksDrafts) : -1;
    }
    if (path == QStringLiteral("/editContent")
        && query.value(QStringLiteral("content_id")).value_or(QString()) == QStringLiteral("0"))
        return WorksCreate;
    if (path == QStringLiteral("/calendar"))
        return Schedule;
    if (path == QStringLiteral("/transferList"))
        return byStatus({ statusTransfers(0), statusTransfers(1), statusTransfers(2) }, TransfersRunning, -1);
    return -1;
}

void NavigationPage::followLocation(const QString& location)
{
    // The footer's profile that could not be read is tried again as the user
    // moves on, rather than only when its pause ends.
    if (m_profileFailures > 0 && !m_profile && !m_profileLoading)
        getUserInfo();
    int position = entryForLocation(location);
    // A page pushed on top keeps the highlight of the one below; a page gone
    // to that no entry names (the file page after a code sign-in) has none.
    if (position < 0)
        position = router().canPop() ? m_selected : NoEntry;
    m_shownSelected = position;
    if (position == m_selected)
        return;
    m_selected = position;
    // The highlighted row is shown: its group opens.
    const int group = m_entries.value(position).group;
    if (position >= 0 && group >= 0)
        m_open[group] = true;
    refreshSideBar();
}

void NavigationPage::tapEntry(int position)
{
    if (position < 0 || position >= m_entries.size())
        return;
    const NavigationEntry entry = m_entries.at(position);
    if (entry.isGroup)
        m_open[position] = !m_open.value(position);
    m_selected = entry.highlights;
    refreshSideBar();
    if (entry.isSkipped())
        m_shownSelected = m_selected;
    else
        entry.action();
}

void NavigationPage::setProfile(const std::optional<MyUserInfoData>& profile)
{
    m_profile = profile;
    m_name->setFullText(profile ? profile->name : QString());
    if (profile && profile->avatarUrl.isEmpty())
        m_avatar->showPersonIcon();
    else
        m_avatar->setUrl(profile ? profile->avatarUrl : QString());
}

QString NavigationPage::footerName() const { return m_name->fullText(); }

void NavigationPage::startUpLoads()
{
    // A shell replaced before it ever reached the screen loads nothing.
    if (router().shell() != this)
        return;
    getUserInfo();
    if (NavigationHooks::startSessionLoads)
        NavigationHooks::startSessionLoads(this);
    // A post the service's end of the last session left unsaved is given back
    // in its editor, over the page sign-in opened; not to a session ending.
    const std::optional<qint64> kept = Logout::isRunning() ? std::nullopt : KeptPosts::firstOf(GlobalData::userId);
    if (kept)
        router().push(QStringLiteral("editContent"), { { QStringLiteral("content_id"), QString::number(*kept) } });
}

QCoro::Task<> NavigationPage::getUserInfo()
{
    if (m_profileLoading || router().shell() != this)
        co_return;
    m_profileLoading = true;
    m_profileRetry->stop();
    QPointer<NavigationPage> self(this);
    const UserInfoOutcome outcome = co_await GetUserInfoServe::load(GlobalData::userId);
    if (!self)
        co_return;
    self->m_profileLoading = false;
    if (outcome.profile) {
        self->m_profileFailures = 0;
        self->setProfile(outcome.profile);
        co_return;
    }
    // The session ended while the profile was read: nobody waits for it.
    if (outcome.failure.isEmpty())
        co_return;
    // A failed fetch leaves the footer as it was, says so once, and is tried
    // again until the profile comes: a platform that did not answer at
    // start-up usually answers a little later.
    if (self->m_profileFailures == 0)
        showErrorToastOnce(self, outcome.failure);
    ++self->m_profileFailures;
    self->getUserInfoAgainLater();
}

void NavigationPage::getUserInfoAgainLater()
{
    int pause = ProfileRetryMs;
    for (int failure = 1; failure < m_profileFailures && pause < ProfileRetryLongestMs; ++failure)
        pause *= 2;
    m_profileRetry->start(std::min(pause, ProfileRetryLongestMs));
}

bool NavigationPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dragStrip && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        WindowService::startDragging();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationPage::openMenu()
{
    QWidget* frame = window();
    const QPoint anchor = frame->mapToGlobal(QPoint(200, frame->height() - 40));
    m_menu->popup(anchor - QPoint(0, m_menu->sizeHint().height()));
}

void NavigationPage::checkForUpdate() { VersionServe::start(this); }

void NavigationPage::signOut() { signOutAndLeave(); }

QCoro::Task<> NavigationPage::signOutAndLeave()
{
    // Nothing here touches the shell, which sign-in replaces. Unsaved work
    // is asked for before the session ends, not after. Pressed again while
    // the session ends, it does nothing more.
    static bool leaving = false;
    if (leaving || Logout::isRunning())
        co_return;
    leaving = true;
    const auto left = qScopeGuard([] { leaving = false; });
    // Awaited into a name: g++ 12 destroys the task of a co_await inside an
    // if condition twice.
    const bool leave = co_await router().mayLeave();
    if (!leave)
        co_return;
    // Whoever signs in next types their own number: the sign-in page shows
    // none of the user who left.
    co_await ConstantPhoneService::clearData();
    co_await SignOutRoute::leave();
}
