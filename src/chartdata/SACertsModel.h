#pragma once
// The SA certificates installed in the chart engine, one display line each, their deletion,
// and the expiry warnings of the certificate watcher as on-screen messages.
#include <vector>

#include <QObject>
#include <QStringList>

#include "chartdata/CertificatesWatcher.h"
#include "sdk/SencRecords.h"

class SACertsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList certsInstalledList READ certsInstalledList WRITE setCertsInstalledList NOTIFY
                   certsInstalledListChanged)
public:
    explicit SACertsModel(QObject* parent = nullptr);

    // Connects the watcher's warnings.
    void initialize();
    // Nothing for a list equal to the held one; else the list and its lines.
    void setCertsInstalled(const std::vector<SACertificate>& certificates);
    const std::vector<SACertificate>& certificates() const { return m_certificates; }
    QStringList certsInstalledList() const { return m_lines; }

public slots:
    void setCertsInstalledList(const QStringList& lines);
    void deleteCert(int index);
    // A watcher warning as a message of 15 s.
    void certificateNotification(const SACertificate& certificate,
                                 korvel::ecs::CertificatesWatcher::CertificateStatus status);

signals:
    void certsInstalledListChanged();
    // After the engine was asked to delete: its result, refusals too.
    void certificateDeleted(const SACertInstallationResults& results);
    void showDeletedCertPermInfo(const QString& info);

private:
    QString lineOf(const SACertificate& certificate, const QString& dateFormat) const;

    std::vector<SACertificate> m_certificates;
    QStringList m_lines;
};
