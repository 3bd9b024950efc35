#pragma once

#include "app_export.h"
#include "platform/chat/ChatGroupMember.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QLabel>

// A call message in a group chat, as a centred grey tip: who started,
// accepted or refused the call, a time-out, or the call's duration. Names come
// from the group's member profiles; until they answer the tip reads "[自定义]".
// Hang-ups, joins and the user's own call end are not shown.
class APP_EXPORT GroupCallMessageItem : public QLabel {
    Q_OBJECT
public:
    explicit GroupCallMessageItem(const kolvane::chat::ChatMessage& message, QWidget* parent = nullptr);
    bool isShown() const { return m_show; }
    QString tipText() const { return m_tip; }

    // Remark, else nickname, else group name card, else user id.
    static QString getShowName(const kolvane::chat::ChatGroupMember& member);

private:
    void getShowActionType(const QString& groupID);
    QCoro::Task<> lookUpNames(QStringList userIDs, QString groupID, QString separator, QString kindText);
    void refresh();

    kolvane::chat::ChatMessage m_message;
    bool m_show = true;
    QString m_tip;
};
