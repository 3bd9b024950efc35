#pragma once

#include "app_export.h"
#include "platform/chat/ChatGroupMember.h"

#include <QWidget>

class QListWidget;

namespace kolvane::chat {

// The @-member panel of a group's input: the members whose name or id contains what
// was typed after "@" (with "所有人" first where the user may mention everyone).
class APP_EXPORT ChatAtMemberPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChatAtMemberPanel(QWidget* parent = nullptr);

    // The members to offer, without the signed-in user.
    void setMembers(const QList<ChatGroupMember>& members, bool offerAll);
    // Shows the matching members; false when none matches.
    bool filter(const QString& query);
    int visibleCount() const;
    // The highlighted entry is chosen.
    void chooseCurrent();
    void moveCurrent(int step);
    QListWidget* list() const { return m_list; }

    static QString displayName(const ChatGroupMember& member);

Q_SIGNALS:
    void memberChosen(const QString& name, const QString& userID);

private:
    QList<ChatGroupMember> m_members;
    bool m_offerAll = false;
    QListWidget* m_list = nullptr;
};

} // namespace kolvane::chat
