#pragma once

#include "app_export.h"

#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace kolvane::views {

// Pictures fetched by address, kept in memory and in a disk cache so that a
// picture is downloaded once. Only https addresses are fetched (plain http
// only on a loopback host); others, and failures, give nothing.
class APP_EXPORT NetworkImageCache : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QPixmap&)>;

    static NetworkImageCache& instance();

    // Calls back on the event loop once the picture is there, and not at all
    // when it cannot be had or `receiver` is gone by then.
    void load(const QUrl& url, QObject* receiver, Callback callback);
    // The picture when it is already in memory.
    QPixmap cached(const QUrl& url) const { return m_memory.value(url); }

    static bool isFetchable(const QUrl& url);
    // How a request for an address is made; some hosts are reached through
    // another connection address (the object store's loopback double).
    using RequestFactory = std::function<QNetworkRequest(const QUrl& url)>;
    void setRequestFactory(RequestFactory factory) { m_requestFactory = std::move(factory); }
    // Another disk cache folder and an empty memory (tests).
    void resetForTest(const QString& cacheDirectory);

private:
    explicit NetworkImageCache(QObject* parent = nullptr);
    void setCacheDirectory(const QString& directory);

    struct Waiter {
        QPointer<QObject> receiver;
        Callback callback;
    };
    QNetworkAccessManager* m_network;
    QHash<QUrl, QPixmap> m_memory;
    QHash<QUrl, QList<Waiter>> m_waiting;
    RequestFactory m_requestFactory;
};

} // namespace kolvane::views
