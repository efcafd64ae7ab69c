#include "sensors/DeadReconingModel.h"

#include "korvel/sensors/ISensorManager.h"
#include "sensors/Sensors.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

void DeadReconingModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = links::followSensorData(this, &DeadReconingModel::onSensorData);
}

void DeadReconingModel::onSensorData(const korvel::sensors::SensorDataEvent& event)
{
    if (event.dataType != korvel::sensors::SensorDatatype::GnssLatLon)
        return;
    auto manager = links::sensorManager();
    const bool deadReckoning = manager && manager->isDeadReckoning();
    if (deadReckoning == m_deadReckoning)
        return;
    m_deadReckoning = deadReckoning;
    emit isDeadReckoningChanged();
}

}  // namespace korvel::ecs::gui
