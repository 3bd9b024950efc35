#pragma once

#include "app_export.h"
#include "platform/chat/ChatCustomElem.h"

#include <QWidget>

// A call message of a one-to-one chat: the voice or video icon and the kind
// of the call, or its duration once it ended; the icon stands on the side of
// the peer.
class APP_EXPORT CallMessageItem : public QWidget {
    Q_OBJECT
public:
    CallMessageItem(const std::optional<kolvane::chat::ChatCustomElem>& elem, bool isSelf, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};
