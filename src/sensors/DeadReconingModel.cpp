#include "sensors/DeadReconingModel.h"

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/Sensors.h"
#include "shell/ModelLinks.h"

namespace korvel::ecs::gui {

void DeadReconingModel::initialize()
{
    if (m_initialized)
        return;
    App* app = App::GetInstance();
    auto* sensors = app ? app->GetSensors() : nullptr;
    if (!sensors) {
        LOG_E << "sensors is nullptr";
        return;
    }
    m_initialized = true;
    connect(sensors, &sensorsProc::Sensors::sensorDataReceived, this, &DeadReconingModel::onSensorData);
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
