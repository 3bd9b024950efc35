/*
 * Holds the fixed table that turns a location into a page widget. Each entry works in two steps:
 * one function reads the query into a map of named values, or refuses with nothing, and a second
 * builds the widget from that map. The two halves of an entry share only the map's keys, so a key
 * renamed in one has to be renamed in the other. The table is made once, on first use; the user id
 * is the one value taken from outside the query, through a replaceable source.
 */
#include "router/RouteTable.h"

#include "pages/calendar/DetailCalendar.h"
#include "pages/chat/ChatGroupListPage.h"
#include "pages/chat/ChatPage.h"
#include "pages/chat/ContactListPage.h"
#include "pages/chat/ConversationListPage.h"
#include "pages/contentPages/editContent/EditContentPage.h"
#include "pages/contentPages/manageContent/ManageContentPage.h"
#include "pages/editScriptPage/EditScriptPage.h"
#include "pages/file/FilePage.h"
#include "pages/login/LoginPage.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageOrder/ManageOrderPage.h"
#include "pages/placeholder/FavoritesPage.h"
#include "pages/placeholder/MyProfilePage.h"
#include "pages/placeholder/PasswordPage.h"
#include "pages/placeholder/PhotoPage.h"
#include "pages/placeholder/RecentlyPlayedPage.h"
#include "pages/placeholder/RecyclePage.h"
#include "pages/placeholder/SettingsPage.h"
#include "pages/placeholder/SubscribePage.h"
#include "pages/transferList/TransferListPage.h"
#include "platform/json/JsonText.h"

#include <QDebug>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace {
// Hands out a reference to the one stored function, so setUserIdSource assigns through it and the
// calendar entry reads whatever is set at that moment.
std::function<qint64()>& userIdSource()
{
    static std::function<qint64()> source;
    return source;
}

// An empty map, not nullopt: nullopt would make the router refuse the page.
std::optional<QVariantMap> noArguments(const RouteQuery&) { return QVariantMap(); }

QVariant statuses(const QList<int>& list) { return QVariant::fromValue(list); }

// For pages that need no values. The name is the path without its leading slash ("/file" gives
// "file"), and Page must be constructible without arguments.
template <typename Page> RouteDefinition plainPage(const QString& path)
{
    return { path, path.mid(1), true, noArguments, [](const QVariantMap&) -> QWidget* { return new Page; } };
}

// Refuses the page unless the parameter is there and holds a JSON object; an array or a bare
// number is turned away as well. The map carries the decoded text rather than the parsed value,
// and the build step has ChatPage::decode read it again.
std::optional<QVariantMap> conversationArguments(const RouteQuery& query)
{
    const std::optional<QString> encoded = query.value(QStringLiteral("selectedConversation"));
    if (!encoded) {
        qWarning().noquote() << "聊天页缺少会话参数";
        return std::nullopt;
    }
    // A second percent-decoding, since fromQueryString has already done one. JSON containing a
    // literal "%41" therefore arrives as "A" unless the caller encoded the text itself before
    // putting it in the query.
    const QString text = QUrl::fromPercentEncoding(encoded->toUtf8());
    const auto parsed = JsonText::read(text);
    if (!parsed || !parsed->is_object()) {
        qWarning().noquote() << "聊天页的会话参数无法解析";
        return std::nullopt;
    }
    return QVariantMap { { QStringLiteral("selectedConversation"), text } };
}

// The fields of an entry stand in the order of RouteDefinition: path, name, inShell, arguments,
// build. Only the sign-in entry passes false for inShell.
QList<RouteDefinition> makeRoutes()
{
    return {
        { QStringLiteral("/login"), QStringLiteral("login"), false, noArguments,
            [](const QVariantMap&) -> QWidget* { return new LoginPage; } },
        plainPage<FilePage>(QStringLiteral("/file")),
        plainPage<PhotoPage>(QStringLiteral("/photo")),
        plainPage<PasswordPage>(QStringLiteral("/password")),
        plainPage<SubscribePage>(QStringLiteral("/subscribe")),
        plainPage<RecentlyPlayedPage>(QStringLiteral("/recentlyPlayed")),
        plainPage<FavoritesPage>(QStringLiteral("/favorites")),
        plainPage<MyProfilePage>(QStringLiteral("/myProfile")),
        plainPage<RecyclePage>(QStringLiteral("/recycle")),
        { QStringLiteral("/transferList"), QStringLiteral("transferList"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                // The list { 1 } applies only when the parameter is missing: "?status=2,3" gives 2
                // and 3, while "?status=x" gives an empty list.
                return QVariantMap { { QStringLiteral("status"),
                    statuses(q.statusList(QStringLiteral("status"), { 1 })) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new TransferListPage(values.value(QStringLiteral("status")).value<QList<int>>());
            } },
        plainPage<SettingsPage>(QStringLiteral("/settings")),
        { QStringLiteral("/calendar"), QStringLiteral("calendar"), true,
            [](const RouteQuery&) -> std::optional<QVariantMap> {
                // Read on each navigation, not when the table is made, so a user who signs in
                // later is still picked up. The test comes first because calling an empty
                // std::function throws.
                const qint64 userId = userIdSource() ? userIdSource()() : 0;
                return QVariantMap { { QStringLiteral("userId"), userId } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new DetailCalendar(values.value(QStringLiteral("userId")).toLongLong());
            } },
        { QStringLiteral("/manageOrder"), QStringLiteral("manageOrder"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                return QVariantMap { { QStringLiteral("status"),
                    statuses(q.statusList(QStringLiteral("status"), { 1 })) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new ManageOrderPage(values.value(QStringLiteral("status")).value<QList<int>>());
            } },
        { QStringLiteral("/manageImage"), QStringLiteral("manageImage"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                // The query spells its keys order_id and is_buyer, the map orderId and isBuyer.
                // "?order_id=12&is_buyer=true" gives 12 and true; without parameters the page is
                // still built, with 0 and false.
                return QVariantMap { { QStringLiteral("orderId"), q.integer(QStringLiteral("order_id")) },
                    { QStringLiteral("isBuyer"), q.flag(QStringLiteral("is_buyer")) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new ManageImagePage(values.value(QStringLiteral("orderId")).toLongLong(),
                    values.value(QStringLiteral("isBuyer")).toBool());
            } },
        { QStringLiteral("/editScript"), QStringLiteral("editScript"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                return QVariantMap { { QStringLiteral("orderId"), q.integer(QStringLiteral("order_id")) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new EditScriptPage(values.value(QStringLiteral("orderId")).toLongLong());
            } },
        { QStringLiteral("/manageContent"), QStringLiteral("manageContent"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                // The fallback here is status 0, where the order and transfer lists use 1.
                return QVariantMap { { QStringLiteral("status"),
                    statuses(q.statusList(QStringLiteral("status"), { 0 })) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new ManageContentPage(values.value(QStringLiteral("status")).value<QList<int>>());
            } },
        { QStringLiteral("/editContent"), QStringLiteral("editContent"), true,
            [](const RouteQuery& q) -> std::optional<QVariantMap> {
                return QVariantMap { { QStringLiteral("contentId"), q.integer(QStringLiteral("content_id")) } };
            },
            [](const QVariantMap& values) -> QWidget* {
                return new EditContentPage(values.value(QStringLiteral("contentId")).toLongLong());
            } },
        plainPage<ContactListPage>(QStringLiteral("/contactListPage")),
        plainPage<ChatGroupListPage>(QStringLiteral("/chatGroupListPage")),
        plainPage<ConversationListPage>(QStringLiteral("/conversationListPage")),
        { QStringLiteral("/chatPage"), QStringLiteral("chatPage"), true, conversationArguments,
            [](const QVariantMap& values) -> QWidget* {
                return new ChatPage(ChatPage::decode(values.value(QStringLiteral("selectedConversation")).toString()));
            } },
    };
}
} // namespace

// The list is const and lives until the program ends, so the pointers byPath and byName return
// stay valid; the router keeps them in its history entries.
const QList<RouteDefinition>& RouteTable::routes()
{
    static const QList<RouteDefinition> table = makeRoutes();
    return table;
}

// Compares the whole path, case included, so the caller has to cut off the query first. An unknown
// path gives null.
const RouteDefinition* RouteTable::byPath(const QString& path)
{
    for (const RouteDefinition& route : routes()) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

const RouteDefinition* RouteTable::byName(const QString& name)
{
    for (const RouteDefinition& route : routes()) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

// Takes effect at the next opening of the calendar, without remaking the table; a page already
// built keeps its id.
void RouteTable::setUserIdSource(std::function<qint64()> source) { userIdSource() = std::move(source); }
