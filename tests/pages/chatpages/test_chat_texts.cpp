#include "AppLook.h"
#include "NoIconTheme.h"
#include "chat/screens/CustomISuspensionBeanImpl.h"
#include "chat/screens/CustomTIMUIKitConversationItem.h"
#include "main/MyApp.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageSummary.h"
#include "platform/chat/kit/ChatPinyin.h"
#include "platform/chat/kit/ChatPopupMenu.h"
#include "platform/chat/kit/ChatTimeText.h"
#include "platform/chat/kit/ChatUnreadBadge.h"
#include "services/core/Clock.h"

#include "SuiteMain.h"

#include <QLabel>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QTest>
#include <QTimeZone>

using namespace kolvane::chat;

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(kolvane::chat::ChatMessage)

namespace {
ChatFriendInfo friendOf(const QString& id, const QString& remark = {}, const QString& nick = {})
{
    ChatFriendInfo info;
    info.userID = id;
    info.friendRemark = remark;
    info.userProfile.nickName = nick;
    return info;
}

ChatMessage messageOf(int elemType)
{
    ChatMessage m;
    m.elemType = elemType;
    m.status = MessageStatus::Sent;
    return m;
}

const QTimeZone Shanghai("Asia/Shanghai");
} // namespace

// Letters of the A–Z lists, conversation row texts and the menu's placement.
class TestChatTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::setForTest({}); }

    void initialTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::newRow("han") << QStringLiteral("张三") << "Z";
        QTest::newRow("han vowel reading") << QStringLiteral("欧阳") << "O";
        QTest::newRow("han a") << QStringLiteral("安琪") << "A";
        QTest::newRow("latin lower") << QStringLiteral("emma") << "E";
        QTest::newRow("latin upper") << QStringLiteral("Bob") << "B";
        QTest::newRow("accented latin") << QStringLiteral("Émile") << "#";
        QTest::newRow("digit") << QStringLiteral("1号") << "#";
        QTest::newRow("symbol") << QStringLiteral("_x") << "#";
        QTest::newRow("emoji") << QStringLiteral("😀x") << "#";
        QTest::newRow("empty") << QString() << "#";
    }
    void initialTags()
    {
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QCOMPARE(ChatPinyin::initialTag(name), tag);
    }

    void friendNamePrecedence()
    {
        QCOMPARE(CustomISuspensionBeanImpl::nameOf(friendOf("u1", "备注", "昵称")), QStringLiteral("备注"));
        QCOMPARE(CustomISuspensionBeanImpl::nameOf(friendOf("u1", "", "昵称")), QStringLiteral("昵称"));
        QCOMPARE(CustomISuspensionBeanImpl::nameOf(friendOf("u1")), QStringLiteral("u1"));
        QCOMPARE(CustomISuspensionBeanImpl::tagged(friendOf("9u")).tagIndex, QStringLiteral("#"));
        QCOMPARE(CustomISuspensionBeanImpl::tagged(friendOf("kate", "", "欧阳")).tagIndex, QStringLiteral("O"));
        ChatGroupInfo unnamed;
        unnamed.groupID = QStringLiteral("@KWDX#1");
        QCOMPARE(CustomISuspensionBeanImpl::tagged(unnamed).tagIndex, QStringLiteral("#"));
    }

    void sortPutsTopFirstAndHashLast()
    {
        QList<CustomISuspensionBeanImpl> entries { CustomISuspensionBeanImpl::tagged(friendOf("1a")),
            CustomISuspensionBeanImpl::tagged(friendOf("z", "张三")),
            CustomISuspensionBeanImpl::tagged(friendOf("b2", "Bob")),
            CustomISuspensionBeanImpl::tagged(friendOf("b1", "Bob")),
            CustomISuspensionBeanImpl::tagged(friendOf("a", "阿姨")) };
        entries.prepend(
            CustomISuspensionBeanImpl::top({ QStringLiteral("客服兼CEO"), QStringLiteral("customerService"), {}, {} }));
        entries.prepend(
            CustomISuspensionBeanImpl::top({ QStringLiteral("我的群聊"), QStringLiteral("groupList"), {}, {} }));
        CustomISuspensionBeanImpl::sort(entries);
        CustomISuspensionBeanImpl::setShowSuspensionStatus(entries);
        QStringList tags;
        QList<bool> headers;
        for (const auto& e : entries) {
            tags << e.tagIndex;
            headers << e.isShowSuspension;
        }
        QCOMPARE(tags, QStringList({ "@", "@", "A", "B", "B", "Z", "#" }));
        QCOMPARE(headers, QList<bool>({ true, false, true, true, false, true, true }));
        // Top items keep their order; under one letter by name, then id.
        QCOMPARE(std::get<CustomTopListItem>(entries[0].data).id, QStringLiteral("groupList"));
        QCOMPARE(std::get<ChatFriendInfo>(entries[3].data).userID, QStringLiteral("b1"));
    }

    void timeTexts_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("then");
        QTest::addColumn<QString>("text");
        const QDateTime morning(QDate(2026, 12, 16), QTime(9, 30), Shanghai); // a Wednesday
        QTest::newRow("30 s") << morning << morning.addSecs(-30) << QStringLiteral("现在");
        QTest::newRow("119 s") << morning << morning.addSecs(-119) << QStringLiteral("现在");
        QTest::newRow("5 min") << morning << morning.addSecs(-5 * 60) << QStringLiteral("5 分钟前");
        QTest::newRow("59 min") << morning << morning.addSecs(-59 * 60 - 30) << QStringLiteral("59 分钟前");
        QTest::newRow("earlier today") << morning << QDateTime(QDate(2026, 12, 16), QTime(7, 5), Shanghai)
                                       << QStringLiteral("7:05");
        QTest::newRow("yesterday evening")
            << morning << QDateTime(QDate(2026, 12, 15), QTime(22, 0), Shanghai) << QStringLiteral("昨天");
        QTest::newRow("two days") << morning << QDateTime(QDate(2026, 12, 14), QTime(10, 0), Shanghai)
                                  << QStringLiteral("前天");
        // More than a whole day back but still yesterday, the day before, six days back.
        QTest::newRow("yesterday morning")
            << morning << QDateTime(QDate(2026, 12, 15), QTime(8, 0), Shanghai) << QStringLiteral("昨天");
        QTest::newRow("two days, earlier hour")
            << morning << QDateTime(QDate(2026, 12, 14), QTime(8, 0), Shanghai) << QStringLiteral("前天");
        QTest::newRow("three days") << morning << QDateTime(QDate(2026, 12, 13), QTime(8, 0), Shanghai)
                                    << QStringLiteral("星期天");
        QTest::newRow("six days, earlier hour")
            << morning << QDateTime(QDate(2026, 12, 10), QTime(8, 0), Shanghai) << QStringLiteral("星期四");
        QTest::newRow("seven days") << morning << QDateTime(QDate(2026, 12, 9), QTime(10, 0), Shanghai)
                                    << QStringLiteral("12/09");
        QTest::newRow("just before midnight")
            << QDateTime(QDate(2026, 12, 16), QTime(0, 10), Shanghai)
            << QDateTime(QDate(2026, 12, 15), QTime(23, 50), Shanghai) << QStringLiteral("昨天");
        QTest::newRow("weekday") << morning << QDateTime(QDate(2026, 12, 11), QTime(10, 0), Shanghai)
                                 << QStringLiteral("星期五");
        QTest::newRow("this year") << morning << QDateTime(QDate(2026, 3, 4), QTime(10, 0), Shanghai)
                                   << QStringLiteral("03/04");
        QTest::newRow("last year") << morning << QDateTime(QDate(2025, 12, 1), QTime(10, 0), Shanghai)
                                   << QStringLiteral("2025/12/01");
        QTest::newRow("before 1971") << morning << QDateTime(QDate(1970, 6, 1), QTime(0, 0), QTimeZone::utc())
                                     << QString();
    }
    void timeTexts()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, then);
        QFETCH(QString, text);
        QCOMPARE(ChatTimeText::text(then.toSecsSinceEpoch(), now), text);
    }

    void summaries_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<QString>("text");
        ChatMessage text = messageOf(ElemType::Text);
        text.textElem = ChatTextElem { QStringLiteral("  你好  ") };
        QTest::newRow("text") << text << QStringLiteral("你好");
        QTest::newRow("custom") << messageOf(ElemType::Custom) << QStringLiteral("[自定义]");
        QTest::newRow("image") << messageOf(ElemType::Image) << QStringLiteral("[图片]");
        QTest::newRow("voice") << messageOf(ElemType::Sound) << QStringLiteral("[语音]");
        QTest::newRow("video") << messageOf(ElemType::Video) << QStringLiteral("[视频]");
        ChatMessage file = messageOf(ElemType::File);
        file.fileElem = ChatFileElem { {}, QStringLiteral("合同.pdf"), {}, {}, 1 };
        QTest::newRow("file") << file << QStringLiteral("[文件] 合同.pdf");
        // A right-to-left override would show "photo\u202Egpj.exe" as "photoexe.jpg".
        ChatMessage disguised = messageOf(ElemType::File);
        disguised.fileElem = ChatFileElem { {}, QStringLiteral("photo\u202Egpj.exe"), {}, {}, 1 };
        QTest::newRow("file with a direction override") << disguised << QStringLiteral("[文件] photogpj.exe");
        QTest::newRow("location") << messageOf(ElemType::Location) << QStringLiteral("[位置]");
        QTest::newRow("sticker") << messageOf(ElemType::Face) << QStringLiteral("[表情]");
        QTest::newRow("merged") << messageOf(ElemType::Merger) << QStringLiteral("[聊天记录]");
        ChatMessage mine = text;
        mine.status = MessageStatus::Recalled;
        mine.isSelf = true;
        QTest::newRow("recalled by self") << mine << QStringLiteral("您撤回了一条消息");
        ChatMessage admin = text;
        admin.cloudCustomData = QStringLiteral("{\"isRevoke\":true,\"revokeByAdmin\":true}");
        QTest::newRow("recalled by admin") << admin << QStringLiteral("管理员撤回了一条消息");
        ChatMessage peer = text;
        peer.status = MessageStatus::Recalled;
        peer.isSelf = false;
        peer.nickName = QStringLiteral("张先生");
        QTest::newRow("recalled by peer") << peer << QStringLiteral("张先生撤回了一条消息");
        peer.nickName.clear();
        peer.sender = QStringLiteral("zhang");
        QTest::newRow("recalled by nameless peer") << peer << QStringLiteral("zhang撤回了一条消息");
    }
    void summaries()
    {
        QFETCH(ChatMessage, message);
        QFETCH(QString, text);
        QCOMPARE(ChatMessageSummary::text(message), text);
    }

    void atPrefixes()
    {
        QCOMPARE(ChatMessageSummary::atPrefix({}), QString());
        QCOMPARE(
            ChatMessageSummary::atPrefix({ ChatGroupAtInfo { 1, AtType::AtAll }, ChatGroupAtInfo { 2, AtType::AtMe } }),
            QStringLiteral("[有人@我] "));
        QCOMPARE(ChatMessageSummary::atPrefix({ ChatGroupAtInfo { 2, AtType::AtAll } }), QStringLiteral("[@所有人] "));
    }

    void rows_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<std::optional<int>>("recvOpt");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("badge");
        QTest::newRow("unmuted 5") << 5 << std::optional<int>(0) << false << QStringLiteral("5");
        QTest::newRow("unmuted 120") << 120 << std::optional<int>(0) << false << QStringLiteral("99+");
        QTest::newRow("muted 5") << 5 << std::optional<int>(2) << true << QStringLiteral("·");
        QTest::newRow("absent option") << 3 << std::optional<int>() << true << QStringLiteral("·");
        QTest::newRow("none unread") << 0 << std::optional<int>(0) << false << QString();
    }
    void rows()
    {
        QFETCH(int, unread);
        QFETCH(std::optional<int>, recvOpt);
        QFETCH(bool, muted);
        QFETCH(QString, badge);
        ChatConversation c;
        c.conversationID = QStringLiteral("c2c_u");
        c.type = ConversationType::C2C;
        c.userID = QStringLiteral("u");
        c.unreadCount = unread;
        c.recvOpt = recvOpt;
        CustomTIMUIKitConversationItem item(c, false, {});
        QCOMPARE(item.isMuted(), muted);
        QCOMPARE(item.badgeText(), badge);
        const auto badges = item.findChildren<ChatUnreadBadge*>();
        QCOMPARE(badges.size(), unread ? 1 : 0);
        if (unread) {
            // A muted conversation shows a 10-pixel dot without a number.
            QCOMPARE(badges[0]->size(), muted ? QSize(10, 10) : QSize(18, 18));
            QCOMPARE(badges[0]->text().isEmpty(), muted);
        }
    }

    void rowMarksAreDrawnFromTheResources_data()
    {
        QTest::addColumn<std::optional<int>>("recvOpt");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bell");
        QTest::newRow("muted, sent") << std::optional<int>(2) << int(MessageStatus::Sent) << true;
        QTest::newRow("muted, failed") << std::optional<int>() << int(MessageStatus::Failed) << true;
        QTest::newRow("unmuted, sending") << std::optional<int>(0) << int(MessageStatus::Sending) << false;
        QTest::newRow("unmuted, sent") << std::optional<int>(0) << int(MessageStatus::Sent) << false;
    }
    void rowMarksAreDrawnFromTheResources()
    {
        QFETCH(std::optional<int>, recvOpt);
        QFETCH(int, status);
        QFETCH(bool, bell);
        const NoIconTheme noTheme;
        ChatConversation c;
        c.conversationID = QStringLiteral("c2c_u");
        c.type = ConversationType::C2C;
        c.userID = QStringLiteral("u");
        c.unreadCount = 2;
        c.recvOpt = recvOpt;
        c.lastMessage = messageOf(ElemType::Text);
        c.lastMessage->textElem = ChatTextElem { QStringLiteral("在吗") };
        c.lastMessage->status = status;
        CustomTIMUIKitConversationItem item(c, false, {});
        const ChatTheme& theme = ChatKitCore::instance().theme();
        auto* bellMark = item.findChild<QLabel*>(QStringLiteral("mutedBell"));
        QCOMPARE(bellMark != nullptr, bell);
        if (bellMark)
            QVERIFY(NoIconTheme::inkOf(bellMark->pixmap(), QColor(0x99, 0x99, 0x99)) > 10);
        auto* statusMark = item.findChild<QLabel*>(QStringLiteral("lastMessageStatus"));
        QCOMPARE(statusMark != nullptr, status != MessageStatus::Sent);
        if (statusMark) {
            const QColor ink = status == MessageStatus::Failed ? theme.cautionColor : theme.weakTextColor;
            QVERIFY(NoIconTheme::inkOf(statusMark->pixmap(), ink) > 10);
        }
        // No emoji or arrow stands in for an icon.
        for (const QLabel* label : item.findChildren<QLabel*>()) {
            for (const QChar glyph : QStringLiteral("↩⚠"))
                QVERIFY2(!label->text().contains(glyph), qPrintable(label->text()));
            QVERIFY2(!label->text().contains(QStringLiteral("🔕")), qPrintable(label->text()));
        }
        QCOMPARE(item.previewText(), QStringLiteral("在吗"));
    }

    void badgeFontShrinksWithItsText()
    {
        QCOMPARE(ChatUnreadBadge(QStringLiteral("5"), {}).fontPixelSize(), 11);
        QCOMPARE(ChatUnreadBadge(QStringLiteral("99+"), {}).fontPixelSize(), 7);
    }

    void draftWinsOverLastMessage()
    {
        const QDateTime now(QDate(2026, 12, 16), QTime(9, 30), Shanghai);
        Clock::setForTest([now] { return now; });
        ChatConversation c;
        c.conversationID = QStringLiteral("c2c_u");
        c.userID = QStringLiteral("u");
        c.lastMessage = messageOf(ElemType::Image);
        c.lastMessage->timestamp = now.addSecs(-12 * 3600).toSecsSinceEpoch();
        CustomTIMUIKitConversationItem withoutDraft(c, false, {});
        QCOMPARE(withoutDraft.previewText(), QStringLiteral("[图片]"));
        QCOMPARE(withoutDraft.timeText(), QStringLiteral("昨天"));
        c.draftText = QStringLiteral("明天见");
        c.draftTimestamp = now.addSecs(-300).toSecsSinceEpoch();
        CustomTIMUIKitConversationItem withDraft(c, false, {});
        QVERIFY(withDraft.isHaveSecondLine());
        QCOMPARE(withDraft.previewText(), QStringLiteral("[草稿] 明天见"));
        QCOMPARE(withDraft.timeText(), QStringLiteral("5 分钟前"));
        c.draftText.reset();
        c.draftTimestamp.reset();
        c.lastMessage.reset();
        CustomTIMUIKitConversationItem empty(c, false, {});
        QVERIFY(!empty.isHaveSecondLine());
        QCOMPARE(empty.timeText(), QString());
    }

    // In the list's column of a 1000-wide window, a name or a last line too long
    // for the row ends in "…" and is never cut through a character.
    void longNamesAndLastLinesEndInAnEllipsis_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<int>("atType");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("last message") << QString() << 0 << QString();
        QTest::newRow("draft") << QStringLiteral("明天下午三点在西湖断桥边集合，记得带上备用的婚纱和头纱") << 0
                               << QStringLiteral("[草稿] ");
        QTest::newRow("@ of the user") << QString() << int(AtType::AtMe) << QStringLiteral("[有人@我] ");
    }
    void longNamesAndLastLinesEndInAnEllipsis()
    {
        QFETCH(QString, draft);
        QFETCH(int, atType);
        QFETCH(QString, prefix);
        const AppLook look(true);
        ChatConversation c;
        c.conversationID = QStringLiteral("group_g");
        c.type = ConversationType::Group;
        c.groupID = QStringLiteral("g");
        c.showName = QStringLiteral("订单 20251205 · 西湖边的毕业照 · 周以安与沙盒摄影师的拍摄群");
        c.lastMessage = messageOf(ElemType::Text);
        c.lastMessage->textElem = ChatTextElem { QStringLiteral("精修图已经全部上传到云盘了，请在周五之前挑选出您最喜欢的二十张照片") };
        if (!draft.isEmpty())
            c.draftText = draft;
        if (atType != 0)
            c.groupAtInfoList.append(ChatGroupAtInfo { 1, atType });
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* item = new CustomTIMUIKitConversationItem(c, false, {}, &column);
        layout->addWidget(item);
        layout->addStretch(1);
        column.resize(300, 600);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        auto* name = item->findChild<QLabel*>(QStringLiteral("conversationName"));
        auto* preview = item->findChild<QLabel*>(QStringLiteral("lastMessagePreview"));
        QVERIFY(name && preview);
        QTRY_VERIFY(name->text().endsWith(QStringLiteral("…")));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width());
        QVERIFY(c.showName.startsWith(name->text().chopped(1)));
        const QString shown = QTextDocumentFragment::fromHtml(preview->text()).toPlainText();
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        QVERIFY2(preview->fontMetrics().horizontalAdvance(shown) <= preview->contentsRect().width(), qPrintable(shown));
        QVERIFY2(shown.startsWith(prefix), qPrintable(shown));
        QVERIFY(shown.size() > prefix.size() + 2);
        // The whole line stays at hand.
        QCOMPARE(preview->toolTip(), item->previewText());
        // Wide enough, nothing is cut.
        column.resize(1000, 600);
        QTRY_VERIFY(!name->text().endsWith(QStringLiteral("…")));
        QCOMPARE(name->text(), c.showName);
        QTRY_COMPARE(QTextDocumentFragment::fromHtml(preview->text()).toPlainText(), item->previewText());
    }

    void menuStaysInsideTheWindow()
    {
        QCOMPARE(ChatPopupMenu::placement(QPoint(990, 100), QSize(1000, 600)), QPoint(920, 100));
        QCOMPARE(ChatPopupMenu::placement(QPoint(100, 590), QSize(1000, 600)), QPoint(100, 470));
        QCOMPARE(ChatPopupMenu::placement(QPoint(100, 100), QSize(1000, 600)), QPoint(100, 100));
    }

    void aMenuOfTheAppsStyleEndsInsideTheWindow_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::newRow("bottom right corner") << QPoint(995, 595);
        QTest::newRow("near the bottom") << QPoint(300, 560);
        QTest::newRow("inside") << QPoint(200, 150);
    }

    void aMenuOfTheAppsStyleEndsInsideTheWindow()
    {
        QFETCH(QPoint, click);
        MyApp root;
        root.resize(1000, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* menu = new ChatPopupMenu(&root);
        for (const char* text : { "清除消息", "置顶会话", "删除会话" })
            menu->addAction(QString::fromUtf8(text));
        menu->openAt(&root, root.mapToGlobal(click));
        QTRY_VERIFY(menu->isVisible());
        const QRect window(root.mapToGlobal(QPoint(0, 0)), root.size());
        QVERIFY2(window.contains(menu->geometry()),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(menu->x()).arg(menu->y()).arg(menu->width()).arg(menu->height())));
        // Where there is room, it opens at the click.
        if (click == QPoint(200, 150))
            QCOMPARE(menu->pos(), root.mapToGlobal(click));
        menu->close();
    }
};

KOLVANE_TEST_CLASS(TestChatTexts)
#include "test_chat_texts.moc"
