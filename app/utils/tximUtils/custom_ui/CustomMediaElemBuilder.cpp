/*
 * Makes the widget that shows an image, sound, video or file message, or gives nullptr for other
 * types and when the matching element is missing.
 */
#include "utils/tximUtils/custom_ui/CustomMediaElemBuilder.h"

#include "platform/chat/ChatTypes.h"
#include "utils/tximUtils/custom_ui/CustomFileElem.h"
#include "utils/tximUtils/custom_ui/CustomImageElem.h"
#include "utils/tximUtils/custom_ui/CustomSoundElem.h"
#include "utils/tximUtils/custom_ui/CustomVideoElem.h"

using namespace kolvane::chat;

// The caller must check for nullptr, and has to give the new widget a parent, as none is passed
// here.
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
