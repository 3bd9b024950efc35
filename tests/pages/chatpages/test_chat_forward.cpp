/*
 * Runs forwarding over the network client against a started chat service and its file server, so
 * pictures and files are uploaded, forwarded and downloaded for real. init() starts the service,
 * makes its certificates trusted and signs in Me through ChatClientManager, besides two clients
 * the fixture owns. Tests mostly open a page, wait for its rows, forward through the popup and
 * then read Other's history or the open view. Where the absence of a service request is checked,
 * the record is cleared first, after the chat has loaded.
 */
#include "ChatFixture.h"
#include "ChatRows.h"
#include "ChatServiceDouble.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "chat/elements/CustomAvatar.h"
#include "chat/elements/CustomFileElem.h"
#include "chat/elements/CustomImageElem.h"
#include "chat/elements/CustomMergerElem.h"
#include "chat/elements/CustomTIMUIKitTextElem.h"
#include "chat/screens/CustomMessageToolTip.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitConversationItem.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "demo/ChatActionsDemo.h"
#include "demo/ChatMediaDemo.h"
#include "demo/ChatMessagesDemo.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatForwardScreen.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatMultiSelectPanel.h"
#include "platform/chat/kit/ChatPopover.h"
#include "platform/chat/kit/ChatWidePopup.h"
#include "platform/chat/net/ChatFileDownloader.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "router/Router.h"
#include "services/core/TlsTrust.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;
using namespace chatfixture;
using namespace chatrows;

// Forwarding pictures and files from the chat view, one by one and merged, and opening
// a merged forward, all over the network client against the chat double: the files go
// up to and come down from its loopback file server.
class TestChatForward : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    std::unique_ptr<NetworkChatSdk> m_peer;
    std::unique_ptr<NetworkChatSdk> m_other;
    std::unique_ptr<QWidget> m_window;
    // Shared by the whole class and removed with it. The tests write the same two file names
    // again, which simply overwrites them.
    QTemporaryDir m_dir;
    QByteArray m_pdf;

    // Chat service and file server each present a certificate of their own, so both go into the
    // list; with one left out, either the chat connection or the file transfers would not be
    // accepted. Needs m_service to exist.
    NetworkChatOptions trusting() const
    {
        NetworkChatOptions options;
        options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem)
            + QSslCertificate::fromData(m_service->fileServer()->certificatePem(), QSsl::Pem);
        return options;
    }

    // Null on any failure. Connects to m_service's address, so the service has to be started
    // first.
    std::unique_ptr<NetworkChatSdk> signIn(const QString& user)
    {
        auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), trusting());
        if (!runTask(sdk->initSdk(AppId, nullptr)).ok()
            || !runTask(sdk->login(user, m_service->signatureFor(user))).ok())
            return nullptr;
        return sdk;
    }

    // Takes the result of a create call, so a failed creation and a failed send both end as an
    // empty id and one check covers them. The id in created comes from the client that made it, so
    // from must be that client.
    QString send(ChatSdk& from, const ChatResult<ChatCreatedMessage>& created, const QString& to)
    {
        if (!created.ok())
            return {};
        ChatSendOptions options;
        options.id = created.data.id;
        options.receiver = to;
        const auto sent = runTask(from.sendMessage(options));
        return sent.ok() ? sent.data.msgID : QString();
    }

    // The peer's picture and file to me.
    QStringList peerSendsPictureAndFile()
    {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        const QString picture = m_dir.filePath(QStringLiteral("样片.png"));
        image.save(picture, "PNG");
        // The name on disk and the name shown differ, so finding 报价单.pdf later proves that the
        // given name travels and not the path's.
        const QString file = m_dir.filePath(QStringLiteral("quote.pdf"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(m_pdf);
        out.close();
        // A braced list is evaluated left to right, so the picture is sent first and ids[0] is the
        // picture, ids[1] the file. The tests rely on both positions.
        return { send(*m_peer, runTask(m_peer->createImageMessage(picture)), Me),
            send(*m_peer, runTask(m_peer->createFileMessage(file, QStringLiteral("报价单.pdf"))), Me) };
    }

    ChatPage* openChat(const ChatConversation& conversation)
    {
        // Lets queued events run before the page is built, so what earlier steps left waiting does
        // not arrive in the middle of it.
        QCoreApplication::processEvents();
        auto* page = new ChatPage(conversation, m_window.get());
        page->resize(1000, 600);
        page->show();
        return page;
    }

    QList<ChatMessage> otherReceivedFromMe()
    {
        ChatHistoryQuery query;
        query.userID = Me;
        query.count = 20;
        query.direction = HistoryDirection::Older;
        QList<ChatMessage> got;
        for (const ChatMessage& m : runTask(m_other->getHistoryMessageList(query)).data) {
            if (m.sender == Me)
                got.prepend(m); // oldest first
        }
        return got;
    }

    // Downloads with the certificates given explicitly and returns the bytes, or an empty array if
    // the download or the opening fails. It then removes the whole directory of the saved file,
    // which is only right while download() puts each file in a directory of its own.
    QByteArray fetched(const QString& url)
    {
        const auto saved
            = runTask(ChatFileDownloader::download(QUrl(url), QStringLiteral("got"), trusting().caCertificates));
        if (!saved)
            return {};
        QFile in(*saved);
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        QDir(QFileInfo(*saved).path()).removeRecursively();
        return bytes;
    }

    QStringList toasts() const { return toastsShownIn(m_window.get()); }

private Q_SLOTS:
    // Built once: 15 bytes of header text and 20000 of filling, 20015 in all, against which
    // downloads are compared byte for byte.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = QByteArray("%PDF-1.4 quote ") + QByteArray(20000, 'q');
    }

    // The order matters: the service is started before its address is used, trust is in place
    // before rows fetch files, and the users exist before they log in. The conversation model is a
    // singleton and is reset first so that nothing from an earlier test shows.
    void init()
    {
        ChatConversationModel::resetForTest();
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        // The rows fetch pictures and files over the process's own trust.
        QVERIFY2(TlsTrust::install(m_service->fileServer()->caFile(), &error), qPrintable(error));
        for (const auto& [id, nick] : { std::pair { Me, QStringLiteral("我") },
                 std::pair { Peer, QStringLiteral("对方") }, std::pair { Other, QStringLiteral("另一位") } }) {
            ChatUserInfo user;
            user.userID = id;
            user.nickName = nick;
            m_service->engine().addUser(user);
        }
        // The pages take their client from this manager, so mine has to be installed there before
        // one opens; m_peer and m_other stay outside it.
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), trusting()));
        ChatSdk& me = ChatClientManager::instance().sdk();
        QVERIFY(runTask(me.initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(me.login(Me, m_service->signatureFor(Me))).ok());
        m_peer = signIn(Peer);
        m_other = signIn(Other);
        QVERIFY(m_peer && m_other);
        // Other has talked to me, so the forward screen offers that conversation.
        QVERIFY(!send(*m_other, runTask(m_other->createTextMessage(QStringLiteral("在吗"))), Me).isEmpty());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        router().resetForTest();
    }

    // The verdict is taken while the window exists and checked last, so a failure cannot cut the
    // tidying short. The client goes before the conversation model, which one test registers with
    // it as a listener.
    void cleanup()
    {
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        router().resetForTest();
        m_window.reset();
        m_peer.reset();
        m_other.reset();
        ChatClientManager::resetForTest();
        m_service.reset();
        ChatConversationModel::resetForTest();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void theTargetsLookLikeTheConversationList()
    {
        ChatPage* page = openChat(withUser(Other, QStringLiteral("另一位")));
        CustomTIMUIKitChat* chat = page->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        // A message made up locally and never sent: the popup is closed at the end without
        // submitting, so any id will do to open it with.
        ChatMessage words = text(QStringLiteral("转给你"));
        words.msgID = QStringLiteral("local-1");
        chat->openForward({ words }, ChatForwarder::Mode::OneByOne);
        ChatWidePopup* popup = chat->forwardPopup();
        QVERIFY(popup);
        auto* screen = popup->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        const ChatConversation other = screen->conversations().first();
        QCOMPARE(other.conversationID, QStringLiteral("c2c_") + Other);
        auto* row = screen->findChild<QWidget*>(QStringLiteral("forwardTarget_c2c_") + Other);
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        // The conversation list's face, name and row height; no raw id.
        const CustomTIMUIKitConversationItem listRow(other, false, {});
        QCOMPARE(row->height(), listRow.height());
        QVERIFY(row->findChild<CustomAvatar*>());
        QCOMPARE(
            row->findChild<CustomAvatar*>()->size(), QSize(ChatForwardScreen::FaceSide, ChatForwardScreen::FaceSide));
        auto* name = row->findChild<QLabel*>(QStringLiteral("forwardName"));
        QCOMPARE(name->text(), QStringLiteral("另一位"));
        // A click on the name picks the conversation; another lets it go.
        QVERIFY(!popup->submitButton()->isEnabled());
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(screen->targets().size(), 1);
        QVERIFY(popup->submitButton()->isEnabled());
        // Picked by the name and released by the box, which shows that both clicks act on the same
        // choice.
        QTest::mouseClick(row->findChild<QCheckBox*>(QStringLiteral("forwardCheck")), Qt::LeftButton);
        QVERIFY(screen->targets().isEmpty());
        QVERIFY(!popup->submitButton()->isEnabled());
        popup->close();
    }

    void picturesAndFilesAreForwardedAndOpen_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::newRow("one by one") << false;
        QTest::newRow("merged") << true;
    }

    void picturesAndFilesAreForwardedAndOpen()
    {
        QFETCH(bool, merged);
        const QStringList ids = peerSendsPictureAndFile();
        QVERIFY(!ids.contains(QString()));
        ChatPage* page = openChat(withUser(Peer, QStringLiteral("对方")));
        CustomTIMUIKitChat* chat = loaded(page, ids);
        QVERIFY(chat);
        // A copy kept from before the forward, so its url can be compared with what Other
        // receives.
        const ChatMessage picture = rowOf(chat, ids[0])->message();
        const ChatMessage file = rowOf(chat, ids[1])->message();
        rowOf(chat, ids[0])->toolTip()->open(QPoint(100, 100), false, false);
        openPopover(m_window.get())->findChild<ChatMessageMenu*>()->trigger(QStringLiteral("multiSelect"));
        QTest::mouseClick(rowOf(chat, ids[1])->content(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(chat->selection()->selected().size(), 2);
        chat->multiSelectPanel()
            ->findChild<QPushButton*>(merged ? QStringLiteral("forwardMerged") : QStringLiteral("forwardOneByOne"))
            ->click();
        ChatWidePopup* popup = chat->forwardPopup();
        QVERIFY(popup);
        auto* screen = popup->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        screen->setChecked(QStringLiteral("c2c_") + Other, true);
        // Forgets the uploads made when the peer sent the two messages; a requestUpload found
        // after this would come from the forward.
        m_service->clearRequests();
        popup->submitButton()->click();

        if (!merged) {
            QTRY_COMPARE(otherReceivedFromMe().size(), 2);
            const QList<ChatMessage> got = otherReceivedFromMe();
            QCOMPARE(got[0].elemType, ElemType::Image);
            // The same url means that the forwarded message points at the picture already on the
            // file server.
            QCOMPARE(got[0].imageElem->imageList.first().url, picture.imageElem->imageList.first().url);
            QCOMPARE(got[1].elemType, ElemType::File);
            QCOMPARE(got[1].fileElem->fileName, QStringLiteral("报价单.pdf"));
            QCOMPARE(fetched(got[1].fileElem->url), m_pdf);
            // Forwarded, not uploaded again.
            QVERIFY(!m_service->operations().contains(QStringLiteral("requestUpload")));
            QVERIFY(toasts().isEmpty());
            return;
        }
        QTRY_COMPARE(otherReceivedFromMe().size(), 1);
        const ChatMessage bundle = otherReceivedFromMe().first();
        QCOMPARE(bundle.elemType, ElemType::Merger);
        QCOMPARE(bundle.mergerElem->abstractList,
            QStringList({ QStringLiteral("对方：[图片]"), QStringLiteral("对方：[文件] 报价单.pdf") }));

        // In my chat with Other the merged forward is a card; a click lists what it carries.
        ChatPage* withOther = openChat(withUser(Other, QStringLiteral("另一位")));
        CustomTIMUIKitChat* otherChat = loaded(withOther, { bundle.msgID });
        QVERIFY(otherChat);
        auto* card = rowOf(otherChat, bundle.msgID)->findChild<CustomMergerElem*>();
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("mergerTitle"))->text(), QStringLiteral("我和对方的聊天记录"));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("mergerFooter"))->text(), QStringLiteral("聊天记录"));
        QSignalSpy opened(card, &CustomMergerElem::opened);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(opened.size(), 1);
        auto* list = m_window->findChild<CustomMergerMessageList*>();
        QVERIFY(list && list->isVisible());
        QTRY_COMPARE(list->messages().size(), 2);
        QVERIFY(m_service->operations().contains(QStringLiteral("downloadMergerMessage")));
        auto* image = list->findChild<CustomImageElem*>();
        QVERIFY(image);
        QTRY_VERIFY(!image->thumbnail().isNull());
        QCOMPARE(image->thumbnail().size(), QSize(80, 60));
        auto* fileView = list->findChild<CustomFileElem*>();
        QVERIFY(fileView);
        QSignalSpy downloaded(fileView, &CustomFileElem::downloaded);
        fileView->actionButton()->click();
        QTRY_COMPARE(downloaded.size(), 1);
        // The signal's first argument is the path of the saved file. Its directory is removed
        // afterwards, as in fetched().
        QFile saved(downloaded.first().first().toString());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), m_pdf);
        QDir(QFileInfo(saved.fileName()).path()).removeRecursively();
        list->close();
    }

    void aLongTextInAMergedForwardWrapsWhole()
    {
        ChatMessage words = text(QStringLiteral("周六早上七点在公园南门集合，带上反光板和两块备用电池，").repeated(4));
        words.sender = Peer;
        std::unique_ptr<QWidget> entry(CustomMergerMessageList::entry(words));
        entry->setFixedWidth(300);
        entry->show();
        // The layout is worked out when events run, so sizes are read only after this.
        QCoreApplication::processEvents();
        auto* label = entry->findChild<QLabel*>(QStringLiteral("mergerContent"));
        QVERIFY(label);
        QCOMPARE(label->width(), 300);
        // More than two lines of font height shows that the text wraps at 300 at all; the next
        // check shows that the label is given the full height it needs and cuts nothing off.
        QVERIFY(label->heightForWidth(300) > label->fontMetrics().height() * 2);
        QVERIFY(label->height() >= label->heightForWidth(300));
    }

    void aRefusedForwardShowsTheSystemsOwnWords()
    {
        const QStringList ids = peerSendsPictureAndFile();
        ChatPage* page = openChat(withUser(Peer, QStringLiteral("对方")));
        CustomTIMUIKitChat* chat = loaded(page, ids);
        QVERIFY(chat);
        // Refuses one sendMessage with an English text. The toast list must then hold just the
        // view's own SendFailedText, and Other must have received nothing.
        m_service->failNext(QStringLiteral("sendMessage"), 1, ChatCode::InvalidParameter,
            QStringLiteral("this chat service does not take files"));
        chat->openForward({ rowOf(chat, ids[0])->message() }, ChatForwarder::Mode::OneByOne);
        auto* screen = chat->forwardPopup()->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        screen->setChecked(QStringLiteral("c2c_") + Other, true);
        chat->forwardPopup()->submit();
        QTRY_COMPARE(toasts(), QStringList(CustomTIMUIKitChat::SendFailedText));
        QVERIFY(otherReceivedFromMe().isEmpty());
    }

    void aForwardIntoTheOpenConversationShowsThereAtOnce()
    {
        const QString id = send(*m_peer, runTask(m_peer->createTextMessage(QStringLiteral("看看这个"))), Me);
        // Registered before the page opens, so that the model follows the conversation and can be
        // asked for its last message at the end.
        ChatClientManager::instance().sdk().addConversationListener(&ChatConversationModel::instance());
        ChatPage* page = openChat(withUser(Peer, QStringLiteral("对方")));
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        chat->openForward({ rowOf(chat, id)->message() }, ChatForwarder::Mode::OneByOne);
        auto* screen = chat->forwardPopup()->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        // The target is the conversation on screen, so the forward has to appear in the open list
        // as well as go out.
        screen->setChecked(QStringLiteral("c2c_") + Peer, true);
        // Clears the request that loaded the history. Without this the check for
        // getHistoryMessageList below would find that one.
        m_service->clearRequests();
        chat->forwardPopup()->submit();
        // Shown while it goes out, and sent, without the history being read again.
        QTRY_COMPARE(chat->history()->messages().size(), 2);
        // The view keeps the newest message first, so the forward is first() and the peer's text
        // comes second.
        const ChatMessage forwarded = chat->history()->messages().first();
        QVERIFY(forwarded.isSelf.value_or(false));
        QCOMPARE(forwarded.textElem->text, QStringLiteral("看看这个"));
        // The count is still 2 after the status has changed, so the sent message has taken the
        // place of the pending one rather than joined it.
        QTRY_COMPARE(chat->history()->messages().first().status, MessageStatus::Sent);
        QVERIFY(!chat->history()->messages().first().msgID.isEmpty());
        QCOMPARE(chat->history()->messages().size(), 2);
        QCOMPARE(m_service->operations().count(QStringLiteral("sendMessage")), 1);
        QVERIFY(!m_service->operations().contains(QStringLiteral("getHistoryMessageList")));
        // The conversation's row ends with it, sent.
        QTRY_COMPARE(ChatConversationModel::instance().conversation(QStringLiteral("c2c_") + Peer)->lastMessage->status,
            MessageStatus::Sent);
        QCOMPARE(ChatConversationModel::instance().conversation(QStringLiteral("c2c_") + Peer)->lastMessage->msgID,
            chat->history()->messages().first().msgID);
    }

    // What `scripts/run.sh` shows: a reply whose quote jumps to the answer, a group notice
    // and a merged forward that opens, in the demo account's conversations.
    void theDemoShowsAReplyAGroupNoticeAndAMergedForward()
    {
        PlatformDouble platform(QStringLiteral("demo-salt"));
        QString error;
        QVERIFY2(platform.start(0, &error), qPrintable(error));
        QHash<QString, QString> settings;
        // The three installs take the same account number, and me below is txim followed by it;
        // they have to agree.
        ChatMessagesDemo::install(*m_service, platform, settings, 10001);
        ChatMediaDemo::install(*m_service, platform, 10001);
        ChatActionsDemo::install(*m_service, 10001);
        const QString me = QStringLiteral("txim10001");
        // Replaces the client init() installed, which is signed in as Me, because the demo's
        // conversations belong to another account.
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), trusting()));
        QVERIFY(runTask(ChatClientManager::instance().sdk().initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(ChatClientManager::instance().sdk().login(me, m_service->signatureFor(me))).ok());

        ChatConversation group;
        group.conversationID = QStringLiteral("group_") + ChatMessagesDemo::CallsGroup;
        group.type = ConversationType::Group;
        group.groupID = ChatMessagesDemo::CallsGroup;
        ChatPage* groupPage = openChat(group);
        QLabel* notice = nullptr;
        // The search is repeated until the row exists; the assignment inside the macro keeps the
        // last result for use after it.
        QTRY_VERIFY((notice = groupPage->findChild<QLabel*>(QStringLiteral("groupTips"))));
        QCOMPARE(notice->text(), QStringLiteral("陈摄影 邀请 周小满 加入群聊"));
        CustomMergerElem* card = nullptr;
        QTRY_VERIFY((card = groupPage->findChild<CustomMergerElem*>()));
        CustomMergerMessageList* list = card->open();
        QTRY_COMPARE(list->messages().size(), 2);
        QCOMPARE(list->messages().at(0).textElem->text, QStringLiteral("样片已经修好了，今晚发你确认一下？"));
        QCOMPARE(list->messages().at(1).sender, me);
        list->close();
        delete groupPage;

        ChatPage* page = openChat(withUser(ChatMessagesDemo::CardsPeer, QStringLiteral("周小满")));
        CustomTIMUIKitHistoryMessageList* history = page->chatView()->history();
        QLabel* quote = nullptr;
        QTRY_VERIFY((quote = page->findChild<QLabel*>(QStringLiteral("replyQuote"))));
        QVERIFY(quote->text().contains(QStringLiteral("沙盒摄影师：好的，辛苦啦！")));
        // Stands in for a click on the quote; the effect checked below is the highlight on the row
        // of the quoted message.
        emit quote->linkActivated(QStringLiteral("#"));
        CustomTIMUIKitTextElem* answer = nullptr;
        // Finds the quoted message by its text. Testing textElem first passes over rows without
        // text, where reading it would dereference an empty value.
        for (auto* row : history->rows()) {
            if (row->message().textElem && row->message().textElem->text == QStringLiteral("好的，辛苦啦！"))
                answer = row->findChild<CustomTIMUIKitTextElem*>();
        }
        QVERIFY(answer);
        QTRY_VERIFY(answer->isHighlighted());
    }

    void aMergedForwardTheServiceRefusesToOpenSaysSo()
    {
        // A merged forward whose list cannot be had: the list says so in its own words.
        ChatMessage bundle;
        bundle.msgID = QStringLiteral("msg-nowhere");
        bundle.elemType = ElemType::Merger;
        bundle.mergerElem = ChatMergerElem { false, QStringLiteral("聊天记录"), {}, { QStringLiteral("msg-1") } };
        // Lives on the stack with m_window as parent: it is destroyed at the end of the test and
        // leaves the window's children by itself, so it is not deleted twice.
        CustomMergerElem card(bundle, false, m_window.get());
        CustomMergerMessageList* list = card.open();
        // The spy is attached after open() has begun loading, which works only while loaded is
        // emitted later from the event loop and not inside open().
        QSignalSpy loaded(list, &CustomMergerMessageList::loaded);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(list->stateLabel()->text(), CustomMergerMessageList::FailedText);
        QVERIFY(list->messages().isEmpty());
        list->close();
    }
};

KOLVANE_TEST_CLASS(TestChatForward)
#include "test_chat_forward.moc"
