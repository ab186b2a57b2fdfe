#include "testsigner.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// Keys made once for the tests with `openssl req -x509 -newkey ec` (P-256, 30 years): fixed, so
// that every test program and every run of the demo signs with the same certificate.
const char releaseKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg1T/QterZhGndoDhI\n"
    "Jo8IfMAesIoXyJIdziIlFtlIwaShRANCAATyetv1+nMx3jxdmv9ufQK3VdRuX3vZ\n"
    "+cE6Rmi8wAF/YTXGRat5u7//+OqBgPppX7vGm/EPRnF+3MFHwg6+5UKr\n"
    "-----END PRIVATE KEY-----\n";
const char releaseCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBxDCCAWqgAwIBAgIBATAKBggqhkjOPQQDAjBAMQswCQYDVQQGEwJGUjERMA8G\n"
    "A1UECgwIVmFudHJvdmUxHjAcBgNVBAMMFVZhbnRyb3ZlIFRlc3QgUmVsZWFzZTAg\n"
    "Fw0yNjEyMTcxMTIyMTNaGA8yMDU2MTIwOTExMjIxM1owQDELMAkGA1UEBhMCRlIx\n"
    "ETAPBgNVBAoMCFZhbnRyb3ZlMR4wHAYDVQQDDBVWYW50cm92ZSBUZXN0IFJlbGVh\n"
    "c2UwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAATyetv1+nMx3jxdmv9ufQK3VdRu\n"
    "X3vZ+cE6Rmi8wAF/YTXGRat5u7//+OqBgPppX7vGm/EPRnF+3MFHwg6+5UKro1Mw\n"
    "UTAdBgNVHQ4EFgQUhBKJxWgtnQ0+Ya18xqUiFyVLvN8wHwYDVR0jBBgwFoAUhBKJ\n"
    "xWgtnQ0+Ya18xqUiFyVLvN8wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNI\n"
    "ADBFAiAoqFfMqIQBC0X46F9E/HbspmtbSBUtT+dFEHP+wat7vgIhAL4ACEbqGmIy\n"
    "lT0hNVCY40Z7A0wA4lY1yTEv6rCMaT/i\n"
    "-----END CERTIFICATE-----\n";
const char debugKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg1MOrUYl3ptFkUvp2\n"
    "CF2jSFJ6rbgSA8OQaeJR5QD2YVuhRANCAAROrFwJnznR9zROidmpIUXGTF1YV7m1\n"
    "MIWrA5cKh6bbelx1z1edk3ghNVTUsBFCn3hAQgLNtHZrPsdKhHcP6uN7\n"
    "-----END PRIVATE KEY-----\n";
const char debugCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBszCCAVigAwIBAgIBATAKBggqhkjOPQQDAjA3MQswCQYDVQQGEwJVUzEQMA4G\n"
    "A1UECgwHQW5kcm9pZDEWMBQGA1UEAwwNQW5kcm9pZCBEZWJ1ZzAgFw0yNjEyMTcx\n"
    "MTIyMTRaGA8yMDU2MTIwOTExMjIxNFowNzELMAkGA1UEBhMCVVMxEDAOBgNVBAoM\n"
    "B0FuZHJvaWQxFjAUBgNVBAMMDUFuZHJvaWQgRGVidWcwWTATBgcqhkjOPQIBBggq\n"
    "hkjOPQMBBwNCAAROrFwJnznR9zROidmpIUXGTF1YV7m1MIWrA5cKh6bbelx1z1ed\n"
    "k3ghNVTUsBFCn3hAQgLNtHZrPsdKhHcP6uN7o1MwUTAdBgNVHQ4EFgQUJa1wNDeD\n"
    "qVNeNQVaOZEZKml4y4cwHwYDVR0jBBgwFoAUJa1wNDeDqVNeNQVaOZEZKml4y4cw\n"
    "DwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEA5NhGEn+2ZZxSxD4H\n"
    "B+He0O9bI0A/pUTqBAPxoi3vHxUCIQDTr0c7fnPMYiosR+htZUcLXNkzGVO/aKgj\n"
    "5wTOlWBDoA==\n"
    "-----END CERTIFICATE-----\n";

// A manifest line of at most 72 bytes, longer values going on in lines that start with a space,
// as the JAR format wants.
QByteArray headerLine(const QByteArray &name, const QByteArray &value) {
    QByteArray line = name + ": " + value;
    QByteArray out;
    qsizetype width = 70;
    while (line.size() > width) {
        out += line.left(width) + "\r\n ";
        line = line.mid(width);
        width = 69;
    }
    return out + line + "\r\n";
}

QByteArray digest(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

QByteArray pkcs7With(const QByteArray &content, EVP_PKEY *key, X509 *certificate) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> data(
        BIO_new_mem_buf(content.constData(), int(content.size())), BIO_free);
    if (!key || !certificate || !data)
        return {};
    const std::unique_ptr<PKCS7, decltype(&PKCS7_free)> signature(
        PKCS7_sign(certificate, key, nullptr, data.get(),
                   PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOSMIMECAP),
        PKCS7_free);
    if (!signature)
        return {};
    unsigned char *der = nullptr;
    const int length = i2d_PKCS7(signature.get(), &der);
    if (length <= 0)
        return {};
    QByteArray out(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return out;
}

QByteArray pkcs7(const QByteArray &content, const char *keyPem, const char *certificatePem) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> keyIn(BIO_new_mem_buf(keyPem, -1), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> certIn(BIO_new_mem_buf(certificatePem, -1),
                                                           BIO_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(certIn.get(), nullptr, nullptr, nullptr), X509_free);
    return pkcs7With(content, key.get(), certificate.get());
}

} // namespace

namespace TestSigner {

QList<std::pair<QString, QByteArray>>
signatureMembers(const QList<std::pair<QString, QByteArray>> &members, Key key) {
    QByteArray manifest = "Manifest-Version: 1.0\r\nCreated-By: Vantrove tests\r\n\r\n";
    QByteArray sections;
    for (const auto &[name, content] : members) {
        const QByteArray section = headerLine("Name", name.toUtf8()) +
                                   headerLine("SHA-256-Digest", digest(content)) + "\r\n";
        manifest += section;
        sections += headerLine("Name", name.toUtf8()) +
                    headerLine("SHA-256-Digest", digest(section)) + "\r\n";
    }
    const QByteArray signatureFile = "Signature-Version: 1.0\r\nCreated-By: Vantrove tests\r\n" +
                                     headerLine("SHA-256-Digest-Manifest", digest(manifest)) +
                                     "\r\n" + sections;
    const bool debug = key == Key::debug;
    const QByteArray block = pkcs7(signatureFile, debug ? debugKey : releaseKey,
                                   debug ? debugCertificate : releaseCertificate);
    if (block.isEmpty())
        return {};
    return {{QStringLiteral("META-INF/MANIFEST.MF"), manifest},
            {QStringLiteral("META-INF/UPLOAD.SF"), signatureFile},
            {QStringLiteral("META-INF/UPLOAD.EC"), block}};
}

QByteArray blockWithKeystore(const QByteArray &content, const QString &keystore) {
    QFile file(keystore);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto *der = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::unique_ptr<PKCS12, decltype(&PKCS12_free)> store(
        d2i_PKCS12(nullptr, &der, long(bytes.size())), PKCS12_free);
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    if (!store || PKCS12_parse(store.get(), "password", &key, &certificate, nullptr) != 1)
        return {};
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ownedKey(key, EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> ownedCertificate(certificate, X509_free);
    return pkcs7With(content, key, certificate);
}

} // namespace TestSigner
