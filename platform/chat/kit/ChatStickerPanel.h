#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatStickers.h"

#include <QWidget>

class QTabWidget;

namespace kolvane::chat {

// The input's sticker panel: a page of emoji characters, then one page per
// bundled sticker set. An emoji goes into the text; a sticker is sent at once.
class APP_EXPORT ChatStickerPanel : public QWidget {
    Q_OBJECT
public:
    ChatStickerPanel(ChatStickers::PathPart prefix, ChatStickers::PathPart suffix, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

Q_SIGNALS:
    void emojiChosen(const QString& emoji);
    void stickerChosen(int setId, const QString& name);

private:
    QTabWidget* m_tabs = nullptr;
};

} // namespace kolvane::chat
