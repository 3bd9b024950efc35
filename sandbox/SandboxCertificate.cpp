/*
 * Generates a P-256 key and a certificate signed with that same key, and returns both as PEM text.
 * The OpenSSL objects that live through the whole run sit in owning pointers, so an early return
 * frees them. The order matters: names and public key go in first, the extensions read them, the
 * signature covers all of it, and only then is anything written out through memory BIOs.
 */
#include "SandboxCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {
// Free has to be a function returning void: BIO_free_all fits, while BIO_free, which returns int,
// would not compile here.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// BIO_get_mem_data only lends a pointer into the BIO's own buffer. QByteArray copies the bytes, so
// the result outlives the BIO.
QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

bool addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" form of the subject key identifier is
    // computed from the subject's public key, so that key must be set before this is called.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not adding it worked.
    X509_EXTENSION_free(ext);
    return added;
}
} // namespace

SandboxCertificate SandboxCertificate::generate(int validDays, const QByteArray& organisation)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert)
        return {};

    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // ASN.1 integers are signed. With the top bit clear the serial stays positive and fits 16
    // bytes: a first byte of 0xFF becomes 0x7F instead of needing a zero byte in front.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);

    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    // Starting a minute back lets a peer whose clock runs slightly behind accept the certificate
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(organisation.constData()),
                               -1, -1, 0);
    // A name of its own per certificate: with several doubles trusted at once,
    // a verifier that finds its trust anchor by name must not meet a namesake.
    const QByteArray unit = QByteArray(reinterpret_cast<const char*>(serial), sizeof serial).toHex();
    X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(unit.constData()), -1,
                               -1, 0);
    // Issuer equal to subject marks the certificate as self-issued. The name is copied here, so
    // every entry has to be in it already.
    X509_set_issuer_name(cert.get(), name);

    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(cert.get(), NID_subject_key_identifier, "hash")
        || !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign")
        || !addExtension(cert.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"))
        return {};
    // X509_sign returns the signature's size, and 0 on failure. Anything changed in the
    // certificate after this would break the signature.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return {};

    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written in clear, so privateKey() can load it
    // without asking for one.
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return {drain(certBio.get()), drain(keyBio.get())};
}
