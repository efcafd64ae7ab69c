#pragma once
#include <QObject>

#include <unordered_map>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "korvel/sensors/SensorTypes.h"

namespace korvel::ecs::sensorsProc {

// Intake of decoded sensor data from the host. Runs on the main thread only (host events are
// handed over to it there).
class Sensors : public QObject
{
    Q_OBJECT
public:
    using MasterMap = std::unordered_map<korvel::sensors::SensorDatatype, bool>;

    explicit Sensors(QObject* parent = nullptr);

    void initialize();

    void setData(const korvel::sensors::SensorDataEvent& event);
    void setDataFromMasterAvaliable(korvel::sensors::SensorDatatype type, bool available);
    void setSensorConfigChanged(const korvel::sensors::SensorConfig& config);
    void setSensorSwitched(const korvel::sensors::SwitchSensor& switchInfo);

    // Which data types the master workstation supplies (true) or not (false).
    MasterMap getDataFromMasetrAvaliable() const { return m_dataFromMaster; }
    // Whether a datum passes on a station that is not the master.
    bool filterData(bool fromMaster, korvel::sensors::SensorDatatype type) const;
    bool stationIsMaster() const { return m_stationIsMaster; }

signals:
    void sensorDataReceived(const korvel::sensors::SensorDataEvent& event);
    void sensorConfigChanged(const korvel::sensors::SensorConfig& config);
    void sensorSwitched(const korvel::sensors::SwitchSensor& switchInfo);
    void dataFromMasterAvaliableChanged();

private:
    MasterMap m_dataFromMaster;
    bool m_stationIsMaster = false;
};

}  // namespace korvel::ecs::sensorsProc
