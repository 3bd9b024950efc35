#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace kolvane::chat {

// What a text message's first address showed when it was fetched: kept with
// the message on this device. A failed fetch is kept too (failed, no title),
// so it is not tried again.
struct APP_EXPORT ChatLinkPreviewData {
    QString url;
    QString title;
    QString description;
    bool failed = false;

    bool isEmpty() const { return url.isEmpty(); }
    bool operator==(const ChatLinkPreviewData&) const = default;
};

// The link preview of text messages. A peer chooses the address, so the fetch
// is held tight: http or https only; every address the name resolves to, at
// the start and after each of at most 3 redirects, must be a public one (no
// loopback, private, link-local, multicast or unspecified address); 5 s in all;
// at most 512 KiB read; no cookies sent or kept. Only the page's title and
// description are taken, as plain text.
class APP_EXPORT ChatLinkPreview : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 5000;
    static constexpr qint64 MaxBytes = 512 * 1024;
    static constexpr int MaxRedirects = 3;

    using AddressPolicy = std::function<bool(const QHostAddress&)>;

    static ChatLinkPreview& instance();

    // The real policy: a public unicast address.
    static bool isPublicAddress(const QHostAddress& address);
    // Tests let the loopback doubles through; nothing else changes.
    void setAddressPolicy(AddressPolicy policy) { m_policy = std::move(policy); }
    void resetForTest();

    // The first http(s) address in a text, or empty.
    static QString firstAddress(const QString& text);
    // The preview kept in a message's local data: nothing when there is none
    // yet; unreadable data (not a JSON object) gives nothing as well.
    static std::optional<ChatLinkPreviewData> stored(const QString& localCustomData);
    // Whether a text message still needs its fetch: it has an id and an
    // address, and its local data is empty or readable without a preview.
    static bool needsFetch(const ChatMessage& message);
    // The local data with the preview put in; other keys are kept.
    static QString withPreview(const QString& localCustomData, const ChatLinkPreviewData& preview);

    // Fetches the preview of the message once (not while one runs for it),
    // keeps it with the message and announces the updated message.
    void ensure(const ChatMessage& message);
    // One fetch under the policy; a failure comes back as `failed`.
    QCoro::Task<ChatLinkPreviewData> fetch(QString url);

    int fetchesStarted() const { return m_started; }
    // Previews fetched and kept by `ensure` that have not ended yet.
    int previewsUnderWay() const { return m_underWay; }

private:
    ChatLinkPreview() = default;
    QCoro::Task<> fetchAndKeep(ChatMessage message, QString url);
    QCoro::Task<bool> allowedHost(QString host, int timeoutMs);

    AddressPolicy m_policy;
    QSet<QString> m_running;
    int m_started = 0;
    int m_underWay = 0;
    quint64 m_generation = 0;
};

} // namespace kolvane::chat
