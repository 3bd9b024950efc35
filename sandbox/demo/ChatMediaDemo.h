#pragma once

#include <QString>

class ChatServiceDouble;
class PlatformDouble;

// A conversation of the demo account with a picture, a voice clip, a video
// and a file, all made here (a drawn picture, a tone, a clip of moving
// squares, a text file) and served by the platform double, so that each can
// be opened, played and downloaded in the chat.
class ChatMediaDemo {
public:
    static inline const QString MediaPeer = QStringLiteral("txim20009");
    static inline const QString FolderPath = QStringLiteral("/demo/chat/media/");

    // After the platform double has started (its address is in the messages).
    static void install(ChatServiceDouble& chat, PlatformDouble& platform, qint64 userId = 10001);
};
