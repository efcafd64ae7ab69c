#include "sensors/Sensors.h"

#include <initializer_list>

#include "core/App.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/MasterSlaveHandler.h"

namespace korvel::ecs::sensorsProc {

using korvel::sensors::SensorDatatype;

namespace {

// Types a station always takes from its own sensors, never from the master.
bool isLocalOnly(SensorDatatype type)
{
    switch (type) {
    case SensorDatatype::BamHbt:
    case SensorDatatype::BamAcn:
    case SensorDatatype::Rrt:
    case SensorDatatype::DistressInfo:
    case SensorDatatype::DistressAdditionalInfo:
    case SensorDatatype::UswRadioTargetInfo:
    case SensorDatatype::AisTextMessage:
    case SensorDatatype::AisTextMessageAck:
        return true;
    default:
        return false;
    }
}

}  // namespace

Sensors::Sensors(QObject* parent) : QObject(parent) {}

void Sensors::initialize()
{
    App* app = App::GetInstance();
    if (auto manager = app->getSensorManager()) {
        const auto heading = manager->getManualHeading();
        if (heading.enabled) {
            korvel::sensors::SwitchSensor sw;
            sw.sensorType = korvel::sensors::SensorType::Heading;
            sw.dataType = SensorDatatype::CompassHeading;
            sw.source = "MAN";
            setSensorSwitched(sw);
            auto record = std::make_shared<korvel::sensors::CompassHeading>();
            record->heading = heading.value;
            record->modeIndicator = korvel::sensors::GnssModeIndicator::Manual;
            korvel::sensors::SensorDataEvent event;
            event.dataType = SensorDatatype::CompassHeading;
            event.data = record;
            event.source = "MAN";
            setData(event);
        }
        const auto stw = manager->getManualStw();
        if (stw.enabled) {
            korvel::sensors::SwitchSensor sw;
            sw.sensorType = korvel::sensors::SensorType::SpeedLog;
            sw.dataType = SensorDatatype::Stw;
            sw.source = "MAN";
            setSensorSwitched(sw);
            auto record = std::make_shared<korvel::sensors::SpeedTroughWater>();
            record->speed = stw.value;
            record->course = 361.0;
            record->valid = true;
            korvel::sensors::SensorDataEvent event;
            event.dataType = SensorDatatype::Stw;
            event.data = record;
            event.source = "MAN";
            setData(event);
        }
    }
    if (auto* handler = app->GetMasterSlaveHandler()) {
        m_stationIsMaster = handler->isMaster();
        connect(handler, &MasterSlaveHandler::isMasterChanged, this,
                [this](bool isMaster) { m_stationIsMaster = isMaster; });
    }
    m_dataFromMaster.clear();
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 20, 21, 30})
        m_dataFromMaster[static_cast<SensorDatatype>(type)] = false;
}

bool Sensors::filterData(bool fromMaster, SensorDatatype type) const
{
    if (isLocalOnly(type))
        return !fromMaster;
    if (fromMaster)
        return true;
    const auto it = m_dataFromMaster.find(type);
    return it == m_dataFromMaster.end() || !it->second;
}

void Sensors::setData(const korvel::sensors::SensorDataEvent& event)
{
    if (!m_stationIsMaster) {
        if (event.fromMaster) {
            auto it = m_dataFromMaster.find(event.dataType);
            if (it == m_dataFromMaster.end() || !it->second) {
                m_dataFromMaster[event.dataType] = true;
                emit dataFromMasterAvaliableChanged();
            }
        }
        if (!filterData(event.fromMaster, event.dataType))
            return;
    }
    emit sensorDataReceived(event);
}

void Sensors::setDataFromMasterAvaliable(SensorDatatype type, bool available)
{
    auto it = m_dataFromMaster.find(type);
    if (it != m_dataFromMaster.end() && it->second == available)
        return;
    m_dataFromMaster[type] = available;
    emit dataFromMasterAvaliableChanged();
}

void Sensors::setSensorConfigChanged(const korvel::sensors::SensorConfig& config)
{
    emit sensorConfigChanged(config);
}

void Sensors::setSensorSwitched(const korvel::sensors::SwitchSensor& switchInfo)
{
    emit sensorSwitched(switchInfo);
}

}  // namespace korvel::ecs::sensorsProc
