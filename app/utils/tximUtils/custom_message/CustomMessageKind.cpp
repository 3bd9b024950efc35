/*
 * Sorts a custom message into one kind by asking each recognizer in turn. The first match wins, so
 * the order of the checks decides for an element that more than one recognizer would take. Nothing
 * is remembered between calls, and a message that no recognizer takes is Unknown.
 */
#include "utils/tximUtils/custom_message/CustomMessageKind.h"

#include "platform/chat/kit/ChatCustomerService.h"
#include "utils/tximUtils/custom_message/CallingMessage.h"
#include "utils/tximUtils/custom_message/ContentShareMessage.h"
#include "utils/tximUtils/custom_message/GoodsShareMessage.h"
#include "utils/tximUtils/custom_message/HoleShareMessage.h"
#include "utils/tximUtils/custom_message/LinkMessage.h"
#include "utils/tximUtils/custom_message/WebLinkMessage.h"

using namespace kolvane::chat;

bool isGroupCreatedMarker(const std::optional<ChatCustomElem>& elem)
{
    // The whole data must equal this text; a missing element is no marker.
    return elem && elem->data == QLatin1String("group_create");
}

CustomMessageKind recognizeCustomMessage(const ChatMessage& message)
{
    const std::optional<ChatCustomElem>& elem = message.customElem;
    // The same recognizer serves both chats; a group id on the message makes it a group call.
    if (CallingMessage::getCallMessage(elem))
        return message.groupID.isEmpty() ? CustomMessageKind::Call : CustomMessageKind::GroupCall;
    if (isGroupCreatedMarker(elem))
        return CustomMessageKind::GroupCreated;
    if (ChatCustomerService::isCustomerServiceMessage(message))
        return CustomMessageKind::CustomerService;
    if (GoodsShareMessage::of(elem))
        return CustomMessageKind::GoodsShare;
    if (ContentShareMessage::of(elem))
        return CustomMessageKind::ContentShare;
    if (HoleShareMessage::of(elem))
        return CustomMessageKind::HoleShare;
    if (getLinkMessage(elem))
        return CustomMessageKind::Link;
    if (getWebLinkMessage(elem))
        return CustomMessageKind::WebLink;
    return CustomMessageKind::Unknown;
}
