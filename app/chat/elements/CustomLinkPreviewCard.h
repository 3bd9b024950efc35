#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/kit/ChatLinkPreview.h"

#include <QWidget>

// The preview card under a text message: the page's title and description as
// plain text and its host; a click opens the address like a link in the text.
// Nothing is shown for a fetch that failed.
class APP_EXPORT CustomLinkPreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit CustomLinkPreviewCard(const kolvane::chat::ChatLinkPreviewData& preview, QWidget* parent = nullptr);

    // The card kept with the message, or nothing.
    static CustomLinkPreviewCard* forMessage(const kolvane::chat::ChatMessage& message, QWidget* parent);
    const kolvane::chat::ChatLinkPreviewData& preview() const { return m_preview; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    kolvane::chat::ChatLinkPreviewData m_preview;
};
