#pragma once

#include <QHash>
#include <QString>

class ChatServiceDouble;
class PlatformDouble;

// Conversations of the demo account that carry every kind of the app's
// custom messages: one-to-one and group calls, share cards (covers served by
// the platform double), links, a web link, a location, the group-created
// notice and customer-service cards, next to plain texts. The platform double
// also serves the map's marker page that a location opens (`map_url`).
class ChatMessagesDemo {
public:
    static inline const QString CardsPeer = QStringLiteral("txim20007");
    static inline const QString CallsPeer = QStringLiteral("txim20008");
    static inline const QString CallsGroup = QStringLiteral("sandbox_calls");

    static inline const QString MapPath = QStringLiteral("/demo/map/marker");

    // After the platform double has started (its address is in the messages).
    static void install(
        ChatServiceDouble& chat, PlatformDouble& platform, QHash<QString, QString>& settings, qint64 userId = 10001);
};
