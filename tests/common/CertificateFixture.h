#pragma once
// SA certificates for tests, made with the OpenSSL API at test time: an EC P-256 key,
// self-signed, with the subject and validity asked for, written as PEM or DER.
#include <cstdint>
#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace certfixture {

struct Spec
{
    QString cn = QStringLiteral("IHO");
    QString organisation = QStringLiteral("IHO");
    int64_t beginMs = 0;  // validity, ms since the epoch (second precision)
    int64_t endMs = 0;
    long serial = 1;
};

// The certificate's bytes: PEM, or DER when `pem` is false; empty when OpenSSL failed.
inline QByteArray make(const Spec& spec, bool pem = true)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), &X509_free);
    if (!key || !x)
        return {};
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), spec.serial);
    ASN1_TIME_set(X509_getm_notBefore(x.get()), static_cast<time_t>(spec.beginMs / 1000));
    ASN1_TIME_set(X509_getm_notAfter(x.get()), static_cast<time_t>(spec.endMs / 1000));
    X509_NAME* name = X509_get_subject_name(x.get());
    const QByteArray o = spec.organisation.toUtf8();
    const QByteArray cn = spec.cn.toUtf8();
    if (!o.isEmpty())
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(o.constData()), -1,
                                   -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(x.get(), name);
    X509_set_pubkey(x.get(), key.get());
    if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0)
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    const int written = pem ? PEM_write_bio_X509(bio.get(), x.get()) : i2d_X509_bio(bio.get(), x.get());
    if (written != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(length));
}

// Writes a certificate valid from a day before `nowMs` to `nowMs` + `leftMs`.
inline bool write(const QString& path, const QString& cn, int64_t nowMs, int64_t leftMs, bool iho = true,
                  bool pem = true)
{
    Spec spec;
    spec.cn = cn;
    spec.organisation = iho ? QStringLiteral("IHO") : QStringLiteral("Other");
    spec.beginMs = nowMs - 86'400'000;
    spec.endMs = nowMs + leftMs;
    const QByteArray bytes = make(spec, pem);
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace certfixture
