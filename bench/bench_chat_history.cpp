// The chat history's frames with 2,000 loaded messages against a bare list
// view over the same texts: scrolling from the newest end to the oldest in
// steps of 300 pixels, and sending one message (shown as sending, then as
// sent), each step painted at once. The messages come from the chat double's
// engine through the in-process client, a page at a time, as a reader loads them.

#include "ChatServiceDouble.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "chat/startup/InitStep.h"
#include "main/AppTheme.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringListModel>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace kolvane::chat;

namespace {
constexpr int Messages = 2000;
constexpr int Sends = 10;
constexpr double FrameBudgetMs = 16.0;
const QString Me = QStringLiteral("me");
const QString Peer = QStringLiteral("peer");

QString words(int i)
{
    // Every fifth message wraps over a few lines.
    return i % 5 == 0 ? QStringLiteral("长消息 %1 ").arg(i).repeated(30) : QStringLiteral("消息 %1").arg(i);
}

void spin(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The UI thread's own processor time: on a machine that others load, the
// wall time of a frame also holds the time the thread waited for a processor.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One frame: the change, the events it posted, the paint; its processor time
// goes to `cpu` when given.
double frameMs(QAbstractScrollArea* view, const std::function<void()>& change, std::vector<double>* cpu = nullptr)
{
    const double cpuStart = threadCpuMs();
    QElapsedTimer t;
    t.start();
    change();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    const double wall = t.nsecsElapsed() / 1e6;
    if (cpu)
        cpu->push_back(threadCpuMs() - cpuStart);
    return wall;
}

std::vector<double> scrollUp(QAbstractScrollArea* view, std::vector<double>* cpu)
{
    std::vector<double> frames;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    for (int value = bar->maximum() - 300; value > 0; value -= 300)
        frames.push_back(frameMs(
            view, [bar, value] { bar->setValue(value); }, cpu));
    return frames;
}

struct Figures {
    double slowest = 0;
    double median = 0;
};

Figures figuresOf(std::vector<double> frames)
{
    if (frames.empty())
        return {};
    std::sort(frames.begin(), frames.end());
    return Figures { frames.back(), frames[frames.size() / 2] };
}

void print(const char* what, const std::vector<double>& frames, const std::vector<double>& bare)
{
    const Figures ours = figuresOf(frames);
    const Figures reference = figuresOf(bare);
    std::printf("%-28s slowest %7.2f ms, median %6.2f ms (%zu frames); bare list: slowest %6.2f ms, median %6.2f ms; "
                "ratio of medians %.2f\n",
        what, ours.slowest, ours.median, frames.size(), reference.slowest, reference.median,
        ours.median / std::max(reference.median, 1e-6));
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the client draws it: the app's palette, font and style sheet.
    AppTheme::forAppearance(AppTheme::Appearance::Dark, InitStep::appTheme()).apply();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    constexpr qint64 AppId = 1400000001;
    ChatServiceDouble service("bench-chat-history-key", AppId);
    for (const QString& id : { Me, Peer }) {
        ChatUserInfo user;
        user.userID = id;
        service.engine().addUser(user);
    }
    ChatSendOptions toMe;
    toMe.receiver = Me;
    for (int i = 0; i < Messages; ++i) {
        ChatMessage message;
        message.elemType = ElemType::Text;
        message.textElem = ChatTextElem { words(i) };
        service.sendAs(Peer, message, toMe);
    }
    auto sdk = std::make_unique<InProcessChatSdk>(service.engine());
    InProcessChatSdk* client = sdk.get();
    ChatClientManager::instance().install(std::move(sdk));
    // The client signs out of the double's engine when it goes: before the
    // double does, not among the application's last clean-ups after it.
    const auto uninstall = qScopeGuard([] { ChatClientManager::resetForTest(); });
    if (!QCoro::waitFor(client->initSdk(AppId, nullptr)).ok()
        || !QCoro::waitFor(client->login(Me, service.signatureFor(Me))).ok()) {
        std::fprintf(stderr, "bench_chat_history: the chat double refused the sign-in\n");
        return 2;
    }
    ChatConversation conversation;
    conversation.conversationID = QStringLiteral("c2c_") + Peer;
    conversation.type = ConversationType::C2C;
    conversation.userID = Peer;

    std::vector<double> scrollFrames, sendFrames, bareScroll, bareSend, scrollCpu, bareScrollCpu;
    int liveRows = 0;
    for (int round = 0; round < rounds; ++round) {
        CustomTIMUIKitHistoryMessageList list;
        list.resize(800, 600);
        list.show();
        list.open(conversation);
        spin([&list] { return !list.isLoading(); });
        while (list.hasMoreOlder()) {
            list.loadOlder();
            spin([&list] { return !list.isLoading(); });
        }
        if (list.messages().size() < Messages) {
            std::fprintf(stderr, "bench_chat_history: %lld of %d messages loaded\n",
                static_cast<long long>(list.messages().size()), Messages);
            return 2;
        }
        for (double f : scrollUp(&list, &scrollCpu))
            scrollFrames.push_back(f);
        liveRows = std::max(liveRows, static_cast<int>(list.rows().size()));

        // Sending at the newest end: the message shows as sending, then as sent.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        for (int i = 0; i < Sends; ++i) {
            ChatMessage message;
            message.elemType = ElemType::Text;
            message.textElem = ChatTextElem { QStringLiteral("发出的 %1-%2").arg(round).arg(i) };
            message.id = QStringLiteral("local-%1-%2").arg(round).arg(i);
            message.isSelf = true;
            message.timestamp = QDateTime::currentSecsSinceEpoch();
            message.status = MessageStatus::Sending;
            sendFrames.push_back(frameMs(&list, [&list, &message] { list.upsert(message); }));
            message.msgID = QStringLiteral("sent-%1-%2").arg(round).arg(i);
            message.status = MessageStatus::Sent;
            sendFrames.push_back(frameMs(&list, [&list, &message] { list.upsert(message); }));
        }
        liveRows = std::max(liveRows, static_cast<int>(list.rows().size()));

        // The bare reference: a list view over the same texts, wrapped.
        QStringList texts;
        for (int i = 0; i < Messages; ++i)
            texts.append(words(i));
        QStringListModel model(texts);
        QListView bare;
        bare.setModel(&model);
        bare.setWordWrap(true);
        bare.resize(list.size());
        bare.show();
        bare.scrollToBottom();
        QCoreApplication::processEvents();
        for (double f : scrollUp(&bare, &bareScrollCpu))
            bareScroll.push_back(f);
        bare.scrollToBottom();
        QCoreApplication::processEvents();
        for (int i = 0; i < Sends; ++i) {
            const int row = model.rowCount();
            bareSend.push_back(frameMs(&bare, [&] {
                model.insertRows(row, 1);
                model.setData(model.index(row), QStringLiteral("发出的 %1").arg(i));
                bare.scrollToBottom();
            }));
            bareSend.push_back(frameMs(&bare, [&] { model.setData(model.index(row), QStringLiteral("已发出")); }));
        }
    }

    print("scroll 2,000 messages:", scrollFrames, bareScroll);
    print("  its UI thread's processor time:", scrollCpu, bareScrollCpu);
    print("send one with 2,000 shown:", sendFrames, bareSend);
    std::printf("most rows alive at once: %d of %d entries and more\n", liveRows, Messages);
    const double slowest = std::max(figuresOf(scrollFrames).slowest, figuresOf(sendFrames).slowest);
    return slowest <= FrameBudgetMs ? 0 : 1;
}
