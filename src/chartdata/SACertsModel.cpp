/*
 * Keeps the certificate records and their display lines side by side and passes watcher warnings
 * on as messages. Records enter through setCertsInstalled, are stored, then formatted in the same
 * order, so a row of the built list is also the index deleteCert expects. A deletion goes to the
 * engine first; after a success the list is read back from it and takes the same path again.
 */
#include "chartdata/SACertsModel.h"

#include "chartdata/ChartDataCommon.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "sdk/ISdkManager.h"
#include "sdk/ISencManager.h"

using namespace korvel::ecs;

SACertsModel::SACertsModel(QObject* parent) : QObject(parent)
{
    // Lets the type travel by name in certificateDeleted, which a queued connection needs.
    qRegisterMetaType<SACertInstallationResults>("SACertInstallationResults");
}

void SACertsModel::initialize()
{
    CertificatesWatcher* watcher = lookup::certificatesWatcher("certificates watcher is nullpt");
    if (!watcher)
        return;
    // A second initialize() adds no second connection, so a warning is not shown twice.
    connect(watcher, &CertificatesWatcher::notification, this, &SACertsModel::certificateNotification,
            Qt::UniqueConnection);
}

void SACertsModel::certificateNotification(const SACertificate& certificate,
                                           CertificatesWatcher::CertificateStatus status)
{
    if (!lookup::guiRoot("SACertsModel cert notification: gui is nullptr"))
        return;
    // Stays empty for a status outside the four cases; the message then ends after the name.
    QString what;
    switch (status) {
    case CertificatesWatcher::CertificateStatus::Expired: what = tr("expired"); break;
    case CertificatesWatcher::CertificateStatus::ExpiresIn30Days: what = tr("will expire in less than 30 days"); break;
    case CertificatesWatcher::CertificateStatus::ExpiresIn7Days: what = tr("will expire in less than 7 days"); break;
    case CertificatesWatcher::CertificateStatus::ExpiresIn24Hours:
        what = tr("will expire in less than 24 hours");
        break;
    }
    const QString text =
        tr("SA Certificate %1").arg(QString::fromStdWString(certificate.name)) + QLatin1Char(' ') + what;
    if (IMessageSink* sink = lookup::messages())
        sink->addMessage(text, 15);
}

QString SACertsModel::lineOf(const SACertificate& certificate, const QString& dateFormat) const
{
    // One arg() call fills the four places in a single pass, so a "%3" inside a certificate name
    // stays plain text.
    return tr("%1 SA Certificate %2 begin: %3 end: %4")
        .arg(certificate.isIHO ? tr("IHO") : tr("Non IHO"), QString::fromStdWString(certificate.name),
             chartdata::localDate(certificate.beginMs, dateFormat),
             chartdata::localDate(certificate.endMs, dateFormat));
}

void SACertsModel::setCertsInstalled(const std::vector<SACertificate>& certificates)
{
    if (certificates == m_certificates)
        return;
    m_certificates = certificates;
    // Read once per rebuild, so the lines of one list share a format.
    const QString format = chartdata::userDateFormat();
    QStringList lines;
    for (const SACertificate& certificate : m_certificates)
        lines << lineOf(certificate, format);
    setCertsInstalledList(lines);
}

void SACertsModel::setCertsInstalledList(const QStringList& lines)
{
    if (lines == m_lines)
        return;
    m_lines = lines;
    emit certsInstalledListChanged();
}

void SACertsModel::deleteCert(int index)
{
    // Starts as the failure text, which the early reports below reuse; it is replaced after the
    // engine has agreed.
    QString outcome = tr("Failed to delete certificate");
    if (index < 0 || index >= static_cast<int>(m_certificates.size())) {
        emit showDeletedCertPermInfo(outcome);
        return;
    }
    if (!lookup::app(lookup::quiet))
        return;
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk)
        return;
    ISencManager* senc = sdk->sencManager();
    if (!senc) {
        LOG_E << "sencManager is nullptr";
        emit showDeletedCertPermInfo(outcome);
        return;
    }
    // A copy, because setCertsInstalled below replaces the vector this record comes from.
    const SACertificate certificate = m_certificates[static_cast<size_t>(index)];
    SACertInstallationResults results;
    if (!senc->deleteCertificate(certificate, results)) {
        // A refusal is journalled as well.
        emit certificateDeleted(results);
        emit showDeletedCertPermInfo(outcome);
        return;
    }
    outcome = tr("Certificate ") + QString::fromStdWString(certificate.name) + tr(" deleted successfully.");
    emit certificateDeleted(results);
    // The engine's own list is taken instead of erasing the entry here; if the read fails, the old
    // records and lines stay.
    std::vector<SACertificate> installed;
    if (senc->getCertificates(installed))
        setCertsInstalled(installed);
    else
        LOG_E << "failed to get certs";
    emit showDeletedCertPermInfo(outcome);
}
