#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

namespace kolvane::chat {

// The kit's message menu: a panel of reaction stickers and a column of actions. Opened
// for reactions only, it shows the stickers alone; without reactions offered, the
// actions alone. The panel lies above or below the actions as its opener decides.
class APP_EXPORT ChatMessageMenu : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString id; // "copy", "forward", "multiSelect", "reply", "revoke", "delete"
        QString name;
        std::function<void()> action;
    };
    enum class PanelSide { Above, Below };

    ChatMessageMenu(
        QList<Item> items, bool offerStickers, bool stickersOnly, PanelSide side, QWidget* parent = nullptr);

    static constexpr int StickersPerRow = 8;
    QStringList itemIds() const;
    void trigger(const QString& id);

Q_SIGNALS:
    void stickerChosen(int index);
    // An action was chosen; it runs after this.
    void closeRequested();

private:
    QList<Item> m_items;
};

} // namespace kolvane::chat
