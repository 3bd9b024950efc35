/*
 * Drives the chat pages against a service double through the network client, so a tap or a menu
 * choice travels from the widget over a connection to the service, and the answer comes back
 * through the shared models to the screen. Before each test the singleton models, the locator and
 * the router are reset and a fresh service is started. A test usually puts users, groups and
 * messages into the service first, then signs in, and only then builds or routes to a page. Checks
 * look at both ends: what the widgets show, and which operations the service has recorded since
 * the record was last cleared. A second, smaller class checks the avatar widget by itself, with no
 * service.
 */
#include "ChatFixture.h"
#include "ChatServiceDouble.h"
#include "NoIconTheme.h"
#include "chat/elements/CustomAvatar.h"
#include "chat/screens/CustomAZListViewContainer.h"
#include "chat/screens/CustomContactList.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitConversation.h"
#include "chat/screens/CustomTIMUIKitConversationItem.h"
#include "chat/screens/CustomTIMUIKitGroup.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/chat/ChatGroupListPage.h"
#include "pages/chat/ChatPage.h"
#include "pages/chat/ContactListPage.h"
#include "pages/chat/ConversationListPage.h"
#include "pages/navigation/NavigationPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "router/Router.h"
#include "router/SimpleRouteService.h"

#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "Waits.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;

namespace {
const QByteArray Key = "chat-pages-test-key";
// The same id goes to the service double in init() and to initSdk() in signIn(); the two must
// agree.
constexpr qint64 AppId = 1400000001;

ChatMessage textMessage(const QString& text)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { text };
    return m;
}

// Members are not part of the record; each caller hands them to createGroup() separately.
ChatGroupInfo groupOf(const QString& id, const QString& name)
{
    ChatGroupInfo info;
    info.groupID = id;
    info.groupType = GroupType::Work;
    info.groupName = name;
    return info;
}

// The search goes through all descendants and takes hidden labels too. A text found here is
// therefore held by some label but not proven visible, while a text not found is held by no label
// at all.
QStringList labelTexts(const QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
} // namespace

// The chat pages against the chat service double over the network client.
class TestChatPages : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // The window the router puts its pages in. Tests that check visibility or press keys and
    // buttons on routed pages must show it themselves, since init() only sizes it.
    std::unique_ptr<QWidget> m_root;

    // Looked up afresh on each call, because signIn() installs a new client and cleanup() resets
    // the manager; a reference must not be kept across either.
    ChatSdk& sdk() { return ChatClientManager::instance().sdk(); }

    // Without `nick` the user has an empty nickname. friendsGoUnderTheirLettersAndOpenTheirChat()
    // uses that for "8ball", which then has only its id to be sorted by.
    void addUser(const QString& id, const QString& nick = {})
    {
        ChatUserInfo user;
        user.userID = id;
        user.nickName = nick;
        m_service->engine().addUser(user);
    }

    // Must come after the test's users, groups and messages have been put into the service if the
    // first read is to find them. A check that fails in here returns from this helper, not from
    // the test that called it.
    void signIn(int requestTimeoutMs = NetworkChatOptions().requestTimeoutMs)
    {
        NetworkChatOptions options;
        // The service presents its own certificate, which no system store knows, so the client is
        // given it as an authority to check against.
        options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
        options.requestTimeoutMs = requestTimeoutMs;
        // Milliseconds to wait before connecting again. They are short so that the tests which
        // drop the connection see the client back quickly.
        options.reconnectDelaysMs = QList<int>({ 50, 100, 200 });
        // The client has to be installed before the two calls below, as sdk() hands out whichever
        // one the manager holds.
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), options));
        QVERIFY(runTask(sdk().initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(sdk().login(QStringLiteral("me"), m_service->signatureFor(QStringLiteral("me")))).ok());
        // Login sets off one read of the conversation list by itself. It is waited for and then
        // wiped from the record, so a test that counts requests afterwards starts from zero and
        // does not see this read arrive late.
        QTRY_COMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 1);
        m_service->clearRequests();
    }

    // Each of `peers` has written to me; then I sign in and the conversations are loaded.
    void signInAfterWordsFrom(
        const QList<std::pair<QString, QString>>& peers, int requestTimeoutMs = NetworkChatOptions().requestTimeoutMs)
    {
        // The words are sent before `me` signs in, so each peer already has a conversation, named
        // "c2c_" and the peer's id, when the list is first read.
        for (const auto& [id, nick] : peers) {
            addUser(id, nick);
            ChatSendOptions o;
            o.receiver = QStringLiteral("me");
            QVERIFY(m_service->sendAs(id, textMessage(QStringLiteral("在吗")), o).ok());
        }
        signIn(requestTimeoutMs);
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        // Waiting for the refresh means the model is filled on return, so callers can look
        // conversations up in it and build their page at once.
        QVERIFY(runTask(controller->refresh()));
    }

    // `page` at the window's size, once its list shows `rows` conversations.
    static bool showWithRows(ConversationListPage& page, int rows)
    {
        page.resize(1000, 600);
        page.show();
        // Answers false when the rows do not appear in time and leaves the verdict to the caller.
        // The QTRY macros contain a bare return, which a function with a result cannot use.
        return QTest::qWaitFor([&page, rows] { return page.list()->rows().size() == rows; });
    }

    // Zhang has written to me; the list page shows his conversation open, with his words.
    std::unique_ptr<ConversationListPage> zhangOpen()
    {
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QStringLiteral("张先生") } });
        // The page is on the heap so that the test owns it and can destroy it halfway, as
        // deletingTheOpenConversationClosesItsPane() does. A null result means the list or the
        // history did not fill in time, so callers check it before anything else.
        auto page = std::make_unique<ConversationListPage>();
        if (!showWithRows(*page, 1))
            return nullptr;
        // Calls the tap handler directly, without a mouse event. The pane must have its chat view
        // as soon as this returns; only the one message, sent by signInAfterWordsFrom(), is waited
        // for.
        page->list()->onTapConvItem(*ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang")));
        if (!page->chatPage()->chatView()
            || !QTest::qWaitFor([&page] { return page->chatPage()->chatView()->history()->messages().size() == 1; }))
            return nullptr;
        return page;
    }

    // A group of mine where customer service has spoken; signed in, 我的群聊 shows it.
    void showGroupsWith(
        const QString& groupID, const QString& name, int requestTimeoutMs = NetworkChatOptions().requestTimeoutMs)
    {
        // Both members exist already, since init() adds them to the service.
        QVERIFY(m_service->engine()
                    .createGroup(groupOf(groupID, name), { QStringLiteral("me"), QStringLiteral("customerservice") })
                    .ok());
        ChatSendOptions inGroup;
        inGroup.groupID = groupID;
        QVERIFY(
            m_service->sendAs(QStringLiteral("customerservice"), textMessage(QStringLiteral("在的")), inGroup).ok());
        // Signing in comes after the group and its message, so both are there for the first reads.
        signIn(requestTimeoutMs);
        m_root->show();
        router().go(QStringLiteral("chatGroupListPage"));
        // Rows are found by object name, "group_" followed by the group's id: "team88" gives
        // "group_team88". Callers rely on this row being there and tap it without waiting again.
        QTRY_VERIFY(router().currentPage()->findChild<CustomListRow*>(QStringLiteral("group_") + groupID));
    }

    // The service answers in order: once a call made now is answered, so is every
    // call the pages made before it, and nothing is left waiting at the end.
    void settle()
    {
        QVERIFY(runTask(sdk().getTotalUnreadMessageCount()).ok());
        // Two rounds, so that work queued by the handlers of the first round gets its turn as
        // well.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Clicks the open menu's entry as the user does: the menu closes on the click and
    // is gone once the events of that turn have run.
    static void clickEntry(QMenu* open, int entry)
    {
        // The pointer turns null only when the menu is destroyed, so the last wait asks for
        // deletion and not just for a hidden menu. A null `open` fails at the next line.
        QPointer<QMenu> menu(open);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // `entry` counts from 0 in the order of the menu's actions, and the point is in the menu's
        // own coordinates, which is what the two mouse calls expect. It is asked for only once the
        // menu is visible and laid out.
        const QPoint at = menu->actionGeometry(menu->actions().at(entry)).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!menu);
    }

    // Chooses the conversation menu's entry (0 clear, 1 pin, 2 delete) of `conversationID`.
    static void chooseFromMenu(ConversationListPage& page, const QString& conversationID, int entry)
    {
        // The model must hold `conversationID`, because the result of the lookup is dereferenced
        // at once.
        page.list()->openMenuFor(
            *ChatConversationModel::instance().conversation(conversationID), page.mapToGlobal(QPoint(100, 100)));
        clickEntry(page.list()->openMenu(), entry);
    }

private Q_SLOTS:
    void init()
    {
        // The models and the locator are singletons and outlive a test, so they are emptied before
        // any page or client of the new test can look at them.
        ChatConversationModel::resetForTest();
        ChatFriendshipModel::resetForTest();
        ChatServiceLocator::resetForTest();
        m_root = std::make_unique<QWidget>();
        m_root->resize(1000, 600);
        router().resetForTest();
        router().attach(m_root.get());
        // A new service for each test means that users, groups and recorded operations never carry
        // over from the one before.
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        // These two exist in every test: `me` is the user signIn() logs in, and customerservice is
        // the peer behind the contact page's second row and the one who speaks in the groups.
        addUser(QStringLiteral("me"), QStringLiteral("我"));
        addUser(QStringLiteral("customerservice"), QStringLiteral("客服兼CEO"));
    }

    void cleanup()
    {
        // Asked while the routed pages still exist, but judged only on the last line. A failing
        // check returns at once, and made here it would skip the teardown and leave the singletons
        // filled for the next test.
        const bool workEnded = chatfixture::chatWorkEnded(m_root.get());
        // Taken down from the screen inwards: pages first, then the locator and the client, then
        // the service. In this order no routed page outlives the client it asks, and the client is
        // gone before the service it is connected to.
        router().resetForTest();
        m_root.reset();
        ChatServiceLocator::resetForTest();
        ChatClientManager::resetForTest();
        m_service.reset();
        ChatConversationModel::resetForTest();
        ChatFriendshipModel::resetForTest();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void noFriendsShowsTheTopItemsAndTheEmptyText()
    {
        signIn();
        ContactListPage page;
        // The operation is recorded when the call reaches the service, so its answer may still be
        // on the way here. That is why the text below is waited for and not checked at once.
        QTRY_VERIFY(m_service->operations().contains(QStringLiteral("getFriendList")));
        QTest::qWait(0);
        QTRY_VERIFY(labelTexts(&page).contains(QStringLiteral("无联系人")));
        const auto rows = page.findChildren<CustomListRow*>();
        // Exactly two rows also proves that no row was made for a friend.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->objectName(), QStringLiteral("groupList"));
        QCOMPARE(rows[1]->objectName(), QStringLiteral("customerService"));
        // Customer service opens its chat.
        emit rows[1]->tapped();
        // The route changes within the tap itself, so nothing is waited for here.
        QVERIFY(router().location().startsWith(QStringLiteral("/chatPage?")));
        auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        QVERIFY(chat && chat->conversation());
        QCOMPARE(chat->conversation()->conversationID, QStringLiteral("c2c_customerservice"));
    }

    void friendsGoUnderTheirLettersAndOpenTheirChat()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张先生"));
        addUser(QStringLiteral("emma"), QStringLiteral("Emma"));
        addUser(QStringLiteral("8ball"));
        // The friendships are made before signing in, so the page's first read already holds all
        // three.
        for (const char* id : { "zhang", "emma", "8ball" })
            QVERIFY(m_service->befriend(QString::fromLatin1(id), QStringLiteral("me")).ok());
        signIn();
        ContactListPage page;
        QTRY_VERIFY(page.findChild<CustomAZListViewContainer*>());
        auto* list = page.findChild<CustomAZListViewContainer*>();
        // Emma goes under E, 张先生 under Z by the sound of the surname, and "8ball", which does not
        // begin with a letter, under "#". That heading comes after the letters, although the
        // character itself sorts before them.
        QCOMPARE(list->headers(), QStringList({ "E", "Z", "#" }));
        auto* zhang = page.findChild<CustomListRow*>(QStringLiteral("friend_zhang"));
        QVERIFY(zhang);
        emit zhang->tapped();
        auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        QVERIFY(chat && chat->conversation());
        QCOMPARE(chat->conversation()->conversationID, QStringLiteral("c2c_zhang"));
        // The name shown is the friend's nickname, and it is there as soon as the chat opens.
        QCOMPARE(chat->conversation()->showName, QStringLiteral("张先生"));
    }

    void groupListHidesDiscussionGroupsAndOpensTheChat()
    {
        // Both groups are Work groups with `me` as the only member, so neither type nor membership
        // can be what hides the second one.
        QVERIFY(
            m_service->engine()
                .createGroup(groupOf(QStringLiteral("@KWDX#123"), QStringLiteral("订单 123")), { QStringLiteral("me") })
                .ok());
        QVERIFY(
            m_service->engine()
                .createGroup(groupOf(QStringLiteral("im_discuss_a"), QStringLiteral("讨论")), { QStringLiteral("me") })
                .ok());
        signIn();
        ChatGroupListPage page;
        QTRY_VERIFY(page.findChild<CustomListRow*>(QStringLiteral("group_@KWDX#123")));
        // Checked only after the other group's row has appeared. Before that the list may simply
        // not have been read, and a missing row would prove nothing.
        QVERIFY(!page.findChild<CustomListRow*>(QStringLiteral("group_im_discuss_a")));
        emit page.findChild<CustomListRow*>(QStringLiteral("group_@KWDX#123"))->tapped();
        QTRY_VERIFY(qobject_cast<ChatPage*>(router().currentPage()));
        auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        QCOMPARE(chat->conversation()->groupID, QStringLiteral("@KWDX#123"));
        QTRY_COMPARE(chat->title(), QStringLiteral("订单 123"));
        // The id is the prefix "@KWDX#" followed by digits only, the form that orderIds() below
        // reads as order 123.
        QVERIFY(chat->isOrderChat());
    }

    void noGroupsShowTheEmptyText()
    {
        signIn();
        ChatGroupListPage page;
        QTRY_VERIFY(m_service->operations().contains(QStringLiteral("getJoinedGroupList")));
        QTRY_VERIFY(labelTexts(&page).contains(QStringLiteral("暂无群聊")));
    }

    // The rows use -1 for "no order id", which the test gets from value_or(-1). An id counts only
    // for type 2, with the full prefix and nothing but digits after it: "@KWDX#123" gives 123,
    // while "@KWDX#12a" gives nothing and not 12.
    void orderIds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("groupID");
        QTest::addColumn<qint64>("orderId");
        QTest::newRow("order") << 2 << "@KWDX#123" << qint64(123);
        QTest::newRow("letters") << 2 << "@KWDX#12a" << qint64(-1);
        QTest::newRow("short") << 2 << "@KWDX" << qint64(-1);
        QTest::newRow("prefix only") << 2 << "@KWDX#" << qint64(-1);
        // A sign is not a digit, so this gives no id at all rather than -5.
        QTest::newRow("signed") << 2 << "@KWDX#-5" << qint64(-1);
        // The group id is the same as in the first row; only the type differs, so the type alone
        // rules it out.
        QTest::newRow("one to one") << 1 << "@KWDX#123" << qint64(-1);
    }
    void orderIds()
    {
        QFETCH(int, type);
        QFETCH(QString, groupID);
        QFETCH(qint64, orderId);
        ChatConversation c;
        c.type = type;
        c.groupID = groupID;
        QCOMPARE(ChatPage::orderIdOf(c).value_or(-1), orderId);
    }

    // Covers two kinds of bad input: text that is not JSON at all, and valid JSON that is an array
    // where a record is needed. The second result goes straight into the page, which has to accept
    // a missing conversation.
    void unreadableRecordShowsTheEmptyPane()
    {
        QVERIFY(!ChatPage::decode(QStringLiteral("{not json")));
        ChatPage page(ChatPage::decode(QStringLiteral("[1,2]")));
        QVERIFY(labelTexts(&page).contains(QStringLiteral("请选择一个会话")));
    }

    void conversationListShowsRowsSelectsAndPagesOnce()
    {
        for (int i = 1; i <= 45; ++i) {
            // Padded to two digits, so 7 becomes "peer07" and every id has the same length.
            const QString peer = QStringLiteral("peer%1").arg(i, 2, 10, QLatin1Char('0'));
            addUser(peer, QStringLiteral("客户%1").arg(i));
            ChatSendOptions o;
            o.receiver = QStringLiteral("me");
            QVERIFY(m_service->sendAs(peer, textMessage(QStringLiteral("你好%1").arg(i)), o).ok());
        }
        signIn();
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        // Cleared after the refresh, so the count at the end covers only what the page asks for by
        // itself.
        m_service->clearRequests();
        ConversationListPage page;
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE(page.list()->rows().size(), 45);
        QVERIFY(labelTexts(page.chatPage()).contains(QStringLiteral("请选择一个会话")));
        // A row carries its conversation's id as its object name.
        auto* row = page.list()->findChild<CustomTIMUIKitConversationItem*>(QStringLiteral("c2c_peer45"));
        QVERIFY(row);
        QCOMPARE(row->previewText(), QStringLiteral("你好45"));
        emit row->tapped();
        QVERIFY(page.chatPage()->conversation());
        QCOMPARE(page.chatPage()->conversation()->conversationID, QStringLiteral("c2c_peer45"));
        QTRY_COMPARE(page.chatPage()->title(), QStringLiteral("客户45"));
        // Switching keeps the page and starts over for the new conversation.
        ChatPage* chat = page.chatPage();
        page.list()->onTapConvItem(*ChatConversationModel::instance().conversation(QStringLiteral("c2c_peer44")));
        // The same page object serves both conversations, so a pointer to it stays good across a
        // switch, while its title and history are replaced.
        QCOMPARE(page.chatPage(), chat);
        QTRY_COMPARE(chat->title(), QStringLiteral("客户44"));

        // The service held all 45 in the first 100: nothing more is asked.
        QVERIFY(!ChatConversationModel::instance().hasMore());
        // An unwanted request needs time to reach the service. Without this pause the count of
        // zero would hold simply because nothing had arrived yet.
        QTest::qWait(50);
        QCOMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 0);
    }

    void scrollingToTheEndLoadsTheNextPageOnce()
    {
        for (int i = 1; i <= 50; ++i) {
            const QString peer = QStringLiteral("peer%1").arg(i, 2, 10, QLatin1Char('0'));
            addUser(peer);
            ChatSendOptions o;
            o.receiver = QStringLiteral("me");
            QVERIFY(m_service->sendAs(peer, textMessage(QStringLiteral("x")), o).ok());
        }
        signIn();
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        // What the sign-in delivered by itself is let go: a first page of 40 leaves ten for the next.
        QTRY_COMPARE(ChatConversationModel::instance().conversations().size(), 50);
        // The sign-in's read must have arrived before this, as the wait above makes sure. Coming
        // later, it would fill the model again and spoil the count of 40.
        ChatConversationModel::instance().clear();
        // loadData() brings one page, 40 of the 50 conversations, and leaves the model knowing
        // that there are more.
        QVERIFY(runTask(controller->loadData()));
        QCOMPARE(ChatConversationModel::instance().conversations().size(), 40);
        m_service->clearRequests();
        ConversationListPage page;
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE(page.list()->rows().size(), 40);
        // Showing the page must not ask for more while the end of the list is still out of sight.
        // The pause gives such a request time to be recorded.
        QTest::qWait(50);
        QCOMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 0);
        auto* scroll = page.list()->findChild<QScrollArea*>();
        // Moving the bar to its end stands for the user's scrolling. The remaining ten
        // conversations come in, 40 + 10 = 50, and the model then has no more to offer.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_COMPARE(page.list()->rows().size(), 50);
        QVERIFY(!ChatConversationModel::instance().hasMore());
        // The new rows change the length of the scroll area, which could set off another load. The
        // pause lets a second request show up in the count, which must stay at one.
        QTest::qWait(50);
        QCOMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 1);
    }

    void keysGoToTheChosenConversationsInput()
    {
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QString() }, { QStringLiteral("emma"), QString() } });
        ConversationListPage page;
        QVERIFY(showWithRows(page, 2));
        // Qt gives keyboard focus only inside the active window, so the focus checks below mean
        // nothing until the page is active.
        page.activateWindow();
        QTRY_VERIFY(page.isActiveWindow());
        // The first choice, then a switch: either way the keys typed next land in the input.
        for (const QString& id : { QStringLiteral("c2c_zhang"), QStringLiteral("c2c_emma") }) {
            auto* row = page.list()->findChild<CustomTIMUIKitConversationItem*>(id);
            QVERIFY(row);
            // A real click and not an emitted signal, because a click can take the focus itself,
            // and the input has to end up with it all the same.
            QTest::mouseClick(row, Qt::LeftButton);
            QTRY_COMPARE(page.chatPage()->conversation()->conversationID, id);
            QPlainTextEdit* input = page.chatPage()->chatView()->input();
            // The cast gives both sides the same pointer type, which QCOMPARE needs.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(input));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hi"));
            QCOMPARE(input->toPlainText(), QStringLiteral("hi"));
            // Emptied before the switch, so no unsent words are left behind in the conversation
            // being closed.
            input->clear();
        }
    }

    void theBackArrowShowsOnlyWhereItLeads()
    {
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QStringLiteral("张先生") } });
        const NoIconTheme noTheme;

        // In the split view nothing lies behind the chat.
        {
            ConversationListPage page;
            QVERIFY(showWithRows(page, 1));
            emit page.list()->findChild<CustomTIMUIKitConversationItem*>(QStringLiteral("c2c_zhang"))->tapped();
            // A child of a hidden page reports itself invisible too. The page must be on screen
            // before a missing arrow says anything about the arrow.
            QTRY_VERIFY(page.chatPage()->isVisible());
            auto* back = page.chatPage()->findChild<QToolButton*>(QStringLiteral("back"));
            QVERIFY(back);
            QVERIFY(!back->isVisible());
            QVERIFY(!page.chatPage()->canGoBack());
        }

        // Opened over the contacts, it shows, drawn from our icons, and leads back there.
        m_root->show();
        // The contacts are opened first so that something lies behind the chat for the arrow to
        // lead to. The root is shown because a button in a hidden window never counts as visible.
        router().go(QStringLiteral("contactListPage"));
        QTRY_VERIFY(qobject_cast<ContactListPage*>(router().currentPage()));
        SimpleRouteService::routeToChatPage(
            ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang"))->toJson());
        QTRY_VERIFY(qobject_cast<ChatPage*>(router().currentPage()));
        auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        auto* back = chat->findChild<QToolButton*>(QStringLiteral("back"));
        QTRY_VERIFY(back->isVisible());
        QVERIFY(back->text().isEmpty());
        // With an empty text, the arrow has to be a drawn picture. Its colour is looked up in the
        // parent's palette, so the check follows the bar it sits on.
        QVERIFY(NoIconTheme::inkOf(back->icon(), back->parentWidget()->palette().color(QPalette::BrightText), 20) > 20);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ContactListPage*>(router().currentPage()));
    }

    void theConversationMenuDrawsItsOwnIcons()
    {
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QStringLiteral("张先生") } });
        const NoIconTheme noTheme;
        ConversationListPage page;
        QVERIFY(showWithRows(page, 1));
        page.list()->openMenuFor(*ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang")),
            page.mapToGlobal(QPoint(100, 100)));
        QVERIFY(page.list()->openMenu());
        // Taken from the open menu's own palette, so the icons are held against the colour the
        // menu uses for its words.
        const QColor ink = page.list()->openMenu()->palette().color(QPalette::Text);
        for (QAction* action : page.list()->openMenu()->actions())
            QVERIFY2(NoIconTheme::inkOf(action->icon(), ink) > 10, qPrintable(action->text()));
    }

    void aRefusedMenuChangeIsSaidAndChangesNothing_data()
    {
        // `entry` is the position in the menu and `operation` the service call that this entry
        // must lead to.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("operation");
        QTest::newRow("清除消息") << 0 << "clearC2CHistoryMessage";
        QTest::newRow("置顶") << 1 << "pinConversation";
        QTest::newRow("删除会话") << 2 << "deleteConversation";
    }
    void aRefusedMenuChangeIsSaidAndChangesNothing()
    {
        QFETCH(int, entry);
        QFETCH(QString, operation);
        const auto page = zhangOpen();
        QVERIFY(page);
        // Set before the menu is opened, and for one call only. A silent second attempt would
        // succeed, and the count of one below rules that out.
        m_service->failNext(operation, 1, ChatCode::Failed, QStringLiteral("refused"));
        chooseFromMenu(*page, QStringLiteral("c2c_zhang"), entry);
        QTRY_COMPARE(toastsShownIn(page.get()), QStringList(CustomTIMUIKitConversation::OperationFailedText));
        QCOMPARE(m_service->operations().count(operation), 1);
        // Looked up again after the refusal, so this is what the model holds now. The model, the
        // list and the pane are each checked, since any one of them could have changed ahead of
        // the answer.
        const auto zhang = ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang"));
        QVERIFY(zhang);
        QVERIFY(!zhang->isPinned);
        QCOMPARE(page->list()->rows().size(), 1);
        QVERIFY(page->chatPage()->conversation());
        QCOMPARE(page->chatPage()->chatView()->history()->messages().size(), 1);
        // Lets the last answers come in, because cleanup() fails a test whose chats are still
        // waiting for their client.
        settle();
    }

    void aChoiceActsOnItsConversationWhenTheAnswerIsLateOrLost_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("lost");
        // What settles a lost answer.
        QTest::addColumn<QString>("read");
        // The argument that names the conversation to both.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("zhang");
        // Two ways times three entries gives six rows. The clear entry names the peer by user id,
        // "zhang", while pin and delete name the conversation, "c2c_zhang", so both the key and
        // its value are columns.
        for (const bool lost : { false, true }) {
            const char* how = lost ? "lost" : "late";
            QTest::addRow("清除消息, %s", how) << 0 << "clearC2CHistoryMessage" << lost << "getHistoryMessageList"
                                               << "userID"
                                               << "zhang";
            QTest::addRow("置顶, %s", how) << 1 << "pinConversation" << lost << "getConversation"
                                           << "conversationID"
                                           << "c2c_zhang";
            QTest::addRow("删除会话, %s", how) << 2 << "deleteConversation" << lost << "getConversationList"
                                               << "conversationID"
                                               << "c2c_zhang";
        }
    }
    void aChoiceActsOnItsConversationWhenTheAnswerIsLateOrLost()
    {
        QFETCH(int, entry);
        QFETCH(QString, operation);
        QFETCH(bool, lost);
        QFETCH(QString, read);
        QFETCH(QString, key);
        QFETCH(QString, zhang);
        const QString zhangID = QStringLiteral("c2c_zhang");
        const QString liID = QStringLiteral("c2c_li");
        // The shortened request timeout matters for the lost rows: the client has to give up on
        // the answer before it reads how things stand.
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QStringLiteral("张先生") },
                                 { QStringLiteral("li"), QStringLiteral("李女士") } },
            waits::ms(1000));
        ConversationListPage page;
        QVERIFY(showWithRows(page, 2));
        page.list()->onTapConvItem(*ChatConversationModel::instance().conversation(zhangID));
        QTRY_COMPARE(page.chatPage()->chatView()->history()->messages().size(), 1);
        // Opening Zhang's chat makes reads of its own. They are let in and then cleared from the
        // record, so whatever is recorded from here on follows from the choice.
        settle();
        m_service->clearRequests();
        if (lost)
            m_service->loseAnswers(operation);
        else
            m_service->hold(operation);
        chooseFromMenu(page, zhangID, entry);
        // The call has reached the service and is recorded, though its answer is held or lost.
        // From here the client knows only that it asked.
        QTRY_COMPARE(m_service->operations().count(operation), 1);
        // While it is under way the user opens the other conversation's menu and leaves it.
        page.list()->openMenuFor(
            *ChatConversationModel::instance().conversation(liID), page.mapToGlobal(QPoint(100, 160)));
        // With Li's menu opened last, a choice that looked up "the menu's conversation" only when
        // its answer came would act on Li. Escape closes this menu without choosing anything.
        QPointer<QMenu> other(page.list()->openMenu());
        QVERIFY(other);
        QTRY_VERIFY(other->isVisible());
        QTest::keyClick(other, Qt::Key_Escape);
        QTRY_VERIFY(!other);
        if (lost) {
            // The read follows only after the lost answer has been given up on, so this wait has
            // to be well longer than the request timeout given at sign-in.
            QTRY_VERIFY_WITH_TIMEOUT(m_service->operations().contains(read), waits::ms(10000));
        } else {
            m_service->release(operation);
        }
        // The first round lets in the late answer or the read; the second covers calls that were
        // made in reaction to it.
        settle();
        settle();
        // Only what was chosen changed, on the service and on the screen, and no failure was said.
        QVERIFY(toastsShownIn(&page).isEmpty());
        // Goes through everything recorded since the choice. A call that does not carry the
        // argument takes the expected value as its default and passes, as a list read that names
        // no conversation does; one that names another conversation fails.
        for (const ChatRecordedCall& call : m_service->requests()) {
            if (call.operation == operation || call.operation == read)
                QCOMPARE(call.arguments.value(key.toStdString(), zhang.toStdString()), zhang.toStdString());
        }
        const auto li = ChatConversationModel::instance().conversation(liID);
        QVERIFY(li);
        QVERIFY(!li->isPinned);
        // Li's history is asked of the service itself, since the model's conversation would not
        // show whether the messages behind it had been cleared. Her one message must still be
        // there.
        ChatHistoryQuery liNewest;
        liNewest.userID = QStringLiteral("li");
        liNewest.count = 20;
        liNewest.direction = HistoryDirection::Older;
        QCOMPARE(runTask(sdk().getHistoryMessageList(liNewest)).data.size(), 1);
        // Looked up only after everything has settled; it is empty if the conversation was
        // deleted.
        const auto held = ChatConversationModel::instance().conversation(zhangID);
        // One case for each menu entry: 0 clears the messages but keeps both rows, 1 keeps both
        // rows and moves the pinned one to the top, and the rest, which is 2, removes the row and
        // closes the open pane.
        switch (entry) {
        case 0:
            QVERIFY(held);
            QTRY_VERIFY(page.chatPage()->chatView()->history()->messages().isEmpty());
            QCOMPARE(page.list()->rows().size(), 2);
            break;
        case 1:
            QVERIFY(held);
            QVERIFY(held->isPinned);
            QCOMPARE(page.list()->rows().size(), 2);
            QCOMPARE(page.list()->rows().constFirst()->objectName(), zhangID);
            break;
        default:
            QVERIFY(!held);
            QTRY_COMPARE(page.list()->rows().size(), 1);
            QCOMPARE(page.list()->rows().constFirst()->objectName(), liID);
            QVERIFY(!page.chatPage()->conversation());
            break;
        }
    }

    void clearingTheOpenConversationEmptiesItsPaneAtOnce()
    {
        const auto page = zhangOpen();
        QVERIFY(page);
        chooseFromMenu(*page, QStringLiteral("c2c_zhang"), 0);
        QTRY_VERIFY(page->chatPage()->chatView()->history()->messages().isEmpty());
        // Both counts run from the sign-in, where the record was cleared. The single history read
        // expected below is the one that filled the pane when zhangOpen() opened it.
        QCOMPARE(m_service->operations().count(QStringLiteral("clearC2CHistoryMessage")), 1);
        // Nothing was read again to empty it, and the conversation stays open.
        QCOMPARE(m_service->operations().count(QStringLiteral("getHistoryMessageList")), 1);
        QCOMPARE(page->chatPage()->conversation()->conversationID, QStringLiteral("c2c_zhang"));
        QVERIFY(toastsShownIn(page.get()).isEmpty());
        settle();
    }

    void deletingTheOpenConversationClosesItsPane()
    {
        auto page = zhangOpen();
        QVERIFY(page);
        // Half-written words are what could be saved as a draft when the pane closes or the page
        // is destroyed, and this test watches for both.
        page->chatPage()->chatView()->input()->setPlainText(QStringLiteral("写了一半"));
        chooseFromMenu(*page, QStringLiteral("c2c_zhang"), 2);
        QTRY_VERIFY(!page->chatPage()->conversation());
        // Without a conversation the page has no chat view at all, so code that reaches for it
        // must check first.
        QVERIFY(!page->chatPage()->chatView());
        QTRY_VERIFY(labelTexts(page->chatPage()).contains(QStringLiteral("请选择一个会话")));
        QTRY_COMPARE(page->list()->rows().size(), 0);
        // Back to 聊天 later: nothing is open, and the draft did not bring the conversation back.
        page.reset();
        // A second page built on the same model shows that nothing about the open conversation was
        // remembered outside the first page.
        ConversationListPage again;
        again.resize(1000, 600);
        again.show();
        QVERIFY(!again.chatPage()->conversation());
        QVERIFY(labelTexts(again.chatPage()).contains(QStringLiteral("请选择一个会话")));
        // Gives a late draft write time to reach the service before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!m_service->operations().contains(QStringLiteral("setConversationDraft")));
        QVERIFY(!ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang")));
        QVERIFY(toastsShownIn(&again).isEmpty());
        settle();
    }

    void deletingAfterAReconnectLeavesEveryOtherConversation()
    {
        QVERIFY(m_service->engine()
                    .createGroup(groupOf(QStringLiteral("team77"), QStringLiteral("订单 77")),
                        { QStringLiteral("me"), QStringLiteral("customerservice") })
                    .ok());
        ChatSendOptions inGroup;
        inGroup.groupID = QStringLiteral("team77");
        QVERIFY(m_service->sendAs(QStringLiteral("customerservice"), textMessage(QStringLiteral("订单已创建")), inGroup)
                    .ok());
        signInAfterWordsFrom({ { QStringLiteral("zhang"), QStringLiteral("张先生") },
            { QStringLiteral("li"), QStringLiteral("李女士") } });
        ConversationListPage page;
        // Three rows: the group team77, Zhang and Li.
        QVERIFY(showWithRows(page, 3));
        page.list()->onTapConvItem(*ChatConversationModel::instance().conversation(QStringLiteral("group_team77")));
        // Cleared before the drop, so the one list read counted below is the one made after
        // connecting again.
        m_service->clearRequests();
        m_service->dropAll();
        // Signed in again, the client reads the first conversations once more.
        QTRY_COMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 1);
        // The service must have a live session before the menu is used, so the deletion is sent
        // over the new connection.
        QTRY_VERIFY(m_service->sessionCount() == 1);
        chooseFromMenu(page, QStringLiteral("c2c_zhang"), 2);
        QTRY_COMPARE(page.list()->rows().size(), 2);
        // The row count is compared again after this pause. An answer still on its way could take
        // away another conversation or bring the deleted one back after the list first reached
        // two.
        QTest::qWait(50);
        QVERIFY(ChatConversationModel::instance().conversation(QStringLiteral("group_team77")));
        QVERIFY(ChatConversationModel::instance().conversation(QStringLiteral("c2c_li")));
        QVERIFY(!ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang")));
        QCOMPARE(page.list()->rows().size(), 2);
        QCOMPARE(page.chatPage()->conversation()->conversationID, QStringLiteral("group_team77"));
        settle();
    }

    void aGroupTappedWhileTheServiceIsAwayOpensAndWorksOnceItIsBack()
    {
        showGroupsWith(QStringLiteral("team88"), QStringLiteral("订单 88"), waits::ms(1500));
        // Refusing comes before dropping. The other way round, the client could connect again
        // after its first wait of 50 ms, and the tap would find the service there.
        m_service->refuseConnections(true);
        m_service->dropAll();
        emit router().currentPage()->findChild<CustomListRow*>(QStringLiteral("group_team88"))->tapped();
        QTRY_VERIFY(qobject_cast<ChatPage*>(router().currentPage()));
        auto* away = qobject_cast<ChatPage*>(router().currentPage());
        QCOMPARE(away->conversation()->groupID, QStringLiteral("team88"));
        // The service cannot be reached, so the name has to come from what the client already
        // holds.
        QCOMPARE(away->title(), QStringLiteral("订单 88"));
        // Back: the chat reads what it could not.
        m_service->refuseConnections(false);
        // The chat opened while the service was away fills by itself, with no second tap; the one
        // message is what customer service said in the group.
        QTRY_COMPARE(away->chatView()->history()->messages().size(), 1);
        // Going back and opening the group once more checks that the first, cut-off opening left
        // nothing behind that keeps the second from loading.
        QVERIFY(router().pop());
        QTRY_VERIFY(router().currentPage()->findChild<CustomListRow*>(QStringLiteral("group_team88")));
        emit router().currentPage()->findChild<CustomListRow*>(QStringLiteral("group_team88"))->tapped();
        QTRY_VERIFY(qobject_cast<ChatPage*>(router().currentPage()));
        auto* back = qobject_cast<ChatPage*>(router().currentPage());
        QTRY_COMPARE(back->chatView()->history()->messages().size(), 1);
        QCOMPARE(back->title(), QStringLiteral("订单 88"));
        settle();
    }

    void aGroupTappedOpensAtOnceWhileTheServiceIsAwayOrSlow_data()
    {
        QTest::addColumn<bool>("away");
        QTest::newRow("away") << true;
        QTest::newRow("slow to answer") << false;
    }
    void aGroupTappedOpensAtOnceWhileTheServiceIsAwayOrSlow()
    {
        QFETCH(bool, away);
        showGroupsWith(QStringLiteral("team89"), QStringLiteral("订单 89"));
        if (away) {
            m_service->refuseConnections(true);
            m_service->dropAll();
            // The tap must not be made while the old session is still closing, or the row would
            // not test being away.
            QTRY_COMPARE(m_service->sessionCount(), 0);
        } else {
            // Only this operation is held; every other call is still answered, which sets a slow
            // answer apart from a lost connection.
            m_service->hold(QStringLiteral("getConversation"));
        }
        emit router().currentPage()->findChild<CustomListRow*>(QStringLiteral("group_team89"))->tapped();
        // Nothing the service says is waited for: the chat is there on the events of the tap.
        QCoreApplication::processEvents();
        auto* chat = qobject_cast<ChatPage*>(router().currentPage());
        QVERIFY(chat);
        QCOMPARE(chat->conversation()->conversationID, QStringLiteral("group_team89"));
        QCOMPARE(chat->title(), QStringLiteral("订单 89"));
        QVERIFY(chat->chatView());
        if (away)
            m_service->refuseConnections(false);
        else
            m_service->release(QStringLiteral("getConversation"));
        QTRY_COMPARE(chat->chatView()->history()->messages().size(), 1);
        // Checked again after the answer has arrived, because the answer must not replace a good
        // title with something else.
        QCOMPARE(chat->title(), QStringLiteral("订单 89"));
        settle();
    }

    void theChatListRowReadsTheListAgainAfterAFailedRead()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张先生"));
        ChatSendOptions o;
        o.receiver = QStringLiteral("me");
        QVERIFY(m_service->sendAs(QStringLiteral("zhang"), textMessage(QStringLiteral("在吗")), o).ok());
        signIn();
        // The sign-in's own read has come and gone: the list is read by the page alone.
        settle();
        // Fails the next list read only, so the page's first read shows the failure and the one
        // after it succeeds.
        m_service->failNext(QStringLiteral("getConversationList"), 1, 6012, QStringLiteral("timeout"));
        m_root->show();
        router().go(QStringLiteral("conversationListPage"));
        // The page is current as soon as go() returns. The pointer is kept to show later that the
        // same page is still there.
        auto* page = qobject_cast<ConversationListPage*>(router().currentPage());
        QVERIFY(page);
        QTRY_VERIFY(labelTexts(page->list()).contains(ResponseEnvelope::NoReplyMessage));
        // The sign-in cleared its own read from the record, so this one belongs to the page.
        QCOMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 1);
        // The list page is already current, so this tap leads nowhere new; it makes the page read
        // its list again. The same page object must remain, with the row in place of the failure
        // text.
        router().shell()->tapEntry(NavigationPage::ChatList);
        QTRY_COMPARE(m_service->operations().count(QStringLiteral("getConversationList")), 2);
        QCOMPARE(router().currentPage(), page);
        QTRY_COMPARE(page->list()->rows().size(), 1);
        QVERIFY(!labelTexts(page->list()).contains(ResponseEnvelope::NoReplyMessage));
        settle();
    }

    void menuPinsAndDeletes()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张先生"));
        ChatSendOptions o;
        o.receiver = QStringLiteral("me");
        QVERIFY(m_service->sendAs(QStringLiteral("zhang"), textMessage(QStringLiteral("在吗")), o).ok());
        signIn();
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        ConversationListPage page;
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE(page.list()->rows().size(), 1);
        // A copy taken before pinning; it does not follow later changes in the model.
        const ChatConversation zhang = *ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang"));
        page.list()->openMenuFor(zhang, page.mapToGlobal(QPoint(100, 100)));
        QVERIFY(page.list()->openMenu());
        QStringList items;
        for (QAction* a : page.list()->openMenu()->actions())
            items << a->text();
        QCOMPARE(items, QStringList({ "清除消息", "置顶", "删除会话" }));
        clickEntry(page.list()->openMenu(), 1);
        QTRY_VERIFY(m_service->operations().contains(QStringLiteral("pinConversation")));
        QTRY_VERIFY(ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang"))->isPinned);
        // Looked up anew, because the copy above still says unpinned, and the wording of the
        // second entry depends on the current state.
        page.list()->openMenuFor(*ChatConversationModel::instance().conversation(QStringLiteral("c2c_zhang")),
            page.mapToGlobal(QPoint(100, 100)));
        QCOMPARE(page.list()->openMenu()->actions()[1]->text(), QStringLiteral("取消置顶"));
        clickEntry(page.list()->openMenu(), 2);
        // The last conversation is gone, so the list has to fall back to its empty text.
        QTRY_COMPARE(page.list()->rows().size(), 0);
        QTRY_VERIFY(labelTexts(page.list()).contains(QStringLiteral("暂无会话")));
    }
};

// Head pictures.
class TestCustomAvatar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyAddressShowsTheDefaultHeadAtOnce()
    {
        // There is nothing to fetch for an empty address, so the default head must be there right
        // after construction, with no events run in between.
        CustomAvatar avatar(QString(), 40);
        QVERIFY(!avatar.showsPlaceholder());
        QVERIFY(avatar.showsDefaultHead());
    }

    void refusedAddressShowsThePlaceholderThenTheDefaultHead()
    {
        // Plain http to a public host is never fetched.
        CustomAvatar avatar(QStringLiteral("http://example.com/face.png"), 40);
        // Checked before any events run: even a refused address starts out with the placeholder,
        // and the default head replaces it only from the event loop. The two are never shown
        // together.
        QVERIFY(avatar.showsPlaceholder());
        QTRY_VERIFY(avatar.showsDefaultHead());
        QVERIFY(!avatar.showsPlaceholder());
    }

    void statusDots_data()
    {
        // Types 2 and 3 share the same grey and only type 1 is green. Type 0 has no dot, so its
        // empty colour merely fills the column and is not compared.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("unknown") << 0 << false << QColor();
        QTest::newRow("online") << 1 << true << QColor(0x4C, 0xAF, 0x50);
        QTest::newRow("offline") << 2 << true << QColor(0x9E, 0x9E, 0x9E);
        QTest::newRow("not signed in") << 3 << true << QColor(0x9E, 0x9E, 0x9E);
    }
    void statusDots()
    {
        QFETCH(int, type);
        QFETCH(bool, dot);
        QFETCH(QColor, colour);
        CustomAvatar avatar(QString(), 28, ChatUserStatus { QStringLiteral("u"), type, {} });
        QCOMPARE(avatar.hasStatusDot(), dot);
        if (dot)
            QCOMPARE(avatar.statusDotColor(), colour);
        // An avatar made without a status has no dot either, the same outcome as a status of type
        // 0.
        QVERIFY(!CustomAvatar(QString(), 28).hasStatusDot());
    }
};

// Both classes carry Q_OBJECT inside a .cpp, so the generated moc code has to be included in this
// same file, and after the class definitions it refers to.
KOLVANE_TEST_CLASS(TestChatPages)
KOLVANE_TEST_CLASS(TestCustomAvatar)
#include "test_chat_pages.moc"
