#include "sensors/DeadReconingModel.h"

#include "korvel/sensors/ISensorManager.h"
#include "sensors/Sensors.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

void DeadReconingModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = sensorsProc::followSensorData(this, &DeadReconingModel::onSensorData);
}

void DeadReconingModel::onSensorData(const korvel::sensors::SensorDataEvent& event)
{
    if (event.dataType != korvel::sensors::SensorDatatype::GnssLatLon)
        return;
    auto manager = lookup::sensorManager(lookup::quiet);
    const bool deadReckoning = manager && manager->isDeadReckoning();
    if (deadReckoning == m_deadReckoning)
        return;
    m_deadReckoning = deadReckoning;
    emit isDeadReckoningChanged();
}

}  // namespace korvel::ecs::gui
