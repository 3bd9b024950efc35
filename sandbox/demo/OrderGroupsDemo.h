#pragma once

#include <QHash>
#include <QString>

class ChatServiceDouble;

// Every order of the orders demo whose pictures are managed has its group in
// the chat service, with its buyer and seller, so that the notices of the
// pictures page reach it. Groups the chat demo made already stay as they are.
// Each buyer and seller is a chat user known by a name: the platform profile's
// name for the users that have a profile (by numeric user id), else the name
// the order gives that party; a member without a name would show as its bare
// chat id in every group.
class OrderGroupsDemo {
public:
    static void install(ChatServiceDouble& chat, const QHash<qint64, QString>& profileNames = {});
};
