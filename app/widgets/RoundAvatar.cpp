#include "widgets/RoundAvatar.h"

#include "services/core/TlsTrust.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

RoundAvatar::RoundAvatar(int diameter, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

RoundAvatar::~RoundAvatar()
{
    // The fetch ends with the avatar: no routine stays suspended on a reply
    // that would never finish.
    m_leaving = true;
    abortFetch();
}

QNetworkAccessManager& RoundAvatar::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        // Among the application's last clean-ups, while the application
        // object still exists for its closing TLS connections.
        qAddPostRoutine([] { delete manager.data(); });
    }
    return *manager;
}

int& RoundAvatar::fetchesInFlight()
{
    static int count = 0;
    return count;
}

int RoundAvatar::pendingFetches() { return fetchesInFlight(); }

void RoundAvatar::abortFetch()
{
    if (QPointer<QNetworkReply> reply = std::exchange(m_reply, nullptr))
        reply->abort();
}

void RoundAvatar::setUrl(const QString& url)
{
    abortFetch();
    m_personIcon = false;
    m_picture = QPixmap();
    m_url = url;
    update();
    if (url.isEmpty())
        return;
    // Pictures from outside come over https only (loopback http for tests).
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !TlsTrust::isAcceptableUrl(address))
        return;
    fetch(address);
}

void RoundAvatar::showPersonIcon()
{
    abortFetch();
    m_url.clear();
    m_picture = QPixmap();
    m_personIcon = true;
    update();
}

QCoro::Task<> RoundAvatar::fetch(QUrl address)
{
    ++fetchesInFlight();
    QNetworkRequest request(address);
    request.setTransferTimeout(10000);
    QPointer<RoundAvatar> self(this);
    // The reply must outlive the avatar until it has finished, so that the
    // routine waiting on it always resumes: it belongs to a manager of the
    // process, not to the avatar.
    QPointer<QNetworkReply> reply = network().get(request);
    m_reply = reply;
    co_await qCoro(reply.data()).waitForFinished();
    --fetchesInFlight();
    if (!reply)
        co_return;
    reply->deleteLater();
    if (!self || self->m_leaving || self->m_reply != reply)
        co_return;
    self->m_reply = nullptr;
    QPixmap picture;
    if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll())) {
        self->m_picture = picture;
        self->update();
    }
}

void RoundAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, palette().color(QPalette::Mid));
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        painter.drawPixmap(rect(), m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return;
    }
    if (m_personIcon) {
        // Head and shoulders.
        const qreal d = width();
        painter.setClipPath(circle);
        painter.setBrush(palette().color(QPalette::Light));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(d * 0.32, d * 0.18, d * 0.36, d * 0.36));
        painter.drawEllipse(QRectF(d * 0.15, d * 0.6, d * 0.7, d * 0.6));
    }
}
