/*
 * Drives the chat input of a real chat page against an in-process chat service, with a second
 * signed-in client listening on the other end. Before each test, init starts the service, fills it
 * with users and a group, and signs both clients in; a test then opens a page in the shared
 * window, clicks, types or emits drop signals, and checks the widgets, what the second client
 * received and which operations the service logged. The page finds its client through the
 * ChatClientManager singleton, so that has to be installed before a page is opened. Cleanup takes
 * everything down in the opposite direction, service last.
 */
#include "AppLook.h"
#include "ChatSends.h"
#include "ChatServiceDouble.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitChatInput.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatAtMemberPanel.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFaceElemView.h"
#include "platform/chat/kit/ChatFileDropOverlay.h"
#include "platform/chat/kit/ChatInputField.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatSendFileConfirmation.h"
#include "platform/chat/kit/ChatStickerPanel.h"
#include "platform/chat/kit/ChatStickers.h"
#include "platform/chat/kit/ChatWaitingFiles.h"
#include "platform/chat/net/ChatFileDownloader.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "router/Router.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/OverlayTimer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;

namespace {
const QByteArray Key = "chat-input-test-key";
constexpr qint64 AppId = 1400000001;
const QString Me = QStringLiteral("me");
const QString Peer = QStringLiteral("peer");
const QString Third = QStringLiteral("third");
const QString GroupID = QStringLiteral("@TGS#input");

// What the peer's client hears.
struct PeerEar : ChatMessageListener {
    // Kept in order of arrival, which the dropped-files test relies on. init empties the list
    // after the peer has logged in, so a test counts its own messages from zero.
    QList<ChatMessage> messages;
    void onRecvNewMessage(const ChatMessage& m) override { messages << m; }
};

// Gives the one-to-one conversation "c2c_peer". Left without a showName it makes the drop texts
// fall back to their general wording, which the rows of drops() check.
ChatConversation withPeer(const QString& showName = QString())
{
    ChatConversation c;
    c.conversationID = QStringLiteral("c2c_") + Peer;
    c.type = ConversationType::C2C;
    c.userID = Peer;
    c.showName = showName;
    return c;
}

// Gives the conversation "group_@TGS#input" for the group that init creates. The groupID must
// match that group, since the members and join requests shown by the page come from the service
// under this ID.
ChatConversation inGroup(const QString& showName = QString())
{
    ChatConversation c;
    c.conversationID = QStringLiteral("group_") + GroupID;
    c.type = ConversationType::Group;
    c.groupID = GroupID;
    c.groupType = GroupType::Public;
    c.showName = showName;
    return c;
}
} // namespace

// The chat view's input side over the network client and the chat double: stickers,
// @-mentions, the more panel, dropped files and the closing of the panels.
class TestChatInput : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // Holds plain pointers to the two scripted plug-ins below, so cleanup resets it while they are
    // still alive.
    std::unique_ptr<TestPluginHost> m_host;
    // The plug-ins are members by value and outlive a single test. Their recorded calls would
    // carry over into the next one, so cleanup clears them.
    ScriptedPlugin m_dialog;
    ScriptedPlugin m_opener;
    // A second network client signed in as the peer. What it hears has gone through the service,
    // so a test that waits on m_ear covers the whole way and not just the sender's screen.
    std::unique_ptr<NetworkChatSdk> m_peer;
    PeerEar m_ear;
    // Parent of the pages and panels the tests create with plain new; resetting it deletes them
    // all.
    std::unique_ptr<QWidget> m_window;
    // Lives as long as the test object, so files stay on disk from one test to the next. Writing
    // the same name again truncates the older file.
    QTemporaryDir m_dir;

    // Needs m_service to exist, because the certificates are read from it. The chat service and
    // its file server present different certificates, and the two lists are joined so that both
    // messages and file transfers are accepted over TLS.
    NetworkChatOptions options() const
    {
        NetworkChatOptions o;
        o.connectTimeoutMs = 5000;
        o.requestTimeoutMs = 5000;
        o.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem)
            + QSslCertificate::fromData(m_service->fileServer()->certificatePem(), QSsl::Pem);
        return o;
    }

    void addUser(const QString& id, const QString& nick)
    {
        ChatUserInfo user;
        user.userID = id;
        user.nickName = nick;
        m_service->engine().addUser(user);
    }

    // The window owns the page, so callers keep a plain pointer and delete nothing. The page is
    // shown at once because many checks use isVisible(), which is false for a child that has not
    // been shown.
    ChatPage* open(const ChatConversation& conversation)
    {
        auto* page = new ChatPage(conversation, m_window.get());
        page->resize(1000, 600);
        page->show();
        return page;
    }

    // The sender's steps on the wire: a file's upload ticket, then the message.
    qsizetype sendSteps() const
    {
        // Counts from the service's own log, not from the client. One text adds 1; one file adds
        // 2, its ticket and its message, so three dropped files bring the sum to 6.
        const QStringList operations = m_service->operations();
        return operations.count(QStringLiteral("requestUpload")) + operations.count(QStringLiteral("sendMessage"));
    }

    // Passes the count as a callable, so that it can be read afresh while sends are still moving
    // on, instead of a number fixed at the time of the call.
    void settleSends()
    {
        settleChatSends([this] { return sendSteps(); });
    }

    // Returns the path even when writing failed, with a warning in the log to explain the failure
    // that follows. The QFile closes when the function returns, so the content is flushed before a
    // caller hands the path on.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qWarning() << "cannot write" << path;
        return path;
    }

    // Valid as long as the page is; the input area belongs to the page's chat view.
    static CustomTIMUIKitChatInput* inputOf(ChatPage* page) { return page->chatView()->inputArea(); }

private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row, so rows share
    // no service, client or window. The order matters: the service must be running before its url
    // and signatures are used, and the user's client must be installed and logged in before a test
    // opens a page.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        addUser(Me, QStringLiteral("我"));
        addUser(Peer, QStringLiteral("Emma"));
        addUser(Third, QStringLiteral("李先生"));
        ChatGroupInfo group;
        group.groupID = GroupID;
        group.groupType = GroupType::Public;
        group.groupName = QStringLiteral("外景组");
        group.owner = Me;
        // The signed-in user owns the group. That is what puts the "everyone" entry in the @ panel
        // and lets the join request tests accept and refuse applicants.
        QVERIFY(m_service->engine().createGroup(group, QStringList({ Me, Peer, Third })).ok());

        m_host = std::make_unique<TestPluginHost>();
        // From here on a file dialog or opener request goes to a scripted object: no native dialog
        // blocks the run, and the tests can choose the reply and read the arguments.
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
        m_host->replace(kolvane::channels::plugin::UrlOpener, &m_opener);

        auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), options());
        // Taken before the move, which leaves sdk empty. The manager owns the client afterwards,
        // and this pointer is used just for the two set-up calls.
        NetworkChatSdk* mine = sdk.get();
        ChatClientManager::instance().install(std::move(sdk));
        QVERIFY(runTask(mine->initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(mine->login(Me, m_service->signatureFor(Me))).ok());

        m_peer = std::make_unique<NetworkChatSdk>(m_service->url(), options());
        // Registered before the login, so no message can slip in between signing in and listening.
        // Whatever the login itself brings is thrown away by the clear() below.
        m_peer->addMessageListener(&m_ear);
        QVERIFY(runTask(m_peer->initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(m_peer->login(Peer, m_service->signatureFor(Peer))).ok());
        m_ear.messages.clear();

        // The waiting files are kept in a singleton that outlives the window, so entries left by
        // an earlier test would otherwise be seen by this one.
        ChatWaitingFiles::resetForTest();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        router().resetForTest();
    }

    // Sends are settled first, while the service can still answer them. Then the window goes, with
    // the pages that use the installed client; the listener is taken off before its client is
    // destroyed; and the service goes last, after both clients that talk to it.
    void cleanup()
    {
        settleSends();
        router().resetForTest();
        m_window.reset();
        m_peer->removeMessageListener(&m_ear);
        m_peer.reset();
        ChatClientManager::resetForTest();
        m_host.reset();
        m_dialog.calls.clear();
        m_opener.calls.clear();
        m_service.reset();
    }

    void stickerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resource");
        QTest::newRow("full name") << "yz01@2x.png"
                                   << ":/assets/custom_face_resource/4350/yz01@2x.png";
        QTest::newRow("without the ending") << "ys08"
                                            << ":/assets/custom_face_resource/4351/ys08@2x.png";
        QTest::newRow("gcs set") << "gcs03@2x.png"
                                 << ":/assets/custom_face_resource/4352/gcs03@2x.png";
        QTest::newRow("unknown sticker") << "yz99@2x.png" << QString();
        QTest::newRow("no set in the name") << "smile@2x.png" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("slash") << "4350/yz01@2x.png" << QString();
        QTest::newRow("folder already given") << "assets/custom_face_resource/4350/yz01@2x.png" << QString();
        QTest::newRow("backslash") << "yz\\yz01@2x.png" << QString();
        QTest::newRow("dot dot") << "..yz01@2x.png" << QString();
        QTest::newRow("walk out") << "../../../../etc/yz01" << QString();
    }
    void stickerNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, resource);
        // An unresolved name comes back as an empty optional, which value_or turns into the empty
        // string the table uses for it.
        const auto resolved = ChatStickers::resolve(name, &ChatPage::emojiPathPrefix, &ChatPage::emojiPathSuffix);
        QCOMPARE(resolved.value_or(QString()), resource);
        // The row shows the picture, or the placeholder when the name resolves to none.
        ChatFaceElemView view(ChatFaceElem { 4350, name }, &ChatPage::emojiPathPrefix, &ChatPage::emojiPathSuffix);
        // The view is given set 4350 in all rows, the ys and gcs names included, and those must
        // still resolve.
        QCOMPARE(view.isResolved(), !resource.isEmpty());
        // The pixels are compared as well as the flag, so a view that claims to be resolved but
        // paints the placeholder fails, and so does the reverse.
        const QImage shown = view.pixmap().toImage();
        const QImage placeholder = ChatStickers::placeholder(ChatFaceElemView::Size).toImage();
        QCOMPARE(shown == placeholder, resource.isEmpty());
    }

    // The emoji panel and the reaction picker draw their faces in colour,
    // under the app's style sheet in either appearance, rather than in the
    // outline some desktop fonts have for them.
    void emojiAreDrawnInColour_data()
    {
        // The two loops' values give four rows: the light and the dark appearance, each with the
        // panel and with the picker.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("picker");
        for (const bool dark : { false, true }) {
            const char* appearance = dark ? "dark" : "light";
            QTest::addRow("%s, emoji panel", appearance) << dark << false;
            QTest::addRow("%s, reaction picker", appearance) << dark << true;
        }
    }
    void emojiAreDrawnInColour()
    {
        QFETCH(bool, dark);
        QFETCH(bool, picker);
        // Built before the widgets and kept until the test ends, so the appearance holds while
        // they are created, shown and grabbed.
        const AppLook look(dark);
        QWidget* shown = nullptr;
        QToolButton* face = nullptr;
        if (picker) {
            shown = new ChatMessageMenu({}, true, true, ChatMessageMenu::PanelSide::Above, m_window.get());
            face = shown->findChild<QToolButton*>(QStringLiteral("reactionSticker_0"));
        } else {
            // The panel wants a prefix and a suffix function for its sticker pictures. Empty ones
            // are enough here, as the test looks at an emoji button alone.
            const auto none = [](const QString&) { return QString(); };
            shown = new ChatStickerPanel(none, none, m_window.get());
            shown->resize(478, 220);
            face = shown->findChild<QToolButton*>(QStringLiteral("emoji"));
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(face);
        QCOMPARE(face->text(), QStringLiteral("😀"));
        // Grabs the button as it is painted, style sheet included, since a style rule can change
        // how the glyph comes out.
        const QImage drawn = face->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Saturation and value both run from 0 to 255. White, grey and black have
                // saturation 0 and add nothing, so an outline in text colour stays near zero; a
                // yellow such as (255, 200, 0) has 255 for both and counts.
                coloured += c.hsvSaturation() >= 100 && c.value() >= 100 ? 1 : 0;
            }
        // Forty pixels is a floor that a few tinted edge pixels do not reach. The count is printed
        // on failure to show how far off it was.
        QVERIFY2(coloured >= 40, qPrintable(QString::number(coloured)));
    }

    // Follows one sticker from the panel's button through the service to the peer, then back to
    // the sender's own row. The second half shows that an emoji takes the other way: it lands in
    // the text field and is not sent.
    void aStickerFromThePanelReachesThePeerAndShowsInTheRow()
    {
        ChatPage* page = open(withPeer());
        ChatInputField* field = inputOf(page)->field();
        field->stickerButton()->click();
        QVERIFY(field->stickerPanel()->isVisible());
        // The sets follow the emoji page.
        QCOMPARE(field->stickerPanel()->tabs()->count(), 4);
        // Tab 0 holds the emoji and the three sets come after it, so index 2 is the second set,
        // 4351.
        field->stickerPanel()->tabs()->setCurrentIndex(2);
        QWidget* set = field->stickerPanel()->findChild<QWidget*>(QStringLiteral("stickerSet4351"));
        QVERIFY(set);
        QToolButton* sticker = nullptr;
        // All sticker buttons share one object name; the stickerName property is what tells them
        // apart.
        for (auto* button : set->findChildren<QToolButton*>(QStringLiteral("sticker")))
            if (button->property("stickerName").toString() == QStringLiteral("ys02@2x.png"))
                sticker = button;
        QVERIFY(sticker);
        sticker->click();
        // The message travels through sockets, so the check has to keep the event loop running
        // until it arrives.
        QTRY_COMPARE(m_ear.messages.size(), 1);
        const ChatMessage received = m_ear.messages.first();
        QCOMPARE(received.elemType, ElemType::Face);
        QCOMPARE(received.faceElem->index, 4351);
        QCOMPARE(received.faceElem->data, QStringLiteral("ys02@2x.png"));
        QVERIFY(!field->stickerPanel()->isVisible());
        // Waited for separately, because the peer may hear the message before the sender's history
        // has drawn its row.
        QTRY_VERIFY(page->chatView()->history()->findChild<ChatFaceElemView*>());
        QVERIFY(page->chatView()->history()->findChild<ChatFaceElemView*>()->isResolved());

        // An emoji goes into the text instead.
        field->stickerButton()->click();
        // The panel opened on a sticker set last time, so the emoji page is chosen explicitly.
        field->stickerPanel()->tabs()->setCurrentIndex(0);
        field->stickerPanel()->findChildren<QToolButton*>(QStringLiteral("emoji")).first()->click();
        QCOMPARE(field->text(), ChatStickers::emojis().first());
    }

    void typingGoesOnAfterTheSendButtonIsClicked()
    {
        ChatPage* page = open(withPeer());
        ChatInputField* field = inputOf(page)->field();
        // QApplication::focusWidget() is null unless a window of the application is active, so the
        // test waits for that before it relies on the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), QStringLiteral("first"));
        QTest::mouseClick(field->findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
        QTRY_COMPARE(m_ear.messages.size(), 1);
        // The next words are for the field, not for the button just clicked.
        QVERIFY(QApplication::focusWidget());
        // The keys go to whichever widget has the focus, as a user's would. Had the send button
        // kept it, "second" would not appear in the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("second"));
        QCOMPARE(field->text(), QStringLiteral("second"));
    }

    // Covers the three ways a mention list changes: a choice in the panel, startMention() from an
    // avatar, and text being replaced. The field must keep the visible names and the user IDs in
    // step, since the two are sent separately.
    void aMemberChosenAfterAtIsMentioned()
    {
        ChatPage* page = open(inGroup(QStringLiteral("外景组")));
        ChatInputField* field = inputOf(page)->field();
        // The members come with the group; the signed-in user is not offered.
        QTRY_VERIFY(field->isGroup());
        QTest::qWait(0);
        field->editor()->setFocus();
        // QTest::keyClicks sends Latin-1 characters, so Chinese text is inserted directly. The "@"
        // is typed as a key, like a user's.
        field->editor()->insertPlainText(QStringLiteral("你好 "));
        QTest::keyClicks(field->editor(), QStringLiteral("@"));
        QTRY_VERIFY(field->atMemberPanel()->isVisible());
        // The owner of a public group may mention everyone; then the two others.
        QCOMPARE(field->atMemberPanel()->visibleCount(), 3);
        QCOMPARE(field->atMemberPanel()->list()->item(0)->text(), QStringLiteral("所有人"));
        // What is typed after the "@" filters the list while the editor keeps the focus: "Em"
        // leaves Emma out of the three entries.
        QTest::keyClicks(field->editor(), QStringLiteral("Em"));
        QCOMPARE(field->atMemberPanel()->visibleCount(), 1);
        // Return has two meanings. With the panel open it takes the current entry; once the panel
        // is closed, as further down, it sends the message.
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QVERIFY(!field->atMemberPanel()->isVisible());
        // The chosen name replaces the typed filter: "@Em" becomes "@Emma " with a space behind
        // it, not "@Em@Emma".
        QCOMPARE(field->text(), QStringLiteral("你好 @Emma "));
        QCOMPARE(field->atUserList(), QStringList(Peer));
        // A long press on an avatar mentions too.
        field->startMention(QStringLiteral("李先生"), Third);
        QCOMPARE(field->text(), QStringLiteral("你好 @Emma @李先生 "));
        QCOMPARE(field->atUserList(), QStringList({ Peer, Third }));
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QTRY_COMPARE(m_ear.messages.size(), 1);
        QCOMPARE(m_ear.messages.first().textElem->text, QStringLiteral("你好 @Emma @李先生 "));
        // The receiver gets the IDs in their own list, in the order of mentioning, and need not
        // work them out from the names in the text.
        QCOMPARE(m_ear.messages.first().groupAtUserList, QStringList({ Peer, Third }));
        QVERIFY(field->text().isEmpty());

        // A mention deleted from the text is not sent.
        QTest::keyClicks(field->editor(), QStringLiteral("@"));
        QTRY_VERIFY(field->atMemberPanel()->isVisible());
        // Row 0 is everyone and row 1 is Emma, so row 2 is the third user.
        field->atMemberPanel()->list()->setCurrentRow(2);
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("@李先生 "));
        // The new text no longer contains "@李先生", so the ID chosen a moment ago has to drop out of
        // the list as well.
        field->setText(QStringLiteral("没有提到谁"));
        QVERIFY(field->atUserList().isEmpty());
    }

    // Two users outside the group ask to join while its page is open. One is accepted through the
    // client and one refused in the page's dialog, because the count must fall in both cases
    // although the service announces just the first.
    void theGroupsPanelsFollowTheService()
    {
        addUser(QStringLiteral("fourth"), QStringLiteral("新朋友"));
        addUser(QStringLiteral("fifth"), QStringLiteral("路人"));
        ChatPage* page = open(inGroup(QStringLiteral("外景组")));
        CustomTIMUIKitChat* chat = page->chatView();
        ChatInputField* field = inputOf(page)->field();
        QTRY_VERIFY(field->isGroup());
        auto* banner = chat->findChild<QLabel*>(QStringLiteral("joinRequestBanner"));
        QVERIFY(banner);
        // The banner exists from the start and is merely hidden, so later checks can go on using
        // this pointer.
        QVERIFY(!banner->isVisible());

        // Requests arrive while the group is open.
        std::vector<std::unique_ptr<NetworkChatSdk>> applicants;
        for (const QString& id : { QStringLiteral("fourth"), QStringLiteral("fifth") }) {
            auto applicant = std::make_unique<NetworkChatSdk>(m_service->url(), options());
            QVERIFY(runTask(applicant->initSdk(AppId, nullptr)).ok());
            QVERIFY(runTask(applicant->login(id, m_service->signatureFor(id))).ok());
            QVERIFY(runTask(applicant->joinGroup(GroupID, QStringLiteral("想加入"))).ok());
            applicants.push_back(std::move(applicant));
            // Waiting inside the loop checks the count after each request, 1 and then 2, so a
            // request that was missed cannot be hidden by the next.
            QTRY_COMPARE(chat->pendingJoinRequests(), int(applicants.size()));
        }
        QVERIFY(banner->isVisible());
        QVERIFY(banner->text().contains(QStringLiteral("2 条入群请求")));

        // One accepted: the service announces the new member.
        QVERIFY(
            runTask(ChatClientManager::instance().sdk().acceptGroupApplication(GroupID, QStringLiteral("fourth"), {}))
                .ok());
        // The acceptance went past the page, so its count can fall only by following what the
        // service reports.
        QTRY_COMPARE(chat->pendingJoinRequests(), 1);
        QVERIFY(banner->text().contains(QStringLiteral("1 条入群请求")));
        // The newcomer is offered after "@" without opening the group again.
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), QStringLiteral("@"));
        QTRY_VERIFY(field->atMemberPanel()->isVisible());
        // Four entries: everyone, Emma, the third user and the newcomer. Before the acceptance
        // there were three.
        QCOMPARE(field->atMemberPanel()->visibleCount(), 4);
        field->editor()->insertPlainText(QStringLiteral("新"));
        QCOMPARE(field->atMemberPanel()->visibleCount(), 1);
        field->setText(QString());

        // The other refused in the page's list: the service says nothing, the banner goes.
        QTest::mouseClick(banner, Qt::LeftButton);
        QDialog* requests = page->findChild<QDialog*>(QStringLiteral("joinRequests"));
        QVERIFY(requests);
        auto* list = requests->findChild<QListWidget*>(QStringLiteral("joinRequestList"));
        // One row is left, the applicant called "fifth", so the refuse button found below belongs
        // to that request.
        QTRY_COMPARE(list->count(), 1);
        QPushButton* refuse = nullptr;
        for (QPushButton* button : list->findChildren<QPushButton*>())
            refuse = button->text() == QStringLiteral("拒绝") ? button : refuse;
        QVERIFY(refuse);
        refuse->click();
        QTRY_COMPARE(chat->pendingJoinRequests(), 0);
        QVERIFY(!banner->isVisible());
    }

    // Each row picks a button, what goes wrong with its request, and whether the request counts as
    // answered in the end. A lost answer and a request already handled both end as answered,
    // because the service no longer holds the request; a real refusal by the service leaves it
    // open.
    void aJoinRequestAnswerIsSettledByWhatTheServiceHolds_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("answered");
        QTest::newRow("accepted, its answer lost") << QStringLiteral("同意") << QStringLiteral("lost") << true;
        QTest::newRow("refused, answered already") << QStringLiteral("拒绝") << QStringLiteral("handled") << true;
        QTest::newRow("accepted, the service says no") << QStringLiteral("同意") << QStringLiteral("refused") << false;
    }
    void aJoinRequestAnswerIsSettledByWhatTheServiceHolds()
    {
        QFETCH(QString, button);
        QFETCH(QString, fault);
        QFETCH(bool, answered);
        // Toasts stay until counted.
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        addUser(QStringLiteral("fourth"), QStringLiteral("新朋友"));
        ChatPage* page = open(inGroup(QStringLiteral("外景组")));
        CustomTIMUIKitChat* chat = page->chatView();
        auto applicant = std::make_unique<NetworkChatSdk>(m_service->url(), options());
        QVERIFY(runTask(applicant->initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(applicant->login(QStringLiteral("fourth"), m_service->signatureFor(QStringLiteral("fourth"))))
                    .ok());
        QVERIFY(runTask(applicant->joinGroup(GroupID, QStringLiteral("想加入"))).ok());
        QTRY_COMPARE(chat->pendingJoinRequests(), 1);
        QTest::mouseClick(chat->findChild<QLabel*>(QStringLiteral("joinRequestBanner")), Qt::LeftButton);
        QDialog* requests = page->findChild<QDialog*>(QStringLiteral("joinRequests"));
        QVERIFY(requests);
        auto* list = requests->findChild<QListWidget*>(QStringLiteral("joinRequestList"));
        QTRY_COMPARE(list->count(), 1);
        QPushButton* clicked = nullptr;
        for (QPushButton* candidate : list->findChildren<QPushButton*>())
            clicked = candidate->text() == button ? candidate : clicked;
        QVERIFY(clicked);

        // The service's name for the operation behind the button. It is used to place the fault
        // and, further down, to count how often the request was sent.
        const QString operation = button == QStringLiteral("同意") ? QStringLiteral("acceptGroupApplication")
                                                                   : QStringLiteral("refuseGroupApplication");
        if (fault == QStringLiteral("lost")) {
            m_service->loseAnswers(operation);
        } else if (fault == QStringLiteral("handled")) {
            // Answered from elsewhere meanwhile (or by a try whose answer was lost): "no such request".
            QVERIFY(runTask(ChatClientManager::instance().sdk().acceptGroupApplication(
                                GroupID, QStringLiteral("fourth"), QString()))
                        .ok());
        } else {
            // The service answers this operation with an error code, so the request stays pending
            // on its side and the dialog has to keep the row.
            m_service->failNext(
                operation, 1, ChatCode::NotGroupOwner, QStringLiteral("only the owner handles requests"));
        }
        clicked->click();
        // Disabled within the click itself, before any reply, so a second click cannot send the
        // answer again.
        QVERIFY(!clicked->isEnabled());
        if (answered) {
            // A lost answer shows itself only when the request times out, after 5000 ms by the
            // options above; 15 seconds leaves room for that and for asking the service what it
            // holds.
            QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, 15000);
            QTRY_COMPARE(chat->pendingJoinRequests(), 0);
            QVERIFY(toastsShownIn(requests).isEmpty());
            // The answer must not be sent again to find out how it went. In the "handled" row the
            // early acceptance does not disturb the count, since the operation counted there is
            // the refusal.
            QCOMPARE(m_service->operations().count(operation), 1);
        } else {
            // The failure is told once and everything goes back to how it was: the row stays, the
            // button can be used again, and the count is still 1.
            QTRY_COMPARE(toastsShownIn(requests), QStringList(ChatPage::JoinAnswerFailedText));
            QCOMPARE(list->count(), 1);
            QVERIFY(clicked->isEnabled());
            QCOMPARE(chat->pendingJoinRequests(), 1);
        }
        OverlayTimer::setSchedulerForTest(nullptr);
    }

    void noAtPanelInAOneToOneChat()
    {
        ChatPage* page = open(withPeer());
        ChatInputField* field = inputOf(page)->field();
        QTest::keyClicks(field->editor(), QStringLiteral("@"));
        // Gives a panel opened by a queued event the chance to appear; without this the check
        // could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!field->atMemberPanel()->isVisible());
    }

    // The overlay and the title have their own fallback when the conversation has no name: for a
    // peer they differ, 会话 and 对方, for a group both say 群聊. The height steps with the number of
    // files: 300 for one or three, 500 for four.
    void drops_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("showName");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("title");
        QTest::newRow("three files, peer without name")
            << false << QString() << 3 << 300 << QStringLiteral("发送给会话") << QStringLiteral("发送给对方");
        QTest::newRow("four files, group without name")
            << true << QString() << 4 << 500 << QStringLiteral("发送给群聊") << QStringLiteral("发送给群聊");
        QTest::newRow("one file, named peer") << false << QStringLiteral("Emma") << 1 << 300
                                              << QStringLiteral("发送给Emma") << QStringLiteral("发送给Emma");
    }
    void drops()
    {
        QFETCH(bool, group);
        QFETCH(QString, showName);
        const ChatConversation conversation = group ? inGroup(showName) : withPeer(showName);
        QFETCH(int, files);
        QFETCH(int, height);
        QFETCH(QString, overlay);
        QFETCH(QString, title);
        ChatPage* page = open(conversation);
        CustomTIMUIKitChatInput* input = inputOf(page);
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << file(QStringLiteral("样片%1.bin").arg(i), QByteArray(100 + i, char('a' + i)));

        // The host's drop plug-in reports what happens over the window.
        Q_EMIT m_host->window().dragEntered(QPoint(10, 10));
        QTRY_VERIFY(input->dropOverlay()->isVisible());
        QCOMPARE(input->dropOverlay()->text(), overlay);
        Q_EMIT m_host->window().dragExited();
        QTRY_VERIFY(!input->dropOverlay()->isVisible());
        Q_EMIT m_host->window().dragEntered(QPoint(10, 10));
        QTRY_VERIFY(input->dropOverlay()->isVisible());
        // No dragExited follows a drop here, so the input must hide the overlay on the drop
        // itself.
        Q_EMIT m_host->window().filesDropped(paths, QPoint(10, 10));
        QTRY_VERIFY(page->findChild<ChatSendFileConfirmation*>());
        QVERIFY(!input->dropOverlay()->isVisible());
        auto* confirmation = page->findChild<ChatSendFileConfirmation*>();
        QCOMPARE(confirmation->size(), QSize(600, height));
        QCOMPARE(confirmation->findChild<QLabel*>(QStringLiteral("confirmationTitle"))->text(), title);
        QCOMPARE(confirmation->list()->count(), files);
        QCOMPARE(confirmation->list()->item(0)->text(), QStringLiteral("样片0.bin"));
        // A click opens the file with the desktop's opener.
        confirmation->list()->itemClicked(confirmation->list()->item(0));
        // Compares the whole list of calls, so one click must lead to exactly one openPath.
        QTRY_COMPARE(m_opener.methodsCalled(), QStringList(QStringLiteral("openPath")));
        QCOMPARE(m_opener.calls.first().arguments.value(0).toString(), paths.first());
        // Cancelling sends nothing.
        confirmation->findChild<QPushButton*>(QStringLiteral("cancelSend"))->click();
        QTRY_VERIFY(!page->findChild<ChatSendFileConfirmation*>());
        // Nothing can be waited for when nothing should come, so the event loop runs for a fixed
        // 50 ms in which a wrongly sent file could show up.
        QTest::qWait(50);
        QVERIFY(m_ear.messages.isEmpty());
    }

    // Confirms a drop of three files and follows them to the peer, checking order, names and
    // sizes, and then the bytes of the last one by downloading it.
    void droppedFilesReachThePeerInOrder()
    {
        ChatPage* page = open(withPeer());
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < 3; ++i) {
            // The files differ in both length and letter: 2000 of 'k', 2001 of 'l' and 2002 of
            // 'm'. A swap or a mixed-up upload therefore shows in the size or in the content.
            contents << QByteArray(2000 + i, char('k' + i));
            paths << file(QStringLiteral("文件%1.txt").arg(i), contents.last());
        }
        Q_EMIT m_host->window().filesDropped(paths, QPoint(10, 10));
        QTRY_VERIFY(page->findChild<ChatSendFileConfirmation*>());
        page->findChild<ChatSendFileConfirmation*>()->findChild<QPushButton*>(QStringLiteral("confirmSend"))->click();
        // The popup closes at once; the files go one after the other.
        QTRY_VERIFY(!page->findChild<ChatSendFileConfirmation*>());
        QTRY_COMPARE_WITH_TIMEOUT(m_ear.messages.size(), 3, 15000);
        // The queue is keyed by conversation ID. It must be empty once the last message is out, or
        // the files would still count as waiting.
        QVERIFY(ChatWaitingFiles::instance().waiting(QStringLiteral("c2c_") + Peer).isEmpty());
        for (int i = 0; i < 3; ++i) {
            const ChatMessage& received = m_ear.messages.at(i);
            QCOMPARE(received.elemType, ElemType::File);
            QCOMPARE(received.fileElem->fileName, QStringLiteral("文件%1.txt").arg(i));
            QCOMPARE(received.fileElem->fileSize, contents.at(i).size());
        }
        // What the peer fetches is what was dropped.
        const auto saved = runTask(ChatFileDownloader::download(QUrl(m_ear.messages.last().fileElem->url),
            m_ear.messages.last().fileElem->fileName, options().caCertificates));
        QVERIFY(saved);
        QFile in(*saved);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), contents.last());
        QDir(QFileInfo(*saved).path()).removeRecursively();
        // And the sender sees them in the history.
        int fileRows = 0;
        for (auto* row : page->chatView()->history()->rows())
            fileRows += row->message().elemType == ElemType::File ? 1 : 0;
        QTRY_COMPARE(fileRows, 3);
    }

    void aDropWithAFolderSendsNothing()
    {
        ChatPage* page = open(inGroup());
        QDir(m_dir.path()).mkpath(QStringLiteral("相册"));
        // One ordinary file goes along with the folder, to show that a folder makes the whole drop
        // fail and is not just skipped.
        const QStringList paths({ file(QStringLiteral("a.txt"), "a"), m_dir.filePath(QStringLiteral("相册")) });
        const AppLook look(true);
        Q_EMIT m_host->window().filesDropped(paths, QPoint(10, 10));
        // The app's dialog: over the whole window, the conversation list too, veiled.
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("folderRefusal")));
        auto* refusal = m_window->findChild<QWidget*>(QStringLiteral("folderRefusal"));
        QCOMPARE(
            refusal->findChild<QLabel*>(QStringLiteral("refusalText"))->text(), QStringLiteral("无法发送，包含文件夹"));
        // The dialog sits inside the barrier, so its parent is what covers the window.
        auto* barrier = qobject_cast<ModalBarrier*>(refusal->parentWidget());
        QVERIFY(barrier);
        QTRY_VERIFY(barrier->isVisible());
        // Compared with the window and not the page, because the barrier has to block what lies
        // beside the chat as well.
        QCOMPARE(barrier->geometry(), m_window->rect());
        QVERIFY(!page->findChild<ChatSendFileConfirmation*>());
        QTest::qWait(50);
        QVERIFY(m_ear.messages.isEmpty());
        // The good file must not be left in the queue either, where it would look like a send
        // still to come.
        QVERIFY(ChatWaitingFiles::instance().waiting(QStringLiteral("group_") + GroupID).isEmpty());
        QTest::mouseClick(refusal->findChild<QPushButton*>(QStringLiteral("refusalOk")), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("folderRefusal")));
        QVERIFY(!m_window->findChild<ModalBarrier*>());
    }

    // Works on the queue alone, with no page open. The paths are mere entries and need not exist
    // on disk.
    void waitingFilesStopWhenTheHistoryIsCleared()
    {
        const QString key = QStringLiteral("c2c_") + Peer;
        ChatWaitingFiles::instance().add(key, QStringList({ QStringLiteral("/x/a"), QStringLiteral("/x/b") }));
        // take() hands an entry out once: true the first time, false for the same path again, so a
        // file cannot be sent twice. "/x/b" stays in the queue, which gives the clearing below
        // something to remove.
        QVERIFY(ChatWaitingFiles::instance().take(key, QStringLiteral("/x/a")));
        QVERIFY(!ChatWaitingFiles::instance().take(key, QStringLiteral("/x/a")));
        ChatConversationModel::instance().announceHistoryCleared(key);
        QVERIFY(ChatWaitingFiles::instance().waiting(key).isEmpty());
    }

    // Runs the panel three times with a scripted dialog: a picture, a document, and a dialog that
    // is cancelled.
    void theMorePanelSendsPicturesAndFilesFromTheDialog()
    {
        ChatPage* page = open(withPeer());
        ChatInputField* field = inputOf(page)->field();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString picturePath = m_dir.filePath(QStringLiteral("照片.png"));
        QVERIFY(picture.save(picturePath));
        const QString document = file(QStringLiteral("合同.pdf"), "%PDF-1.4 test");
        // The path is captured by value, because the reply is produced later, when the button's
        // request reaches the plug-in.
        m_dialog.on(QStringLiteral("pickFiles"), [picturePath](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList(picturePath));
        });
        field->moreButton()->click();
        QVERIFY(field->morePanel()->isVisible());
        field->morePanel()->findChild<QToolButton*>(QStringLiteral("morePicture"))->click();
        QTRY_COMPARE(m_ear.messages.size(), 1);
        QCOMPARE(m_ear.messages.first().elemType, ElemType::Image);
        // The second argument of pickFiles carries the file filters; for pictures the first of
        // them has to include "*.png".
        QCOMPARE(
            m_dialog.calls.first().arguments.value(1).toStringList().first().contains(QStringLiteral("*.png")), true);
        QVERIFY(!field->morePanel()->isVisible());

        // Takes the place of the earlier reply under the same method name, so the next request
        // gets the document.
        m_dialog.on(QStringLiteral("pickFiles"), [document](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList(document));
        });
        field->moreButton()->click();
        field->morePanel()->findChild<QToolButton*>(QStringLiteral("moreFile"))->click();
        QTRY_COMPARE(m_ear.messages.size(), 2);
        QCOMPARE(m_ear.messages.last().fileElem->fileName, QStringLiteral("合同.pdf"));
        // A cancelled dialog sends nothing.
        m_dialog.on(QStringLiteral("pickFiles"),
            [](const QVariantList&) { return kolvane::channels::ChannelReply::success(QStringList()); });
        // Picks the entry without a click on its button. The scripted empty list stands for a
        // cancelled dialog, so the message count must stay at 2.
        field->morePanel()->pick(ChatMorePanel::Video);
        QTest::qWait(50);
        QCOMPARE(m_ear.messages.size(), 2);
    }

    // A panel left open would keep the next conversation's history small.
    void thePanelsCloseWhenAnotherConversationOpens_data()
    {
        QTest::addColumn<bool>("stickers");
        QTest::newRow("emoji and stickers") << true;
        QTest::newRow("more") << false;
    }
    void thePanelsCloseWhenAnotherConversationOpens()
    {
        QFETCH(bool, stickers);
        const AppLook look(true);
        ChatPage* page = open(withPeer(QStringLiteral("Emma")));
        ChatInputField* field = inputOf(page)->field();
        CustomTIMUIKitHistoryMessageList* history = page->chatView()->history();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The height is measured once loading has finished, so that a later change can be put down
        // to the panel.
        QTRY_VERIFY(!history->isLoading());
        const int fullHeight = history->height();
        QToolButton* button = stickers ? field->stickerButton() : field->moreButton();
        // The two panels have different types, and the conditional needs a common one, hence the
        // cast to QWidget.
        QWidget* panel = stickers ? static_cast<QWidget*>(field->stickerPanel()) : field->morePanel();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(panel->isVisible());
        QTRY_VERIFY(history->height() < fullHeight);
        // The same page is reused for another conversation, so the field and its panels live on
        // and have to be closed explicitly.
        page->setConversation(inGroup(QStringLiteral("外景组")));
        QVERIFY(!panel->isVisible());
        // The button's checked state must follow the panel. If it stayed checked, the single click
        // below would not open the panel again.
        QVERIFY(!button->isChecked());
        // The layout gives the space back after the panel is hidden, so the height is waited for,
        // while the panel's own state is checked at once.
        QTRY_COMPARE(history->height(), fullHeight);
        // The panel opens again, in the new conversation.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(panel->isVisible());
    }

    // Pointer moves over the messages close the panels after a short delay, so that a burst ends
    // in one closing; a press closes them straight away. The test tells the two apart by counting
    // the panelsHidden signal.
    void oneHidingOfThePanelsPerPointerBurst()
    {
        ChatPage* page = open(withPeer());
        CustomTIMUIKitChatInput* input = inputOf(page);
        ChatInputField* field = input->field();
        QSignalSpy hidden(field, &ChatInputField::panelsHidden);
        field->stickerButton()->click();
        QVERIFY(field->stickerPanel()->isVisible());
        // Mouse events of a scroll area go to its viewport, so the moves are sent there.
        QWidget* area = page->chatView()->history()->viewport();
        for (int i = 0; i < 6; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(20 + i, 40), area->mapToGlobal(QPointF(20 + i, 40)),
                Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers at once and no event loop runs between the six moves, so no timer
            // can fire in the loop. That makes the zero count below dependable.
            QCoreApplication::sendEvent(area, &move);
        }
        // Nothing until the window of the first move ends, then once.
        QCOMPARE(hidden.size(), 0);
        QVERIFY(field->stickerPanel()->isVisible());
        QTRY_COMPARE(hidden.size(), 1);
        QVERIFY(!field->stickerPanel()->isVisible());
        // Runs on for another 100 ms to show that the remaining five moves of the burst bring no
        // closing of their own.
        QTest::qWait(100);
        QCOMPARE(hidden.size(), 1);
        // A tap on the messages closes them at once.
        field->moreButton()->click();
        QVERIFY(field->morePanel()->isVisible());
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QVERIFY(!field->morePanel()->isVisible());
        // One from the burst and at least one from the tap. The exact number is left open, as
        // other steps may signal too.
        QVERIFY(hidden.size() >= 2);
        // Moves over the input itself close nothing.
        const int before = hidden.size();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        // Sent to the editor's viewport, inside the input. The count taken just before must not
        // change, or the panels would close while the user moves towards them.
        QCoreApplication::sendEvent(field->editor()->viewport(), &move);
        QTest::qWait(100);
        QCOMPARE(hidden.size(), before);
    }
};

KOLVANE_TEST_CLASS(TestChatInput)
#include "test_chat_input.moc"
