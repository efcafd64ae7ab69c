#include "sensors/ObservationModel.h"

#include "core/Log.h"
#include "sdk/IChartObject.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/Sensors.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;

ObservationModel::ObservationModel(QObject* parent) : RowListModel({"kind", "device", "value", "time"}, parent)
{
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &ObservationModel::refreshDevices);
}

void ObservationModel::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (auto* sensors = lookup::sensors("sensors is nullptr"))
        connect(sensors, &sensorsProc::Sensors::sensorConfigChanged, this, &ObservationModel::refreshDevices);
    refreshDevices();
    m_timer.start();
}

void ObservationModel::refreshDevices()
{
    QStringList devices;
    if (auto manager = lookup::sensorManager(lookup::quiet)) {
        std::vector<SensorConfig> configs;
        manager->getSensorConfigs(configs);
        // Positions, bearings and ranges come from GNSS receivers, compasses and radars.
        for (const auto& s : configs) {
            const auto type = static_cast<SensorType>(s.type);
            if (s.active && (type == SensorType::Position || type == SensorType::Heading || type == SensorType::Arpa))
                devices << QString::fromStdString(s.name);
        }
    }
    if (devices == m_devices)
        return;
    m_devices = devices;
    emit devicesChanged();
}

}  // namespace korvel::ecs::gui

namespace korvel::ecs::gui {

void ObservationModel::setObjectInfo(QGeoCoordinate coords, std::vector<std::shared_ptr<IChartObject>> objects)
{
    m_pickedPosition = coords;
    m_pickedObjects = std::move(objects);
    emit objectsUnderCursorChanged();
}

}  // namespace korvel::ecs::gui
