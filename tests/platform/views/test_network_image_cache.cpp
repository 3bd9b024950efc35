/*
 * Loads pictures from a local TLS server through the process-wide NetworkImageCache and counts the
 * requests that arrive, which shows whether a picture came from the network or from a cache.
 * Before each test the cache is reset on the same folder and the request list is cleared, so
 * memory starts empty while files on disk carry over from one test to the next. Deliveries are
 * asynchronous, hence the QTRY checks.
 */
#include "SandboxServer.h"
#include "SuiteMain.h"
#include "platform/views/NetworkImageCache.h"
#include "services/core/TlsTrust.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kolvane::views;

namespace {
// The odd size, 8 by 6, is compared after loading, so a swapped or scaled picture would be
// noticed.
QByteArray png()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestNetworkImageCache : public QObject {
    Q_OBJECT
    SandboxServer m_server;
    QTemporaryDir m_cache;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_server.caFile(), &error), qPrintable(error));
        const QByteArray picture = png();
        // The max-age lets a cache reuse the answer for an hour without asking the server again;
        // the reload from disk is expected to make no request.
        m_server.on("GET", QStringLiteral("/a.png"), [picture](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::bytes(picture, "image/png");
            r.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600"));
            return r;
        });
        // The content type claims a PNG, so the picture can be rejected only by trying to decode
        // the body.
        m_server.on("GET", QStringLiteral("/broken.png"),
            [](const RecordedRequest&) { return SandboxResponse::bytes("not a picture", "image/png"); });
    }

    void init()
    {
        NetworkImageCache::instance().resetForTest(m_cache.path());
        m_server.clearRequests();
    }

    void onlySafeAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https") << "https://example.com/a.png" << true;
        // This row and the next share the http scheme but not the host, so the scheme alone cannot
        // decide the answer.
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/a.png" << true;
        QTest::newRow("remote http") << "http://example.com/a.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlySafeAddressesAreFetched()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        QCOMPARE(NetworkImageCache::isFetchable(QUrl(url)), fetched);
    }

    void aPictureIsFetchedOnceThenServedFromMemoryAndDisk()
    {
        const QUrl url = m_server.baseUrl().resolved(QUrl(QStringLiteral("a.png")));
        QObject receiver;
        QPixmap got;
        NetworkImageCache::instance().load(url, &receiver, [&got](const QPixmap& p) { got = p; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(got.size(), QSize(8, 6));
        QCOMPARE(m_server.requestsTo(QStringLiteral("/a.png")).size(), 1);

        // Emptied first, or the wait below would pass at once on the pixmap of the earlier load.
        got = QPixmap();
        NetworkImageCache::instance().load(url, &receiver, [&got](const QPixmap& p) { got = p; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(m_server.requestsTo(QStringLiteral("/a.png")).size(), 1);

        // A new run (empty memory, same folder) reads it from the disk cache.
        NetworkImageCache::instance().resetForTest(m_cache.path());
        got = QPixmap();
        NetworkImageCache::instance().load(url, &receiver, [&got](const QPixmap& p) { got = p; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(m_server.requestsTo(QStringLiteral("/a.png")).size(), 1);
    }

    void aBrokenPictureOrAGoneReceiverGetsNoCall()
    {
        bool called = false;
        QObject receiver;
        NetworkImageCache::instance().load(m_server.baseUrl().resolved(QUrl(QStringLiteral("broken.png"))), &receiver,
            [&called](const QPixmap&) { called = true; });
        auto* gone = new QObject;
        // The query makes this another address for the cache. Plain a.png may already be on disk
        // from an earlier test and would then cause no request, while two are expected below.
        NetworkImageCache::instance().load(m_server.baseUrl().resolved(QUrl(QStringLiteral("a.png?again"))), gone,
            [&called](const QPixmap&) { called = true; });
        // Deleted before the test goes back to the event loop, so the receiver is gone by the time
        // the answer arrives.
        delete gone;
        QTRY_COMPARE(m_server.requests().size(), 2);
        // The broken one is dropped; the good one arrives with nobody to take it.
        QTRY_VERIFY(!NetworkImageCache::instance()
                         .cached(m_server.baseUrl().resolved(QUrl(QStringLiteral("a.png?again"))))
                         .isNull());
        // Checked only once the good picture is in the cache, since an earlier look could pass
        // simply because nothing had arrived yet.
        QVERIFY(!called);
    }
};

KOLVANE_TEST_CLASS(TestNetworkImageCache)
#include "test_network_image_cache.moc"
