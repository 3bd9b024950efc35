#include "platform/network/SingleSend.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Not a QBuffer, on purpose: Qt reads a QBuffer's bytes directly and can
// always start them over.
class ReadOnceBody : public QIODevice {
public:
    explicit ReadOnceBody(std::unique_ptr<QIODevice> source)
        : m_source(std::move(source))
        , m_size(m_source->size() - m_source->pos())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Qt asks for the start again only to send the request again.
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_source->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    qint64 m_size;
};
} // namespace

QNetworkReply* SingleSend::send(
    QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    return send(network, request, verb, std::move(buffer));
}

QNetworkReply* SingleSend::send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
    std::unique_ptr<QIODevice> body)
{
    auto* once = new ReadOnceBody(std::move(body));
    QNetworkRequest manual(request);
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.sendCustomRequest(manual, verb, once);
    once->setParent(reply);
    return reply;
}

std::optional<QUrl> SingleSend::redirectTarget(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    if (!target.isValid() || target.host().isEmpty())
        return std::nullopt;
    const QString from = reply.url().scheme().toLower();
    const QString to = target.scheme().toLower();
    if (to != QLatin1String("https") && !(to == QLatin1String("http") && from == QLatin1String("http")))
        return std::nullopt;
    return target;
}
