#pragma once

#include "app_export.h"
#include "platform/chat/ChatGroupMember.h"
#include "platform/chat/kit/ChatMorePanel.h"
#include "platform/chat/kit/ChatStickers.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kolvane::chat {

class ChatAtMemberPanel;
class ChatStickerPanel;

// The message input of a conversation with its panels: emoji and stickers, the
// more panel (pictures, videos, files) and, in a group, the @-member panel that
// opens when "@" is typed. Enter asks for the text to be sent; Shift or Ctrl with
// Enter starts a new line. The field only collects input: the chat view sends.
class APP_EXPORT ChatInputField : public QWidget {
    Q_OBJECT
public:
    struct Mention {
        QString name;
        QString userID;
    };

    ChatInputField(ChatStickers::PathPart prefix, ChatStickers::PathPart suffix, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    ChatStickerPanel* stickerPanel() const { return m_stickers; }
    ChatMorePanel* morePanel() const { return m_more; }
    ChatAtMemberPanel* atMemberPanel() const { return m_atPanel; }
    QToolButton* stickerButton() const { return m_stickerButton; }
    QToolButton* moreButton() const { return m_moreButton; }

    QString text() const;
    // Replaces the text; mentions made so far are forgotten.
    void setText(const QString& text);
    // The ids of the members still mentioned by "@name" in the text, in order, once each.
    QStringList atUserList() const;

    // A group's members (without the signed-in user) make @-mentions possible.
    void setGroupMembers(const QList<ChatGroupMember>& members, bool offerAll);
    void clearGroupMembers();
    bool isGroup() const { return m_group; }

    // "@name " at the cursor (a long press on a member's avatar).
    void startMention(const QString& name, const QString& userID);
    // The member chosen in the @-member panel replaces the "@…" being typed.
    void addMention(const QString& name, const QString& userID);

    void hideAllPanels();
    void requestFocus();
    void toggleStickerPanel();
    void toggleMorePanel();

Q_SIGNALS:
    void sendRequested();
    void stickerChosen(int setId, const QString& name);
    void filesChosen(kolvane::chat::ChatMorePanel::Kind kind, const QStringList& paths);
    void panelsHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onContentsChange(int position, int removed, int added);
    void updateAtPanel();
    void closeAtPanel();

    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_send = nullptr;
    QToolButton* m_stickerButton = nullptr;
    QToolButton* m_moreButton = nullptr;
    ChatStickerPanel* m_stickers = nullptr;
    ChatMorePanel* m_more = nullptr;
    ChatAtMemberPanel* m_atPanel = nullptr;
    bool m_group = false;
    bool m_hasMembers = false;
    int m_atStart = -1; // position of the "@" being completed
    QList<Mention> m_mentions;
};

} // namespace kolvane::chat
