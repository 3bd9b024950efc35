/*
 * Checks DecryptServe::decryptAES, which takes a Base64 payload and a raw key and gives back text.
 * Payloads sealed by PayloadCipher make the round trip, a fixed vector pins the format apart from
 * that helper, and altered copies of one good payload have to end in DecryptError. The cases share
 * a constant key and keep no state between them.
 */
#include "PayloadCipher.h"
#include "SuiteMain.h"
#include "services/core/DecryptServe.h"

#include <QTest>

namespace {
// 32 bytes, the AES-256 key length. The fixed vector below was made with this very key, so
// changing it breaks that case.
const QByteArray Key = "0123456789abcdefghijklmnopqrstuv";
}

class TestDecryptServe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWhatTheServerSealed()
    {
        const QByteArray plain = R"({"Encrypt":"盐","n":1})";
        const QByteArray payload = PayloadCipher::encrypt(plain, Key);
        QCOMPARE(DecryptServe::decryptAES(QString::fromLatin1(payload), Key), QString::fromUtf8(plain));
    }

    void anIndependentVectorDecrypts()
    {
        // Made once with Python's cryptography package (Debian's
        // python3-cryptography 38), not with our own sealing:
        //   AESGCM(b"0123456789abcdefghijklmnopqrstuv").encrypt(bytes(range(0xa0, 0xac)),
        //       '{"Encrypt":"盐","n":1}'.encode(), None), Base64 of nonce + ciphertext + tag.
        const QString payload = QStringLiteral("oKGio6SlpqeoqaqrThv0HQVCcN4XoycHfdoLQnr6dL7PXSA2tyYBjQzF7Hyff+wo7bLZ");
        QCOMPARE(DecryptServe::decryptAES(payload, Key), QStringLiteral(R"({"Encrypt":"盐","n":1})"));
    }

    void malformedPayloadsAreErrors_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QByteArray>("key");
        const QByteArray good = PayloadCipher::encrypt("secret text", Key);
        QByteArray tampered = QByteArray::fromBase64(good);
        // With the 12-byte nonce in front, index 14 is the third ciphertext byte: the 11 bytes of
        // text fill 12 to 22 and the tag follows.
        tampered[14] = static_cast<char>(tampered[14] ^ 0x01);
        QByteArray badTag = QByteArray::fromBase64(good);
        badTag[badTag.size() - 1] = static_cast<char>(badTag[badTag.size() - 1] ^ 0x80);
        QTest::newRow("not base64") << "@@@not base64@@@" << Key;
        QTest::newRow("empty") << "" << Key;
        QTest::newRow("shorter than a nonce") << QString::fromLatin1(QByteArray(8, 'a').toBase64()) << Key;
        QTest::newRow("ciphertext changed") << QString::fromLatin1(tampered.toBase64()) << Key;
        QTest::newRow("tag changed") << QString::fromLatin1(badTag.toBase64()) << Key;
        // Also 32 bytes, so its length is accepted and only the tag check can refuse it.
        QTest::newRow("other key") << QString::fromLatin1(good) << QByteArray("vutsrqponmlkjihgfedcba9876543210");
        QTest::newRow("short key") << QString::fromLatin1(good) << QByteArray("short");
    }
    void malformedPayloadsAreErrors()
    {
        QFETCH(QString, payload);
        QFETCH(QByteArray, key);
        bool thrown = false;
        try {
            DecryptServe::decryptAES(payload, key);
        } catch (const DecryptError& e) {
            thrown = true;
            QVERIFY2(!QByteArray(e.what()).contains(Key), "the key must not appear in an error");
        }
        QVERIFY(thrown);
    }

    void malformedUtf8BecomesReplacementCharacters()
    {
        const QByteArray payload = PayloadCipher::encrypt(QByteArray("ok\xff"), Key);
        // 0xFF never occurs in UTF-8. The tag still matches, so this is a matter of text
        // conversion and not a DecryptError.
        QCOMPARE(DecryptServe::decryptAES(QString::fromLatin1(payload), Key), QStringLiteral("ok\uFFFD"));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestDecryptServe)
#include "tst_decrypt_serve.moc"
