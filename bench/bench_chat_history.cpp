// The chat history's frames as a reader goes through 2,000 messages against a
// bare list view over the same texts: opened at the newest page, scrolled up in
// steps of 300 pixels as a reader drags the scroll bar, an older page loading
// whenever the reader reaches the top (the pages come from the chat double's
// engine through the in-process client), until the oldest message; then
// sending one message (shown as sending, then as sent). Each step is painted
// at once.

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

// Up from the newest end to the oldest in steps of 300 pixels, as the reader
// drags the scroll bar: reaching the top loads the next older page, which
// comes in a later frame. Frames in which a page came in also go to `loads`.
std::vector<double> scrollUpThroughPages(CustomTIMUIKitHistoryMessageList& list, std::vector<double>* cpu,
    std::vector<double>* loads, std::vector<double>* loadsCpu)
{
    std::vector<double> frames;
    QScrollBar* bar = list.verticalScrollBar();
    for (int frame = 0; frame < 100000; ++frame) {
        if (bar->value() == 0 && !list.isLoading() && !list.hasMoreOlder())
            break;
        const bool wasLoading = list.isLoading();
        std::vector<double> cpuOfThis;
        const double wall = frameMs(
            &list, [bar] { bar->setSliderPosition(std::max(0, bar->value() - 300)); }, &cpuOfThis);
        frames.push_back(wall);
        cpu->push_back(cpuOfThis.front());
        if (wasLoading && !list.isLoading()) {
            loads->push_back(wall);
            loadsCpu->push_back(cpuOfThis.front());
        }
    }
    return frames;
}

// The same for the bare list: it starts with the newest page and takes the
// next older page at its top, at once, whenever it is scrolled there; the row
// that was at the top stays there.
std::vector<double> bareScrollUpThroughPages(QListView& bare, QStringListModel& model, const QStringList& texts,
    int pageSize, std::vector<double>* cpu, std::vector<double>* loads, std::vector<double>* loadsCpu)
{
    std::vector<double> frames;
    qsizetype shown = std::min<qsizetype>(pageSize, texts.size());
    model.setStringList(texts.mid(texts.size() - shown));
    bare.scrollToBottom();
    QCoreApplication::processEvents();
    QScrollBar* bar = bare.verticalScrollBar();
    for (int frame = 0; frame < 100000; ++frame) {
        if (bar->value() == 0 && shown == texts.size())
            break;
        const qsizetype before = shown;
        std::vector<double> cpuOfThis;
        const double wall = frameMs(
            &bare,
            [&] {
                bar->setSliderPosition(std::max(0, bar->value() - 300));
                if (bar->value() > 0 || shown == texts.size())
                    return;
                const qsizetype page = std::min<qsizetype>(pageSize, texts.size() - shown);
                shown += page;
                model.insertRows(0, int(page));
                for (qsizetype i = 0; i < page; ++i)
                    model.setData(model.index(int(i)), texts.at(texts.size() - shown + i));
                bare.scrollTo(model.index(int(page)), QAbstractItemView::PositionAtTop);
            },
            &cpuOfThis);
        frames.push_back(wall);
        cpu->push_back(cpuOfThis.front());
        if (shown > before) {
            loads->push_back(wall);
            loadsCpu->push_back(cpuOfThis.front());
        }
    }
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

    QStringList texts; // oldest first, as the bare list shows them
    for (int i = 0; i < Messages; ++i)
        texts.append(words(i));

    std::vector<double> scrollFrames, scrollCpu, loadFrames, loadCpu, sendFrames, sendCpu;
    std::vector<double> bareScroll, bareScrollCpu, bareLoad, bareLoadCpu, bareSend, bareSendCpu;
    int liveRows = 0;
    for (int round = 0; round < rounds; ++round) {
        CustomTIMUIKitHistoryMessageList list;
        list.resize(800, 600);
        list.show();
        list.open(conversation);
        spin([&list] { return !list.isLoading(); });
        for (double f : scrollUpThroughPages(list, &scrollCpu, &loadFrames, &loadCpu))
            scrollFrames.push_back(f);
        if (list.messages().size() < Messages) {
            std::fprintf(stderr, "bench_chat_history: %lld of %d messages loaded\n",
                static_cast<long long>(list.messages().size()), Messages);
            return 2;
        }
        liveRows = std::max(liveRows, static_cast<int>(list.rows().size()));

        // Sending at the newest end: the message shows as sending, then as sent.
        list.scrollToNewest();
        QCoreApplication::processEvents();
        for (int i = 0; i < Sends; ++i) {
            ChatMessage message;
            message.elemType = ElemType::Text;
            message.textElem = ChatTextElem { QStringLiteral("发出的 %1-%2").arg(round).arg(i) };
            message.id = QStringLiteral("local-%1-%2").arg(round).arg(i);
            message.isSelf = true;
            message.timestamp = QDateTime::currentSecsSinceEpoch();
            message.status = MessageStatus::Sending;
            sendFrames.push_back(frameMs(&list, [&list, &message] { list.upsert(message); }, &sendCpu));
            message.msgID = QStringLiteral("sent-%1-%2").arg(round).arg(i);
            message.status = MessageStatus::Sent;
            sendFrames.push_back(frameMs(&list, [&list, &message] { list.upsert(message); }, &sendCpu));
        }
        liveRows = std::max(liveRows, static_cast<int>(list.rows().size()));

        // The bare reference: a list view over the same texts, wrapped.
        QStringListModel model;
        QListView bare;
        bare.setModel(&model);
        bare.setWordWrap(true);
        bare.resize(list.size());
        bare.show();
        for (double f : bareScrollUpThroughPages(bare, model, texts, CustomTIMUIKitHistoryMessageList::PageSize,
                 &bareScrollCpu, &bareLoad, &bareLoadCpu))
            bareScroll.push_back(f);
        bare.scrollToBottom();
        QCoreApplication::processEvents();
        for (int i = 0; i < Sends; ++i) {
            const int row = model.rowCount();
            bareSend.push_back(frameMs(
                &bare,
                [&] {
                    model.insertRows(row, 1);
                    model.setData(model.index(row), QStringLiteral("发出的 %1").arg(i));
                    bare.scrollToBottom();
                },
                &bareSendCpu));
            bareSend.push_back(frameMs(
                &bare, [&] { model.setData(model.index(row), QStringLiteral("已发出")); }, &bareSendCpu));
        }
    }

    print("scroll up through 2,000:", scrollFrames, bareScroll);
    print("  its UI thread's processor time:", scrollCpu, bareScrollCpu);
    print("  frames an older page came in:", loadFrames, bareLoad);
    print("  their processor time:", loadCpu, bareLoadCpu);
    print("send one with 2,000 shown:", sendFrames, bareSend);
    print("  its UI thread's processor time:", sendCpu, bareSendCpu);
    int overBudget = 0;
    for (double f : scrollCpu)
        overBudget += f > FrameBudgetMs ? 1 : 0;
    for (double f : sendCpu)
        overBudget += f > FrameBudgetMs ? 1 : 0;
    std::printf("frames over %.0f ms of processor time: %d of %zu; older pages loaded: %zu\n", FrameBudgetMs,
        overBudget, scrollCpu.size() + sendCpu.size(), loadCpu.size());
    std::printf("most rows alive at once: %d of %d entries and more\n", liveRows, Messages);
    // Processor time: on a machine that others load, wall time also holds the
    // time the UI thread waited for a processor.
    const double slowest = std::max(figuresOf(scrollCpu).slowest, figuresOf(sendCpu).slowest);
    return slowest <= FrameBudgetMs ? 0 : 1;
}
