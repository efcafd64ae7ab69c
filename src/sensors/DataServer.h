#pragma once
#include <QAtomicInteger>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "korvel/sensors/SensorEvents.h"

namespace korvel::ecs {

// Outbound data: sentences to other equipment, VDR transfers, operator actions for BNWAS.
// LATER(data server outputs): VDR screenshots, AIS and BNWAS sentences; so far BAM text, the
// VDR transfer results and the count of operator actions.
class DataServer : public QObject
{
    Q_OBJECT
public:
    explicit DataServer(QObject* parent = nullptr);

    // Talker put on every sentence sent; the plug-in switches it to "EI" at start-up.
    std::string talker = "EC";

    // Counts touches, mouse moves and key presses as operator actions; never consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;
    quint64 operatorActions() const { return m_operatorActions.loadRelaxed(); }

    void cleanup();
    void sendDataToBam(const std::string& text) const;
    void setSensorsWriteStatus(const korvel::sensors::SensorWriteStatus& status);

    // A VDR file handed to the sensor manager, awaiting its write status.
    void addPendingVdrTransfer(uint64_t messageNumber, const QString& filePath);
    std::map<uint64_t, QString> pendingVdrTransfers() const;

signals:
    void talkerChanged();

private:
    // Clears or raises the "Lost VDR" alert by the outcome of a transfer.
    void processVdrAlert(bool success) const;

    // Guards the pending transfers against a report handled on another thread.
    mutable std::mutex m_mutex;
    std::map<uint64_t, QString> m_pendingVdr;
    QAtomicInteger<quint64> m_operatorActions{0};
};

}  // namespace korvel::ecs
