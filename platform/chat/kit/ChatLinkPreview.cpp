#include "platform/chat/kit/ChatLinkPreview.h"

#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageUpdates.h"
#include "platform/json/JsonText.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

using ordered_json = nlohmann::ordered_json;

namespace kolvane::chat {

namespace {
constexpr int MaxTitle = 200;
constexpr int MaxDescription = 300;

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
        if (m_id >= 0)
            QHostInfo::abortHostLookup(m_id);
    }

Q_SIGNALS:
    void done(const QHostInfo& info);

private:
    int m_id = -1;
};

QString plain(const QString& html, int limit)
{
    // Titles and attribute values are text with character references, never markup.
    QString raw = html;
    raw.replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    QString text = QTextDocumentFragment::fromHtml(raw).toPlainText().simplified();
    if (text.size() > limit)
        text = text.left(limit - 1) + QChar(0x2026);
    return text;
}

QString attribute(const QString& tag, const QString& name)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tag);
    if (!m.hasMatch())
        return {};
    for (int i = 2; i <= 4; ++i)
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    return {};
}

ChatLinkPreviewData parsePage(const QString& url, const QByteArray& body)
{
    const QString page = QString::fromUtf8(body);
    ChatLinkPreviewData preview;
    preview.url = url;
    QString ogTitle;
    QString ogDescription;
    QString description;
    static const QRegularExpression meta(
        QStringLiteral("<meta\\b(?:[^>\"']|\"[^\"]*\"|'[^']*')*>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = meta.globalMatch(page); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QString key
            = (attribute(tag, QStringLiteral("property")) + attribute(tag, QStringLiteral("name"))).toLower();
        const QString content = attribute(tag, QStringLiteral("content"));
        if (key == QLatin1String("og:title") && ogTitle.isEmpty())
            ogTitle = content;
        else if (key == QLatin1String("og:description") && ogDescription.isEmpty())
            ogDescription = content;
        else if (key == QLatin1String("description") && description.isEmpty())
            description = content;
    }
    static const QRegularExpression title(QStringLiteral("<title\\b[^>]*>(.*?)</title>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString titleText = title.match(page).captured(1);
    preview.title = plain(!ogTitle.isEmpty() ? ogTitle : titleText, MaxTitle);
    preview.description = plain(!ogDescription.isEmpty() ? ogDescription : description, MaxDescription);
    preview.failed = preview.title.isEmpty() && preview.description.isEmpty();
    return preview;
}

ChatLinkPreviewData failure(const QString& url)
{
    ChatLinkPreviewData preview;
    preview.url = url;
    preview.failed = true;
    return preview;
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.userInfo().isEmpty();
}

QString text(const ordered_json& object, const char* key)
{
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
    ++m_generation;
    m_policy = nullptr;
    m_running.clear();
    m_started = 0;
}

bool ChatLinkPreview::isPublicAddress(const QHostAddress& given)
{
    if (given.isNull())
        return false;
    QHostAddress address = given;
    bool mapped = false;
    const quint32 v4 = given.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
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
    json["linkPreview"] = kept;
    return QString::fromStdString(json.dump());
}

void ChatLinkPreview::ensure(const ChatMessage& message)
{
    if (!needsFetch(message) || m_running.contains(message.msgID))
        return;
    m_running.insert(message.msgID);
    fetchAndKeep(message, firstAddress(message.textElem->text));
}

QCoro::Task<> ChatLinkPreview::fetchAndKeep(ChatMessage message, QString url)
{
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
    if (generation != m_generation || !kept.ok())
        co_return;
    ChatMessageUpdates::instance().publish(message);
}

QCoro::Task<bool> ChatLinkPreview::allowedHost(QString host, int timeoutMs)
{
    const AddressPolicy policy = m_policy ? m_policy : AddressPolicy(&ChatLinkPreview::isPublicAddress);
    QList<QHostAddress> addresses;
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        addresses.append(literal);
    } else {
        auto lookup = std::make_unique<HostLookup>();
        auto answered = qCoro(lookup.get(), &HostLookup::done, std::chrono::milliseconds(std::max(1, timeoutMs)));
        lookup->start(host);
        const auto info = co_await answered;
        if (!info || info->error() != QHostInfo::NoError)
            co_return false;
        addresses = info->addresses();
    }
    if (addresses.isEmpty())
        co_return false;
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
    const auto remaining = [&clock] { return TimeoutMs - static_cast<int>(clock.elapsed()); };
    QUrl current(url, QUrl::StrictMode);
    // A manager of its own: a jar that is thrown away, and no cache.
    auto network = std::make_unique<QNetworkAccessManager>();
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
        request.setTransferTimeout(std::max(1, remaining()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setRawHeader("Accept", "text/html");
        QNetworkReply* reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > MaxBytes)
                reply->abort();
        });
        auto finishing = qCoro(reply).waitForFinished();
        co_await finishing;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray location = reply->rawHeader("Location");
        const QByteArray body = ok && reply->isOpen() ? reply->read(MaxBytes + 1) : QByteArray();
        reply->deleteLater();
        if (ok && status >= 300 && status < 400 && !location.isEmpty()) {
            current = current.resolved(QUrl(QString::fromUtf8(location)));
            continue;
        }
        if (!ok || status < 200 || status >= 300 || body.size() > MaxBytes)
            co_return failure(url);
        co_return parsePage(url, body);
    }
    co_return failure(url);
}

} // namespace kolvane::chat

#include "ChatLinkPreview.moc"
