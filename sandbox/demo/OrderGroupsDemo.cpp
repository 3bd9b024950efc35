/*
 * Gives each order of goods type 1 in the orders demo a chat group with its seller and buyer as
 * members. Both users are registered with the chat engine before their group is created, and
 * someone who appears in several orders is registered once.
 */
#include "OrderGroupsDemo.h"

#include "ChatServiceDouble.h"
#include "OrdersDemo.h"
#include "platform/chat/ChatTypes.h"

#include <QSet>

using namespace kolvane::chat;

void OrderGroupsDemo::install(ChatServiceDouble& chat, const QHash<qint64, QString>& profileNames)
{
    QSet<qint64> named;
    const auto name = [&chat, &profileNames, &named](qint64 id, const std::string& orderName) {
        // The first order that names a user decides the fallback nickname; later ones are ignored.
        if (named.contains(id))
            return;
        named.insert(id);
        ChatUserInfo user;
        user.userID = QStringLiteral("txim%1").arg(id);
        // A profile name wins over the name written in the order.
        user.nickName = profileNames.value(id, QString::fromStdString(orderName));
        chat.engine().addUser(user);
    };
    for (const OrdersEndpoint::Order& order : OrdersDemo::orders()) {
        if (order.row["goods_type_id"] != 1)
            continue;
        const qint64 id = order.row["id"].get<qint64>();
        const qint64 sellerId = order.row["seller_id"].get<qint64>();
        const qint64 buyerId = order.row["buyer_id"].get<qint64>();
        name(sellerId, order.row["seller_name"].get<std::string>());
        name(buyerId, order.row["buyer_name"].get<std::string>());
        ChatGroupInfo group;
        // The same form as the group ids in ChatDemo: order 20251205 gives @KWDX#20251205, which
        // is how an existing group is recognised.
        group.groupID = QStringLiteral("@KWDX#%1").arg(id);
        group.groupName = QStringLiteral("订单 %1").arg(id);
        group.groupType = QStringLiteral("Work");
        group.owner = QStringLiteral("txim%1").arg(sellerId);
        // A group the chat demo made already is kept as it is (the call refuses).
        chat.engine().createGroup(group, { group.owner, QStringLiteral("txim%1").arg(buyerId) });
    }
}
