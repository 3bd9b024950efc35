/*
 * Picks the text that stands for a custom message in a list row and wraps it in a label that
 * shortens itself to fit.
 */
#include "chat/elements/CustomMessagePreview.h"

#include "chat/messages/CallingMessage.h"
#include "chat/messages/CustomMessageKind.h"
#include "platform/chat/kit/ChatFormFactor.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "widgets/ElidedLabel.h"

using namespace kolvane::chat;

QString handleCustomMessage(const ChatMessage& message)
{
    // Starts with the general text and lets each later match replace it, so a call wins over the
    // group-created marker.
    QString text = ChatTranslation::tr(QStringLiteral("[自定义]"));
    if (isGroupCreatedMarker(message.customElem))
        text = ChatTranslation::tr(QStringLiteral("群聊创建成功！"));
    if (const std::optional<CallingMessage> call = CallingMessage::getCallMessage(message.customElem)) {
        // An ended call shows its duration, any other its action. The map key must equal the name
        // in the braces: option1 for voice, option2 for video.
        const QString what
            = call->isEnded() ? call->durationText(QStringLiteral("option3")) : CallingMessage::getActionType(*call);
        text = call->isVoiceCall()
            ? ChatTranslation::tr(QStringLiteral("[语音通话]：{{option1}}"), { { QStringLiteral("option1"), what } })
            : ChatTranslation::tr(QStringLiteral("[视频通话]：{{option2}}"), { { QStringLiteral("option2"), what } });
    }
    return text;
}

QWidget* renderCustomMessage(const ChatMessage& message, QWidget* parent)
{
    auto* label = new ElidedLabel(handleCustomMessage(message), parent);
    label->setObjectName(QStringLiteral("customPreview"));
    label->setProperty("kind", QStringLiteral("weak"));
    QFont font = label->font();
    font.setPixelSize(ChatFormFactor::instance().isDesktop() ? 12 : 14);
    label->setFont(font);
    return label;
}
