#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatCreatedMessage.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/kit/ChatInputField.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kolvane::channels {
class PluginEvents;
}
namespace kolvane::chat {
class ChatFileDropOverlay;
class ChatThrottle;
} // namespace kolvane::chat

// The input side of the chat view: the input field with its panels, the group's
// members for @-mentions, files dropped on the window (overlay, confirmation,
// sending one after another) and the closing of the panels when the pointer moves
// over or taps the message area. The chat view sends what it hands over.
class APP_EXPORT CustomTIMUIKitChatInput : public QWidget {
    Q_OBJECT
public:
    // Sends a created message to the given conversation and shows it when that
    // conversation is still the one shown; true when it went out.
    using Sender = std::function<QCoro::Task<bool>(
        kolvane::chat::ChatConversation, kolvane::chat::ChatResult<kolvane::chat::ChatCreatedMessage>)>;

    struct Settings {
        kolvane::chat::ChatStickers::PathPart emojiPathPrefix;
        kolvane::chat::ChatStickers::PathPart emojiPathSuffix;
    };

    // `chatView` carries the drop overlay; `messageArea` is where pointer moves and
    // taps close the panels.
    CustomTIMUIKitChatInput(Settings settings, QWidget* chatView, QWidget* messageArea, Sender sender);
    ~CustomTIMUIKitChatInput() override;

    kolvane::chat::ChatInputField* field() const { return m_field; }
    kolvane::chat::ChatFileDropOverlay* dropOverlay() const { return m_overlay; }

    void setConversation(const kolvane::chat::ChatConversation& conversation);
    // Asks for the open group's members again (one came or went).
    void reloadMembers();
    // Whether a read of the group's members is still on its way.
    bool loadingMembers() const { return m_membersLoading > 0; }

    // The drag and drop steps the host's file-drop plug-in reports.
    void dragEntered();
    void dragExited();
    void dropped(const QStringList& paths);

    // Dropped files the user confirmed: queued in the global chat model and sent in order.
    void sendDroppedFiles(const QStringList& paths);
    void sendChosenFiles(kolvane::chat::ChatMorePanel::Kind kind, const QStringList& paths);
    void sendSticker(int setId, const QString& name);

    // Throttled: one hiding of the panels per burst of pointer moves.
    void pointerMoved();

    // "无法发送，包含文件夹" with "确定", laid over the window of `context`;
    // completes when it closes.
    static QCoro::Task<> showFolderRefusal(QWidget* context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> loadMembers(quint64 generation);
    int m_membersLoading = 0;
    QCoro::Task<> sendOneByOne(kolvane::chat::ChatMorePanel::Kind kind, QStringList paths);
    static QCoro::Task<> sendWaiting(
        QPointer<CustomTIMUIKitChatInput> self, kolvane::chat::ChatConversation conversation);
    void listenForDrops(bool listen);
    bool isInMessageArea(QObject* object) const;

    Settings m_settings;
    QWidget* m_chatView = nullptr;
    QPointer<QWidget> m_messageArea;
    Sender m_sender;
    kolvane::chat::ChatInputField* m_field = nullptr;
    kolvane::chat::ChatFileDropOverlay* m_overlay = nullptr;
    kolvane::chat::ChatThrottle* m_panelHider = nullptr;
    std::unique_ptr<kolvane::channels::PluginEvents> m_dropEvents;
    std::optional<kolvane::chat::ChatConversation> m_conversation;
    quint64 m_generation = 0;
};
