#include "widgets/RoundAvatar.h"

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

void RoundAvatar::setUrl(const QString& url)
{
    m_personIcon = false;
    m_picture = QPixmap();
    m_url = url;
    update();
    if (!url.isEmpty())
        fetch(url);
}

void RoundAvatar::showPersonIcon()
{
    m_url.clear();
    m_picture = QPixmap();
    m_personIcon = true;
    update();
}

QCoro::Task<> RoundAvatar::fetch(QString url)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(10000);
    QPointer<RoundAvatar> self(this);
    QNetworkReply* reply = m_network->get(request);
    co_await reply;
    reply->deleteLater();
    if (!self || self->m_url != url)
        co_return;
    QPixmap picture;
    if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll())) {
        m_picture = picture;
        update();
    }
}

void RoundAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, QColor(0x5A, 0x5A, 0x5A));
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        painter.drawPixmap(rect(), m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return;
    }
    if (m_personIcon) {
        // Head and shoulders.
        const qreal d = width();
        painter.setClipPath(circle);
        painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(d * 0.32, d * 0.18, d * 0.36, d * 0.36));
        painter.drawEllipse(QRectF(d * 0.15, d * 0.6, d * 0.7, d * 0.6));
    }
}
