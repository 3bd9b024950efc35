#include "OrderGroupsDemo.h"

#include "ChatServiceDouble.h"
#include "OrdersDemo.h"
#include "platform/chat/ChatTypes.h"

using namespace kolvane::chat;

void OrderGroupsDemo::install(ChatServiceDouble& chat)
{
    for (const OrdersEndpoint::Order& order : OrdersDemo::orders()) {
        if (order.row["goods_type_id"] != 1)
            continue;
        const qint64 id = order.row["id"].get<qint64>();
        const QString seller = QStringLiteral("txim%1").arg(order.row["seller_id"].get<qint64>());
        const QString buyer = QStringLiteral("txim%1").arg(order.row["buyer_id"].get<qint64>());
        ChatGroupInfo group;
        group.groupID = QStringLiteral("@KWDX#%1").arg(id);
        group.groupName = QStringLiteral("订单 %1").arg(id);
        group.groupType = QStringLiteral("Work");
        group.owner = seller;
        // A group the chat demo made already is kept as it is (the call refuses).
        chat.engine().createGroup(group, { seller, buyer });
    }
}
