#pragma once
// The engine's SA certificates: X.509 files (PEM or DER) read with OpenSSL, installed as one DER
// file each under "<root>/certificates/", written atomically and read back by the next engine.
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "sdk/SencRecords.h"

namespace sim {

// The largest certificate file read; a larger one is refused unread.
constexpr qint64 kMaxCertificateBytes = 64 * 1024;

// Reads a regular file (no symbolic link, FIFO or device) of at most kMaxCertificateBytes as
// one X.509 certificate. `der` receives its DER form. False when it is none.
bool readCertificateFile(const QString& path, SACertificate& certificate, QByteArray* der = nullptr);
// The certificate of DER or PEM bytes.
bool parseCertificate(const QByteArray& bytes, SACertificate& certificate, QByteArray* der = nullptr);
// Same name, DER pieces, validity and IHO flag (the serial is not compared).
bool sameCertificate(const SACertificate& a, const SACertificate& b);

class CertificateStore
{
public:
    // Files under "<root>/certificates"; an empty root keeps nothing.
    explicit CertificateStore(const QString& root = QString());

    QString directory() const;
    // The installed certificates, by name then file. A file that does not read is left out.
    std::vector<SACertificate> list() const;
    // 40 installed, 42 an equal one is installed, 21 expired at `nowMs`, 41 unreadable or not
    // written.
    InstallationResult install(const QString& path, qint64 nowMs, SACertificate& certificate) const;
    // True when an equal certificate was installed and its file is gone.
    bool remove(const SACertificate& certificate) const;

private:
    struct Entry
    {
        QString file;
        SACertificate certificate;
    };
    std::vector<Entry> entries() const;

    QString m_root;
};

}  // namespace sim
