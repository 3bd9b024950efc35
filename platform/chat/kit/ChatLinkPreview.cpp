/*
 * Fetches the page behind a message's first web address and keeps its title and description, or
 * the fact that this failed, in the message's local data. ensure starts fetchAndKeep, which awaits
 * fetch, merges the result in with withPreview, stores it through the chat client and publishes
 * the changed message. fetch follows redirects by hand, so that isWebUrl and allowedHost judge
 * each target before it is requested. m_running holds the ids being fetched, and m_generation lets
 * a coroutine that was suspended across a reset notice this and stop.
 */
#include "platform/chat/kit/ChatLinkPreview.h"

#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatLinkPage.h"
#include "platform/chat/kit/ChatMessageUpdates.h"
#include "platform/json/JsonText.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

using ordered_json = nlohmann::ordered_json;

namespace kolvane::chat {

namespace {
// A name lookup that can be waited for with a time-out and is dropped when
// nobody waits any more.
class HostLookup : public QObject {
    Q_OBJECT
public:
    void start(const QString& host)
    {
        m_id = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) { emit done(info); });
    }
    ~HostLookup() override
    {
        // m_id stays -1 until start has run, so an object that never looked anything up aborts
        // nothing.
        if (m_id >= 0)
            QHostInfo::abortHostLookup(m_id);
    }

Q_SIGNALS:
    void done(const QHostInfo& info);

private:
    int m_id = -1;
};

// The url is filled in because stored treats a preview without one as absent; with it the failure
// counts as kept, and needsFetch answers false.
ChatLinkPreviewData failure(const QString& url)
{
    ChatLinkPreviewData preview;
    preview.url = url;
    preview.failed = true;
    return preview;
}

// The IPv4 address that an IPv6 address stands for by its form: mapped
// (::ffff:a.b.c.d), compatible (::a.b.c.d), NAT64 (64:ff9b::a.b.c.d) and 6to4
// (2002:aabb:ccdd::). Each reaches that IPv4 host, so each is judged as it.
std::optional<QHostAddress> embeddedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const auto zero = [&bytes](int from, int to) {
        for (int i = from; i < to; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    const auto ipv4At = [&bytes](int at) {
        return QHostAddress(quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 | quint32(bytes[at + 2]) << 8
            | quint32(bytes[at + 3]));
    };
    if (zero(0, 10) && ((bytes[10] == 0xff && bytes[11] == 0xff) || (bytes[10] == 0 && bytes[11] == 0)))
        return ipv4At(12);
    if (bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xff && bytes[3] == 0x9b && zero(4, 12))
        return ipv4At(12);
    if (bytes[0] == 0x20 && bytes[1] == 0x02)
        return ipv4At(2);
    return std::nullopt;
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A URL that carries a user name or password is refused, as is one without a host.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.userInfo().isEmpty();
}

QString text(const ordered_json& object, const char* key)
{
    // A missing key and a value of another type both read as empty, so odd local data does not
    // make get throw.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

ChatLinkPreview& ChatLinkPreview::instance()
{
    static ChatLinkPreview preview;
    return preview;
}

void ChatLinkPreview::resetForTest()
{
    // Coroutines suspended now see a changed generation when they resume, and leave without
    // publishing or touching m_running, which may by then hold the same id for a new fetch.
    // m_underWay is left as it is, since their guards still count it down.
    ++m_generation;
    m_policy = nullptr;
    m_running.clear();
    m_started = 0;
}

bool ChatLinkPreview::isPublicAddress(const QHostAddress& given)
{
    if (given.isNull())
        return false;
    // The checks below judge the embedded IPv4 address when there is one, so the subnet list
    // applies to the IPv6 spellings too.
    const QHostAddress address = embeddedIPv4(given).value_or(given);
    if (address.isLoopback() || address.isLinkLocal() || address.isMulticast() || address.isBroadcast()
        || address.isUniqueLocalUnicast() || address.isSiteLocal() || address == QHostAddress::AnyIPv4
        || address == QHostAddress::AnyIPv6)
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        static const QList<QPair<QHostAddress, int>> reserved = {
            QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
            QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
            QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
            QHostAddress::parseSubnet(QStringLiteral("192.0.0.0/24")),
            QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
            QHostAddress::parseSubnet(QStringLiteral("198.18.0.0/15")),
            QHostAddress::parseSubnet(QStringLiteral("240.0.0.0/4")),
        };
        for (const auto& net : reserved)
            if (address.isInSubnet(net))
                return false;
    }
    return true;
}

QString ChatLinkPreview::firstAddress(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral("(https?://[^\\s<>\"']+)"), QRegularExpression::CaseInsensitiveOption);
    // The match runs up to the next white space, angle bracket or quote. Without a match the
    // capture is empty, which needsFetch reads as no address.
    return address.match(text).captured(1);
}

std::optional<ChatLinkPreviewData> ChatLinkPreview::stored(const QString& localCustomData)
{
    if (localCustomData.isEmpty())
        return std::nullopt;
    const auto json = JsonText::read(localCustomData).value_or(ordered_json());
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("linkPreview");
    if (it == json.end() || !it->is_object())
        return std::nullopt;
    ChatLinkPreviewData preview;
    preview.url = text(*it, "url");
    preview.title = text(*it, "title");
    preview.description = text(*it, "description");
    const auto failed = it->find("failed");
    // The type is checked before get, which would throw on a value that is not a boolean; a
    // missing or odd value counts as not failed.
    preview.failed = failed != it->end() && failed->is_boolean() && failed->get<bool>();
    if (preview.isEmpty())
        return std::nullopt;
    return preview;
}

bool ChatLinkPreview::needsFetch(const ChatMessage& message)
{
    if (message.msgID.isEmpty() || !message.textElem || firstAddress(message.textElem->text).isEmpty())
        return false;
    if (message.localCustomData.isEmpty())
        return true;
    // Data that is not an object must stop here, because withPreview would replace it with a fresh
    // object and its content would be lost.
    const auto json = JsonText::read(message.localCustomData).value_or(ordered_json());
    // Unreadable local data counts as no preview, and nothing is fetched.
    if (!json.is_object())
        return false;
    return !stored(message.localCustomData).has_value();
}

QString ChatLinkPreview::withPreview(const QString& localCustomData, const ChatLinkPreviewData& preview)
{
    auto json = JsonText::read(localCustomData).value_or(ordered_json());
    if (!json.is_object())
        json = ordered_json::object();
    ordered_json kept = ordered_json::object();
    kept["url"] = preview.url.toStdString();
    kept["title"] = preview.title.toStdString();
    kept["description"] = preview.description.toStdString();
    kept["failed"] = preview.failed;
    // An earlier preview is replaced as a whole and the other keys stay: an object holding "a"
    // ends up with "a" and "linkPreview".
    json["linkPreview"] = kept;
    return QString::fromStdString(json.dump());
}

void ChatLinkPreview::ensure(const ChatMessage& message)
{
    if (!needsFetch(message) || m_running.contains(message.msgID))
        return;
    // Entered before the coroutine starts, because that runs at once up to its first real wait and
    // removes the id itself. In the other order, a fetch that fails without waiting would leave
    // its id behind and block the message.
    m_running.insert(message.msgID);
    fetchAndKeep(message, firstAddress(message.textElem->text));
}

// Takes its arguments by value: ensure does not await the task, so the caller's message may be
// gone when the coroutine resumes.
QCoro::Task<> ChatLinkPreview::fetchAndKeep(ChatMessage message, QString url)
{
    ++m_underWay;
    // The guard counts down on every way out, the early returns after a reset included.
    const auto ended = qScopeGuard([this] { --m_underWay; });
    const quint64 generation = m_generation;
    // Tasks named, not temporaries of the co_await expressions (g++ 12 destroys those twice).
    auto fetching = fetch(url);
    const ChatLinkPreviewData preview = co_await fetching;
    if (generation != m_generation)
        co_return;
    m_running.remove(message.msgID);
    message.localCustomData = withPreview(message.localCustomData, preview);
    auto keeping = ChatKitCore::instance().sdk().setLocalCustomData(message.msgID, message.localCustomData);
    const ChatResult<> kept = co_await keeping;
    // A preview that could not be stored is not announced. Its id has already left m_running, so a
    // later ensure may try again.
    if (generation != m_generation || !kept.ok())
        co_return;
    ChatMessageUpdates::instance().publish(message);
}

QCoro::Task<bool> ChatLinkPreview::allowedHost(QString host, int timeoutMs)
{
    const AddressPolicy policy = m_policy ? m_policy : AddressPolicy(&ChatLinkPreview::isPublicAddress);
    QList<QHostAddress> addresses;
    const QHostAddress literal(host);
    // A numeric host needs no lookup but still goes through the policy below.
    if (!literal.isNull()) {
        addresses.append(literal);
    } else {
        auto lookup = std::make_unique<HostLookup>();
        // Listening is set up before the lookup starts, so that the answer cannot slip past.
        auto answered = qCoro(lookup.get(), &HostLookup::done, std::chrono::milliseconds(std::max(1, timeoutMs)));
        lookup->start(host);
        const auto info = co_await answered;
        // An empty info means that the time ran out; leaving then destroys the lookup object,
        // which aborts the query.
        if (!info || info->error() != QHostInfo::NoError)
            co_return false;
        addresses = info->addresses();
    }
    if (addresses.isEmpty())
        co_return false;
    // One refused address turns the whole host down, since a connection might pick any of those
    // the name resolves to.
    for (const QHostAddress& address : std::as_const(addresses))
        if (!policy(address))
            co_return false;
    co_return true;
}

QCoro::Task<ChatLinkPreviewData> ChatLinkPreview::fetch(QString url)
{
    ++m_started;
    QElapsedTimer clock;
    clock.start();
    // One clock runs across the hops: when the first has taken 1200 ms, 3800 ms are left to hand
    // on.
    const auto remaining = [&clock] { return TimeoutMs - static_cast<int>(clock.elapsed()); };
    QUrl current(url, QUrl::StrictMode);
    // A manager of its own: a jar that is thrown away, and no cache.
    auto network = std::make_unique<QNetworkAccessManager>();
    // Hop 0 is the given address, so at most 4 requests go out. A redirect in answer to the fourth
    // ends the loop and reaches the failure below it.
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        if (!isWebUrl(current) || remaining() <= 0)
            co_return failure(url);
        // The addresses are looked up here and the connection below reuses the
        // same lookup from Qt's host cache.
        auto checking = allowedHost(current.host(), remaining());
        const bool allowed = co_await checking;
        if (!allowed || remaining() <= 0)
            co_return failure(url);
        QNetworkRequest request(current);
        // A transfer time-out of 0 means none at all in Qt, hence the floor of 1 ms.
        request.setTransferTimeout(std::max(1, remaining()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setRawHeader("Accept", "text/html");
        QNetworkReply* reply = network->get(request);
        // Aborting finishes the reply with an error, so an oversized page wakes the wait below and
        // ends as a failure.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > MaxBytes)
                reply->abort();
        });
        auto finishing = qCoro(reply).waitForFinished();
        co_await finishing;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray location = reply->rawHeader("Location");
        // One byte more than the limit is asked for: 524289 bytes read show that the page is too
        // long, while one of exactly 524288 passes.
        const QByteArray body = ok && reply->isOpen() ? reply->read(MaxBytes + 1) : QByteArray();
        reply->deleteLater();
        if (ok && status >= 300 && status < 400 && !location.isEmpty()) {
            // Location may be relative: a bare path keeps the scheme and host of the current
            // address. The result is checked at the top of the next round.
            current = current.resolved(QUrl(QString::fromUtf8(location)));
            continue;
        }
        // A redirect without a Location also ends here, as its status is outside 200 to 299.
        if (!ok || status < 200 || status >= 300 || body.size() > MaxBytes)
            co_return failure(url);
        // A page is a stranger's and may be made to be slow to read: never on the event loop.
        QFuture<ChatLinkPreviewData> reading = ChatLinkPage::readAside(url, body);
        co_return co_await reading;
    }
    co_return failure(url);
}

} // namespace kolvane::chat

#include "ChatLinkPreview.moc"
