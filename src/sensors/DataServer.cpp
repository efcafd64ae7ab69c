#include "sensors/DataServer.h"

#include <QEvent>
#include <QFile>

#include <vector>

#include "core/Lookup.h"
#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"

namespace korvel::ecs {

namespace {
constexpr int kLostVdrAlertId = 3002;
}

DataServer::DataServer(QObject* parent) : QObject(parent) {}

bool DataServer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
        m_operatorActions.fetchAndAddRelaxed(1);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DataServer::addPendingVdrTransfer(uint64_t messageNumber, const QString& filePath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingVdr[messageNumber] = filePath;
}

std::map<uint64_t, QString> DataServer::pendingVdrTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingVdr;
}

void DataServer::cleanup()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_pendingVdr)
        QFile::remove(entry.second);
    m_pendingVdr.clear();
}

void DataServer::sendDataToBam(const std::string& text) const
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return;
    std::vector<korvel::sensors::SensorConfig> configs;
    manager->getSensorConfigs(configs);
    for (const auto& config : configs) {
        if (config.type != static_cast<int>(korvel::sensors::SensorType::Bam) || !config.active)
            continue;
        const uint64_t number = manager->writeSentence(config.id, text);
        if (number == 0)
            LOG_E << "Error written to " << config.id;
        LOG_T << "written to " << config.id << " msg# " << number;
    }
}

void DataServer::setSensorsWriteStatus(const korvel::sensors::SensorWriteStatus& status)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_pendingVdr.find(status.messageNumber);
        if (it == m_pendingVdr.end())
            return;
        QFile::remove(it->second);
        m_pendingVdr.erase(it);
    }
    // The alert manager is the host's: not called with the lock held.
    processVdrAlert(status.success);
}

void DataServer::processVdrAlert(bool success) const
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    auto key = alerts->createKey("", "lostVDR", kLostVdrAlertId);
    if (!key)
        return;
    if (success) {
        alerts->rectify(key);
    } else {
        const std::wstring text = L"Lost VDR";
        alerts->raise(key, korvel::bam::Caution, korvel::bam::CategoryB, text, text,
                      tr("Lost VDR").toStdWString());
    }
}

}  // namespace korvel::ecs
