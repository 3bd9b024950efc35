#pragma once

class ChatServiceDouble;

// Every order of the orders demo whose pictures are managed has its group in
// the chat service, with its buyer and seller, so that the notices of the
// pictures page reach it. Groups the chat demo made already stay as they are.
class OrderGroupsDemo {
public:
    static void install(ChatServiceDouble& chat);
};
