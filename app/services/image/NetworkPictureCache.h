#pragma once

#include "app_export.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <deque>

class QNetworkAccessManager;

// Pictures from addresses (covers, avatars), kept decoded at the size they are
// shown at. A view asks with `picture`; a miss starts one download (https
// only, loopback http aside) whose bytes are decoded and cropped to fill that
// size on a worker, so the event loop never decodes; `ready` then tells the
// view to ask again. Decoded pictures are kept up to a memory budget, the
// least recently used dropped first; failures are remembered for the run.
class APP_EXPORT NetworkPictureCache : public QObject {
    Q_OBJECT
public:
    static NetworkPictureCache& instance();
    ~NetworkPictureCache() override;

    static constexpr int MaxParallel = 6;
    static constexpr qint64 MaxBytes = 20 * 1024 * 1024; // one picture's download
    static constexpr int BudgetBytes = 96 * 1024 * 1024;

    // The picture at exactly `size` (scaled to fill, centre cropped) when it
    // is ready; a null image meanwhile, and for a failed or unusable address.
    QImage picture(const QString& url, const QSize& size);
    bool hasFailed(const QString& url, const QSize& size) const;
    // Downloads queued or running.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // Scales to fill `size` while decoding and crops the centre; null when
    // the bytes are no picture. Safe on any thread.
    static QImage decodeToFill(const QByteArray& bytes, const QSize& size);

    void resetForTest();

Q_SIGNALS:
    void ready(const QString& url);

private:
    NetworkPictureCache();
    struct Request {
        QString url;
        QSize size;
    };
    void pump();
    void load(Request request);
    void closeNetwork();
    static QString keyOf(const QString& url, const QSize& size);

    QNetworkAccessManager* m_network = nullptr;
    // The application is ending: no download starts any more.
    bool m_closed = false;
    QCache<QString, QImage> m_pictures;
    QHash<QString, bool> m_pending; // key → in flight or queued
    QHash<QString, bool> m_failed;
    std::deque<Request> m_queue;
    int m_running = 0;
    quint64 m_epoch = 0;
};
