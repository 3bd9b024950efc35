#pragma once

#include "ChatServiceDouble.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/net/ChatWireEventWriter.h"

#include <QObject>

class ChatServiceDouble;
class QWebSocket;

// One connection to the chat service: reads requests, answers them from the engine
// and passes the engine's events on. Before its sign-in it takes nothing but
// `login`. When the engine ends its session (signed in elsewhere, signature expired)
// it sends the event and closes afterwards, outside the engine's call.
class ChatServiceSession : public QObject, public kolvane::chat::ChatWireEventWriter {
    Q_OBJECT
public:
    ChatServiceSession(ChatServiceDouble& service, QWebSocket* socket);
    ~ChatServiceSession() override;

    QWebSocket* socket() const { return m_socket; }
    QString userID() const { return m_userID; }

    void engineKickedOffline() override;
    void engineSignatureExpired() override;

protected:
    void sendEvent(const QString& name, const kolvane::chat::ordered_json& data) override;

private:
    struct Reply {
        int code = 0;
        QString desc;
        kolvane::chat::ordered_json data;
    };
    template <class T> static Reply replyOf(const kolvane::chat::ChatResult<T>& result);

    void onText(const QString& text);
    void respond(qint64 id, const QString& op, const kolvane::chat::ordered_json& args);
    Reply dispatch(const QString& op, const kolvane::chat::ordered_json& args);
    Reply login(const kolvane::chat::ordered_json& args);
    Reply send(const kolvane::chat::ordered_json& args);
    bool fileElement(kolvane::chat::ChatMessage& message, const kolvane::chat::ChatMessage& sent,
        const ChatServiceDouble::UploadTicket& ticket);
    static bool copyFileElement(kolvane::chat::ChatMessage& message, const kolvane::chat::ChatMessage& original);
    void closeLater();

    struct HeldRequest {
        qint64 id = 0;
        QString op;
        kolvane::chat::ordered_json args;
    };

    ChatServiceDouble& m_service;
    QWebSocket* m_socket;
    QList<HeldRequest> m_heldRequests;
    bool m_signedIn = false;
    QString m_userID;
};
