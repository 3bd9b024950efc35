/*
 * Decides what a custom message is by trying one format after another and returning at the first
 * match. One payload can fit several formats, so the order of the tests is part of the result.
 * Records parsed on the way are dropped; a caller that needs the fields parses again.
 */
#include "chat/messages/CustomMessageKind.h"

#include "chat/messages/CallingMessage.h"
#include "chat/messages/ContentShareMessage.h"
#include "chat/messages/GoodsShareMessage.h"
#include "chat/messages/HoleShareMessage.h"
#include "chat/messages/LinkMessage.h"
#include "chat/messages/WebLinkMessage.h"
#include "platform/chat/kit/ChatCustomerService.h"

using namespace kolvane::chat;

bool isGroupCreatedMarker(const std::optional<ChatCustomElem>& elem)
{
    return elem && elem->data == QLatin1String("group_create");
}

CustomMessageKind recognizeCustomMessage(const ChatMessage& message)
{
    const std::optional<ChatCustomElem>& elem = message.customElem;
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
    // Must stay behind the share cards: an object without link keys counts as a link message, so
    // an earlier test here would swallow them.
    if (getLinkMessage(elem))
        return CustomMessageKind::Link;
    // Reached only when the data is no link message, for example when it is empty.
    if (getWebLinkMessage(elem))
        return CustomMessageKind::WebLink;
    return CustomMessageKind::Unknown;
}
