#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QStringList>

namespace kolvane::chat {

// The kit's sticker reactions: the stickers a message can be reacted with, by index,
// and the operation that applies one. A sticker's reaction id is its own text, so
// every peer shows it the same way.
class APP_EXPORT ChatStickerReaction {
public:
    static const QStringList& stickers();
    // The reaction id of the sticker at `index`; empty outside the list.
    static QString reactionID(int index);

    static constexpr int Attempts = 5;
    static constexpr int AttemptPauseMs = 50;

    // Adds (or, with `add` false, removes) the signed-in user's reaction. Up to five
    // attempts, each after a 50 ms pause, ending at the first success. It needs nothing
    // but the message id and the chat client of the moment, so it finishes whatever
    // became of the view that asked. True when an attempt succeeded.
    static QCoro::Task<bool> apply(QString msgID, QString reactionID, bool add);
};

} // namespace kolvane::chat
