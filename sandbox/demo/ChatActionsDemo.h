#pragma once

#include <QString>

class ChatServiceDouble;

// What the message actions need in the demo conversations: texts that already
// carry reactions (the demo account's own among them) in the one-to-one chat with
// 周小满 and in the group "外景拍摄小组", and a poll in the group, which offers no
// "转发". Those conversations and 陈摄影's are the forward targets. 周小满 replies to the
// demo account's answer (the quote above the reply), the group shows a group notice and,
// last, a merged forward of that one-to-one chat.
// After ChatMessagesDemo (its people and group).
class ChatActionsDemo {
public:
    static void install(ChatServiceDouble& chat, qint64 userId = 10001);
};
