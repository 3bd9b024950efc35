/*
 * Runs RoundAvatar against a local HTTPS server to check that a picture is fetched and drawn, that
 * plain http starts no fetch, and that a fetch ends with its avatar or its address. One server
 * with a trusted certificate serves the whole class, and its request record is cleared before each
 * test so that counts start at zero.
 */
#include "SandboxServer.h"
#include "SuiteMain.h"
#include "services/core/TlsTrust.h"
#include "widgets/RoundAvatar.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTest>

class TestRoundAvatar : public QObject {
    Q_OBJECT
    SandboxServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_server.caFile(), &error), qPrintable(error));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        picture.save(&png, "PNG");
        const QByteArray bytes = png.data();
        // The handler keeps its own copy of the bytes, as the buffer ends with this method.
        m_server.on(
            "GET", "/face.png", [bytes](const RecordedRequest&) { return SandboxResponse::bytes(bytes, "image/png"); });
        m_server.on("GET", "/slow.png", [](const RecordedRequest&) {
            SandboxResponse r;
            r.never = true;
            return r;
        });
    }
    void init() { m_server.clearRequests(); }

    void fetchesAPictureOverHttps()
    {
        RoundAvatar avatar(24);
        avatar.setUrl(m_server.baseUrl().toString() + "face.png");
        QTRY_COMPARE(RoundAvatar::pendingFetches(), 0);
        QCOMPARE(m_server.requestsTo("/face.png").size(), 1);
        // The middle of the avatar, away from its round edge.
        const QImage shown = avatar.grab().toImage();
        QCOMPARE(shown.pixelColor(12, 12), QColor(Qt::red));
    }

    // Pictures from outside come over https only.
    void aPlainHttpAddressIsNotFetched()
    {
        RoundAvatar avatar(24);
        avatar.setUrl(QStringLiteral("http://avatars.example.com/face.png"));
        // Read without waiting, right after setUrl: the address is kept, but no fetch may have
        // begun.
        QCOMPARE(RoundAvatar::pendingFetches(), 0);
        QCOMPARE(avatar.url(), QStringLiteral("http://avatars.example.com/face.png"));
    }

    // Sign-out takes the shell and its avatar while the picture is on its way.
    void theFetchEndsWhenTheAvatarGoes()
    {
        auto* avatar = new RoundAvatar(24);
        avatar->setUrl(m_server.baseUrl().toString() + "slow.png");
        // Once the request has reached the server, the delete below interrupts a fetch that is
        // truly under way.
        QTRY_COMPARE(m_server.requestsTo("/slow.png").size(), 1);
        QCOMPARE(RoundAvatar::pendingFetches(), 1);
        delete avatar;
        QTRY_COMPARE(RoundAvatar::pendingFetches(), 0);
    }

    void aNewAddressEndsTheOldFetch()
    {
        RoundAvatar avatar(24);
        avatar.setUrl(m_server.baseUrl().toString() + "slow.png");
        QTRY_COMPARE(m_server.requestsTo("/slow.png").size(), 1);
        avatar.setUrl(m_server.baseUrl().toString() + "face.png");
        // The slow picture gets no answer, so a count of zero means its fetch was dropped, not
        // completed.
        QTRY_COMPARE(RoundAvatar::pendingFetches(), 0);
        QCOMPARE(avatar.grab().toImage().pixelColor(12, 12), QColor(Qt::red));
    }
};

KOLVANE_TEST_CLASS(TestRoundAvatar)
#include "test_round_avatar.moc"
