#include "widgets/WindModelController.h"

#include "core/Log.h"
#include "korvel/sensors/SensorData.h"
#include "core/Lookup.h"
#include "sensors/Sensors.h"
#include "widgets/WindQmlModel.h"

namespace korvel::ecs::gui {

WindModelController::WindModelController(WindQmlModel* model, QObject* parent) : QObject(parent), m_model(model)
{
    m_stale.setSingleShot(true);
    m_stale.setInterval(10000);
}

void WindModelController::initialize()
{
    if (m_initialized)
        return;
    if (!m_model) {
        LOG_E << "wind model is nullptr";
        return;
    }
    m_initialized = sensorsProc::followSensorData(this, &WindModelController::onSensorData);
    if (m_initialized)
        connect(&m_stale, &QTimer::timeout, m_model, &WindQmlModel::invalidate);
}

void WindModelController::onSensorData(const korvel::sensors::SensorDataEvent& event)
{
    if (!m_model || event.dataType != korvel::sensors::SensorDatatype::Anemometer)
        return;
    const auto* wind = dynamic_cast<const korvel::sensors::AnemometerData*>(event.data.get());
    if (!wind || !wind->isValid())
        return;
    m_model->setWind(wind->angle, wind->speed, static_cast<int>(wind->windType), wind->speedUnit);
    m_stale.start();
}

}  // namespace korvel::ecs::gui
