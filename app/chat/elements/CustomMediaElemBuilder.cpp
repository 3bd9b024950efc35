/*
 * Chooses the widget class by the message's element type and creates it without passing a parent,
 * so the caller has to place it in a parent or delete it. A null result leaves it to the caller to
 * show the message in another way.
 */
#include "chat/elements/CustomMediaElemBuilder.h"

#include "chat/elements/CustomFileElem.h"
#include "chat/elements/CustomImageElem.h"
#include "chat/elements/CustomSoundElem.h"
#include "chat/elements/CustomVideoElem.h"
#include "platform/chat/ChatTypes.h"

using namespace kolvane::chat;

QWidget* CustomMediaElemBuilder::build(const ChatMessage& message, bool isSelf)
{
    switch (message.elemType) {
    case ElemType::Image:
        return message.imageElem ? new CustomImageElem(message, isSelf) : nullptr;
    case ElemType::Sound:
        return message.soundElem ? new CustomSoundElem(message, isSelf) : nullptr;
    case ElemType::Video:
        return message.videoElem ? new CustomVideoElem(message, isSelf) : nullptr;
    case ElemType::File:
        return message.fileElem ? new CustomFileElem(message, isSelf) : nullptr;
    default:
        return nullptr;
    }
}
