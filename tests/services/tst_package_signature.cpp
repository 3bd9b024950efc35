/*
 * Tests Ed25519 signature checks on package bytes, held in memory or in a file. KeyPair generates
 * a throwaway key with OpenSSL, signs whatever a test hands it and offers the public half as PEM
 * and as raw Base64. The tests then spoil one input at a time, so a refusal can be traced to it.
 * Files are checked both by the direct call and by the coroutine that works off the event loop,
 * and the two must agree.
 */
#include "SuiteMain.h"
#include "services/core/PackageSignature.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
// Owns the OpenSSL key and frees it in the destructor. A copy would free the same key twice, so
// hand it around by pointer or reference, as make() does with its unique_ptr.
struct KeyPair {
    QString publicPem;
    QString publicRawBase64;
    EVP_PKEY* key = nullptr;
    ~KeyPair() { EVP_PKEY_free(key); }

    QByteArray sign(const QByteArray& content) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // An Ed25519 signature is 64 bytes long. The length variable tells OpenSSL the room
        // available and receives the size written.
        QByteArray signature(64, '\0');
        size_t length = 64;
        // The digest stays null because Ed25519 does its own hashing, and OpenSSL then takes the
        // message in a single EVP_DigestSign call, not in update steps.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()));
        EVP_MD_CTX_free(ctx);
        return signature;
    }

    static std::unique_ptr<KeyPair> make()
    {
        auto pair = std::make_unique<KeyPair>();
        pair->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, pair->key);
        char* data = nullptr;
        // data points into the buffer owned by the BIO and has no terminator to rely on, so the
        // text is copied by its size before BIO_free().
        const long size = BIO_get_mem_data(bio, &data);
        pair->publicPem = QString::fromLatin1(data, size);
        BIO_free(bio);
        unsigned char raw[32];
        size_t rawLength = 32;
        // The raw public key is 32 bytes, which become 44 characters of Base64 without any PEM
        // lines around them.
        EVP_PKEY_get_raw_public_key(pair->key, raw, &rawLength);
        pair->publicRawBase64 = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), 32).toBase64());
        return pair;
    }
};
} // namespace

class TestPackageSignature : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verifiesWithEitherKeyForm()
    {
        const auto signer = KeyPair::make();
        const QByteArray package = "package bytes";
        const QByteArray signature = signer->sign(package);
        QVERIFY(PackageSignature::verify(package, signature, signer->publicPem));
        QVERIFY(PackageSignature::verify(package, signature, signer->publicRawBase64));
    }

    void refusesWhatDoesNotVerify()
    {
        const auto signer = KeyPair::make();
        const auto stranger = KeyPair::make();
        const QByteArray package = "package bytes";
        const QByteArray signature = signer->sign(package);
        QVERIFY(!PackageSignature::verify(package + "x", signature, signer->publicPem));
        // A well-formed signature over the same bytes, but made with another key.
        QVERIFY(!PackageSignature::verify(package, stranger->sign(package), signer->publicPem));
        // One byte short of the full 64.
        QVERIFY(!PackageSignature::verify(package, signature.left(63), signer->publicPem));
        QVERIFY(!PackageSignature::verify(package, QByteArray(), signer->publicPem));
        QVERIFY(!PackageSignature::verify(package, signature, QString()));
        QVERIFY(!PackageSignature::verify(package, signature, "not a key"));
    }

    void verifiesAFile()
    {
        const auto signer = KeyPair::make();
        QTemporaryDir dir;
        QFile file(dir.filePath("kolvanedisk.deb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("deb");
        // Closing writes out buffered data; the check opens the file again by name and could
        // otherwise miss it.
        file.close();
        QVERIFY(PackageSignature::verifyFile(file.fileName(), signer->sign("deb"), signer->publicPem));
        QVERIFY(!PackageSignature::verifyFile(dir.filePath("missing"), signer->sign("deb"), signer->publicPem));
    }

    // On a worker, through a memory map; an empty file and a changed byte included.
    void verifiesAFileOffTheEventLoop_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("signed_");
        QTest::addColumn<bool>("valid");
        // 20 characters repeated 100000 times make 2000000 bytes. The byte changed below is number
        // 1000000, a 'k' at the start of a repeat, so writing 'X' really alters it.
        const QByteArray big = QByteArray("kolvanedisk package ").repeated(100000);
        QByteArray changed = big;
        changed[changed.size() / 2] = 'X';
        QTest::newRow("large") << big << big << true;
        QTest::newRow("one byte changed") << changed << big << false;
        // Signing no bytes at all still gives a valid signature, so true is expected. The case
        // needs its own row because POSIX refuses a mapping of length zero.
        QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    }
    void verifiesAFileOffTheEventLoop()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, signed_);
        QFETCH(bool, valid);
        const auto signer = KeyPair::make();
        QTemporaryDir dir;
        QFile file(dir.filePath("kolvanedisk.deb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(written);
        file.close();
        const QByteArray signature = signer->sign(signed_);
        // waitFor() spins an event loop until the coroutine is done, which lets an ordinary test
        // slot check its result.
        QCOMPARE(
            QCoro::waitFor(PackageSignature::verifyFileOffLoop(file.fileName(), signature, signer->publicPem)), valid);
        QCOMPARE(PackageSignature::verifyFile(file.fileName(), signature, signer->publicPem), valid);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestPackageSignature)
#include "tst_package_signature.moc"
