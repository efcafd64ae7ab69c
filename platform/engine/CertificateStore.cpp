/*
 * Reads X.509 certificates with OpenSSL into SACertificate records and keeps the installed ones as
 * DER files in one directory. A path goes through readCertificateFile, which bounds and reads the
 * bytes, and then parseCertificate, which takes out the fields and DER pieces. The store holds no
 * list in memory: listing, installing and removing read the directory anew and match certificates
 * by content, not by file name.
 */
#include "CertificateStore.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "core/utils/AtomicWriter.h"

namespace sim {

namespace {

struct X509Free
{
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// One DER encoding through an i2d function; empty when it fails.
template<class T, class F> std::vector<uint8_t> derOf(const T* object, F encode)
{
    // A null start pointer makes the i2d function allocate the buffer, which is why OPENSSL_free
    // must release it.
    unsigned char* out = nullptr;
    const int length = encode(object, &out);
    if (length <= 0 || !out)
        return {};
    std::vector<uint8_t> bytes(out, out + length);
    OPENSSL_free(out);
    return bytes;
}

QString nameEntry(const X509_NAME* name, int nid)
{
    // Searching from -1 includes the first entry; if the name holds several of this kind, the
    // first is taken.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return QString();
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    // Only a negative length is a failure. An empty value has length zero and goes on to the free
    // below.
    if (length < 0)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

bool timeMs(const ASN1_TIME* time, int64_t& ms)
{
    struct tm parts = {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return false;
    // The parts are in UTC, so timegm is needed; mktime would shift them by the local time zone.
    ms = static_cast<int64_t>(timegm(&parts)) * 1000;
    return true;
}

std::wstring serialHex(const X509* x)
{
    // A serial may be longer than 64 bits, so it goes to hex through a BIGNUM rather than an
    // integer.
    BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
    if (!number)
        return {};
    char* hex = BN_bn2hex(number);
    BN_free(number);
    if (!hex)
        return {};
    const std::wstring text = QString::fromLatin1(hex).toStdWString();
    OPENSSL_free(hex);
    return text;
}

}  // namespace

bool parseCertificate(const QByteArray& bytes, SACertificate& certificate, QByteArray* der)
{
    X509Ptr x;
    // The marker may stand anywhere, since the PEM reader skips text before it. Bytes without it
    // are tried as DER.
    if (bytes.contains("-----BEGIN")) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), bytes.size()), &BIO_free);
        if (bio)
            x.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    } else {
        // d2i_X509 moves the pointer it is given, so it gets a local one.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        x.reset(d2i_X509(nullptr, &p, bytes.size()));
    }
    if (!x)
        return false;
    // Filled apart from the caller's record, which stays unchanged if a later step fails.
    SACertificate read;
    const X509_NAME* subject = X509_get_subject_name(x.get());
    read.name = nameEntry(subject, NID_commonName).toStdWString();
    read.isIHO = nameEntry(subject, NID_organizationName) == QLatin1String("IHO") ||
                 QString::fromStdWString(read.name) == QLatin1String("IHO");
    if (!timeMs(X509_get0_notBefore(x.get()), read.beginMs) || !timeMs(X509_get0_notAfter(x.get()), read.endMs))
        return false;
    read.firstText = serialHex(x.get());
    read.toBeSigned =
        derOf(x.get(), [](const X509* c, unsigned char** out) { return i2d_re_X509_tbs(const_cast<X509*>(c), out); });
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    // Both pointers belong to the certificate: they must not be freed and are valid only while x
    // lives.
    X509_get0_signature(&signature, &algorithm, x.get());
    read.algorithm = derOf(algorithm, [](const X509_ALGOR* a, unsigned char** out) { return i2d_X509_ALGOR(a, out); });
    if (signature) {
        const unsigned char* data = ASN1_STRING_get0_data(signature);
        read.signature.assign(data, data + ASN1_STRING_length(signature));
    }
    read.publicKey =
        derOf(X509_get0_pubkey(x.get()), [](const EVP_PKEY* k, unsigned char** out) { return i2d_PUBKEY(k, out); });
    // derOf answers a failed encoding with an empty vector, so an empty piece means the
    // certificate could not be taken apart.
    if (read.toBeSigned.empty() || read.algorithm.empty() || read.publicKey.empty())
        return false;
    if (der) {
        // Encoded again rather than copied from the input, so PEM and DER files of one certificate
        // give the same bytes, and install() the same file name.
        const auto whole = derOf(x.get(), [](const X509* c, unsigned char** out) { return i2d_X509(c, out); });
        *der = QByteArray(reinterpret_cast<const char*>(whole.data()), static_cast<int>(whole.size()));
    }
    certificate = std::move(read);
    return true;
}

bool readCertificateFile(const QString& path, SACertificate& certificate, QByteArray* der)
{
    // Non-blocking, so that a FIFO answers at once; fstat then refuses it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A symbolic link as the last path component also ends here, because O_NOFOLLOW makes open
    // fail.
    if (fd < 0)
        return false;
    struct stat info = {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxCertificateBytes) {
        // One byte beyond the limit shows a file that grew after fstat: 65537 bytes read is over
        // 65536, and the result is emptied below.
        bytes.resize(static_cast<int>(kMaxCertificateBytes + 1));
        qint64 total = 0;
        for (;;) {
            // read may return less than asked for, so it is repeated until it gives nothing or the
            // buffer is full.
            const ssize_t got = ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
            if (got <= 0)
                break;
            total += got;
            if (total >= bytes.size())
                break;
        }
        bytes.resize(total <= kMaxCertificateBytes ? static_cast<int>(total) : 0);
    }
    ::close(fd);
    return !bytes.isEmpty() && parseCertificate(bytes, certificate, der);
}

// The serial needs no comparison of its own, as it is part of the to-be-signed DER.
bool sameCertificate(const SACertificate& a, const SACertificate& b)
{
    return a.name == b.name && a.toBeSigned == b.toBeSigned && a.algorithm == b.algorithm &&
           a.signature == b.signature && a.publicKey == b.publicKey && a.beginMs == b.beginMs && a.endMs == b.endMs &&
           a.isIHO == b.isIHO;
}

CertificateStore::CertificateStore(const QString& root) : m_root(root) {}

QString CertificateStore::directory() const
{
    return m_root.isEmpty() ? QString() : QDir(m_root).filePath(QStringLiteral("certificates"));
}

std::vector<CertificateStore::Entry> CertificateStore::entries() const
{
    std::vector<Entry> found;
    if (m_root.isEmpty())
        return found;
    const QDir dir(directory());
    for (const QString& file : dir.entryList({QStringLiteral("*.der")}, QDir::Files, QDir::Name)) {
        Entry entry;
        entry.file = dir.filePath(file);
        if (readCertificateFile(entry.file, entry.certificate))
            found.push_back(std::move(entry));
    }
    // The files came in name order, and the stable sort keeps that order among certificates of
    // equal name.
    std::stable_sort(found.begin(), found.end(),
                     [](const Entry& a, const Entry& b) { return a.certificate.name < b.certificate.name; });
    return found;
}

std::vector<SACertificate> CertificateStore::list() const
{
    std::vector<SACertificate> certificates;
    for (auto& entry : entries())
        certificates.push_back(std::move(entry.certificate));
    return certificates;
}

InstallationResult CertificateStore::install(const QString& path, qint64 nowMs, SACertificate& certificate) const
{
    QByteArray der;
    // The caller's certificate is filled once the file reads, so it is also there with the answers
    // "expired" and "already installed".
    if (!readCertificateFile(path, certificate, &der))
        return IR_CertificateInternalError;
    // An end equal to nowMs does not count as expired yet.
    if (certificate.endMs < nowMs)
        return IR_SaCertificateExpired;
    for (const auto& entry : entries()) {
        if (sameCertificate(entry.certificate, certificate))
            return IR_CertificateAlreadyInstalled;
    }
    if (m_root.isEmpty() || !QDir().mkpath(directory()))
        return IR_CertificateInternalError;
    // The file name is the SHA-256 of the DER, 64 hex digits, so it depends on the content alone
    // and not on the source path.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
    const auto written = korvel::ecs::AtomicWriter().write(QDir(directory()).filePath(name + ".der"), der);
    return written ? IR_CertificateInstalled : IR_CertificateInternalError;
}

bool CertificateStore::remove(const SACertificate& certificate) const
{
    // The file is found by reading the installed certificates, so one stored under another name is
    // removed too. False means no match or a failed deletion.
    for (const auto& entry : entries()) {
        if (sameCertificate(entry.certificate, certificate))
            return QFile::remove(entry.file);
    }
    return false;
}

}  // namespace sim
