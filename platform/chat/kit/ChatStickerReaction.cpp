#include "platform/chat/kit/ChatStickerReaction.h"

#include "platform/chat/ChatClientManager.h"

#include <QCoroTimer>

#include <chrono>

namespace kolvane::chat {

const QStringList& ChatStickerReaction::stickers()
{
    // Faces and signs that the desktop's usual fonts draw, so that no reaction shows as a box.
    static const QStringList list
        = QStringLiteral("😀 😂 😊 😍 😘 😎 😮 😢 😭 😡 😱 😴 ❤️ ✌️ ☕ ✔️")
              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list;
}

QString ChatStickerReaction::reactionID(int index)
{
    return index >= 0 && index < stickers().size() ? stickers().at(index) : QString();
}

QCoro::Task<bool> ChatStickerReaction::apply(QString msgID, QString reactionID, bool add)
{
    if (msgID.isEmpty() || reactionID.isEmpty())
        co_return false;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(AttemptPauseMs));
        // The client of the moment: a sign-out may have replaced it meanwhile.
        ChatSdk& sdk = ChatClientManager::instance().sdk();
        ChatResult<> result;
        if (add)
            result = co_await sdk.addMessageReaction(msgID, reactionID);
        else
            result = co_await sdk.removeMessageReaction(msgID, reactionID);
        if (result.ok())
            co_return true;
    }
    co_return false;
}

} // namespace kolvane::chat
