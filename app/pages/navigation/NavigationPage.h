#pragma once

#include "app_export.h"
#include "models/user/MyUserInfoData.h"
#include "pages/navigation/NavigationEntry.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class ElidedLabel;
class QAbstractButton;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class RouteQuery;
class QVBoxLayout;
class RoundAvatar;

// The frame around every page of a signed-in user: the drag strip, the side
// bar leading to chat, orders, posts, calendar and transfers, the footer with
// the user and the gear menu, and the routed page as the body. The router
// keeps one instance while the user moves between its pages.
class APP_EXPORT NavigationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int SideBarWidth = 220;
    static constexpr int DragStripHeight = 12;
    // A profile that could not be read is read again after this pause,
    // doubled after each failure up to the longest one, and at once when the
    // user moves to another page.
    static constexpr int ProfileRetryMs = 2000;
    static constexpr int ProfileRetryLongestMs = 60000;

    enum Position {
        Chat = 0,
        ChatList,
        ContactWall,
        Orders,
        OrdersInProgress,
        OrdersCompleted,
        OrdersAborted,
        Works,
        WorksPublished,
        WorksCreate,
        WorksDrafts,
        Schedule,
        Transfers,
        TransfersRunning,
        TransfersDone,
        TransfersFailed,
        PositionCount,
        // No entry is highlighted.
        NoEntry = -1
    };

    explicit NavigationPage(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The routed page; pages pushed on top keep the ones below alive.
    QWidget* child() const;
    void setChild(QWidget* page);
    // Opens the list on screen again in place, when `path` with `query` is it.
    bool openListAgain(const QString& path, const RouteQuery& query);
    void removeChild(QWidget* page);

    int selected() const { return m_selected; }
    // The entry that names the page at a router location, or -1 when no entry
    // does (a pushed page such as an order's pictures keeps the highlight).
    static int entryForLocation(const QString& location);
    const QList<NavigationEntry>& entries() const { return m_entries; }
    // Taps a side-bar row as the user would.
    void tapEntry(int position);
    QAbstractButton* entryButton(int position) const { return m_buttons.value(position); }
    bool isGroupOpen(int position) const { return m_open.value(position); }

    const std::optional<MyUserInfoData>& profile() const { return m_profile; }
    void setProfile(const std::optional<MyUserInfoData>& profile);

    QWidget* dragStrip() const { return m_dragStrip; }
    QAbstractButton* gearButton() const { return m_gear; }
    QWidget* footer() const { return m_footer; }
    QMenu* menu() const { return m_menu; }
    RoundAvatar* avatar() const { return m_avatar; }
    QString footerName() const;

    // The gear menu's entries.
    void checkForUpdate();
    void signOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setNavigationBar();
    void buildSideBar(QVBoxLayout* layout);
    void refreshSideBar();
    void followLocation(const QString& location);
    void startUpLoads();
    QCoro::Task<> getUserInfo();
    void getUserInfoAgainLater();
    void openMenu();
    static QCoro::Task<> signOutAndLeave();

    // Nothing until a page the side bar names is shown.
    int m_selected = NoEntry;
    // The highlight of the page on screen, which a refused tap goes back to.
    int m_shownSelected = NoEntry;
    int m_orderListShown = -1;
    int m_postListShown = -1;
    int m_transferListShown = -1;
    QList<NavigationEntry> m_entries;
    std::optional<MyUserInfoData> m_profile;
    bool m_profileLoading = false;
    // Failed reads of the profile since the last one that came.
    int m_profileFailures = 0;
    QTimer* m_profileRetry = nullptr;

    QHash<int, QAbstractButton*> m_buttons;
    QHash<int, bool> m_open;
    // The open/closed mark at the right end of a group's entry.
    QHash<int, QLabel*> m_groupMarks;
    QWidget* m_dragStrip = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
    RoundAvatar* m_avatar = nullptr;
    ElidedLabel* m_name = nullptr;
    QAbstractButton* m_gear = nullptr;
    QMenu* m_menu = nullptr;
};
