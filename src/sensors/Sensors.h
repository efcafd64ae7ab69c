#pragma once
#include <QObject>

#include <memory>
#include <unordered_map>

#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "core/Lookup.h"
#include "korvel/sensors/SensorTypes.h"

namespace korvel::bam {
class IAlertKey;
}

namespace korvel::ecs::settings {
class VesselSettings;
}

namespace korvel::ecs::vessel {
class OwnShip;
}

namespace korvel::ecs::sensorsProc {

class SensorReceivers;

// Intake of decoded sensor data from the host: the master/slave filter, then own ship, the
// chart engine's target managers and the models that take the rest. Runs on the main thread
// only (host events are handed over to it there).
class Sensors : public QObject
{
    Q_OBJECT
public:
    using MasterMap = std::unordered_map<korvel::sensors::SensorDatatype, bool>;

    explicit Sensors(QObject* parent = nullptr);
    ~Sensors() override;

    // Feeds the manual heading and speed, then follows the master role. Always true.
    bool initialize();

    void setData(const korvel::sensors::SensorDataEvent& event);
    void setDataFromMasterAvaliable(korvel::sensors::SensorDatatype type, bool available);
    void setSensorConfigChanged(const korvel::sensors::SensorConfig& config);
    void setSensorSwitched(const korvel::sensors::SwitchSensor& switchInfo);
    // The bridge has no master: the types it supplied lose their values and are taken locally.
    void setNoDataFromMaster();

    // Which data types the master workstation supplies (true) or not (false).
    MasterMap getDataFromMasetrAvaliable() const { return m_dataFromMaster; }
    // Whether a datum passes on a station that is not the master.
    bool filterData(bool fromMaster, korvel::sensors::SensorDatatype type) const;
    // False without a record; true for a record that carries no checksum.
    bool isCRCValid(const korvel::sensors::SensorDataEvent& event) const;
    bool stationIsMaster() const { return m_stationIsMaster; }

    // Where the data for models outside the intake go; null puts the GUI root's lookup back.
    void setReceivers(std::unique_ptr<SensorReceivers> receivers);

signals:
    void sensorDataReceived(const korvel::sensors::SensorDataEvent& event);
    void sensorConfigChanged(const korvel::sensors::SensorConfig& config);
    void sensorSwitched(const korvel::sensors::SwitchSensor& switchInfo);
    void dataFromMasterAvaliableChanged();

private:
    void feedManual(korvel::sensors::SensorType sensor, korvel::sensors::SensorDatatype type,
                    std::shared_ptr<korvel::sensors::SensorData> record);
    void applyHdop(vessel::OwnShip* ownShip, double hdop);
    void followEchoSource(const std::string& source);
    void clearEchoSource();
    void invalidate(vessel::OwnShip* ownShip, korvel::sensors::SensorDatatype type);

    settings::VesselSettings* m_vesselSettings = nullptr;
    MasterMap m_dataFromMaster;
    bool m_stationIsMaster = false;
    std::shared_ptr<korvel::bam::IAlertKey> m_hdopAlertKey;
    std::unique_ptr<SensorReceivers> m_receivers;
};

// Connects every sensor datum the core takes in to `slot` of `owner`. False (and a log line)
// without the sensors component.
template<class Owner, class Slot> bool followSensorData(Owner* owner, Slot slot)
{
    Sensors* sensors = lookup::sensors("sensors is nullptr");
    if (!sensors)
        return false;
    QObject::connect(sensors, &Sensors::sensorDataReceived, owner, slot);
    return true;
}

}  // namespace korvel::ecs::sensorsProc
