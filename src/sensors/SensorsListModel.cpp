#include "sensors/SensorsListModel.h"

#include <algorithm>

#include "core/Log.h"
#include "korvel/sensors/ISensorManager.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

using namespace korvel::sensors;

SensorsListModel::SensorsListModel(QObject* parent)
    : RowListModel({"name", "id", "type", "typeName", "priority", "active", "PosX", "PosY"}, parent)
{
}

void SensorsListModel::initialize()
{
    refresh();
}

QString SensorsListModel::typeName(int type)
{
    switch (static_cast<SensorType>(type)) {
    case SensorType::Position: return QStringLiteral("Position");
    case SensorType::Heading: return QStringLiteral("Heading");
    case SensorType::Ais: return QStringLiteral("AIS");
    case SensorType::Echo: return QStringLiteral("Echo");
    case SensorType::Arpa: return QStringLiteral("ARPA");
    case SensorType::Bam: return QStringLiteral("BAM");
    case SensorType::SpeedLog: return QStringLiteral("Speed log");
    case SensorType::Bnwas: return QStringLiteral("BNWAS");
    case SensorType::Pelorus: return QStringLiteral("Pelorus");
    case SensorType::Vdr: return QStringLiteral("VDR");
    case SensorType::Routes: return QStringLiteral("Routes");
    case SensorType::DscRadio: return QStringLiteral("DSC radio");
    case SensorType::Navtex: return QStringLiteral("NAVTEX");
    case SensorType::Weather: return QStringLiteral("Weather");
    case SensorType::SfiTransmitter: return QStringLiteral("SFI transmitter");
    default: return QString::number(type);
    }
}

void SensorsListModel::refresh()
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "sensor manager is nullptr";
        return;
    }
    std::vector<SensorConfig> configs;
    manager->getSensorConfigs(configs);
    m_sensors = std::move(configs);
    QVector<QVariantMap> list;
    for (const auto& s : m_sensors)
        list.append({{"name", QString::fromStdString(s.name)},
                     {"id", QString::fromStdString(s.id)},
                     {"type", s.type},
                     {"typeName", typeName(s.type)},
                     {"priority", QVariant::fromValue<qulonglong>(s.priority)},
                     {"active", s.active},
                     {"PosX", double(s.posX)},
                     {"PosY", double(s.posY)}});
    setRows(list);
    emit sensorsListChanged();
}

std::vector<SensorConfig> SensorsListModel::getSpecificSensors(SensorType type) const
{
    std::vector<SensorConfig> found;
    for (const auto& s : m_sensors)
        if (s.type == static_cast<int>(type))
            found.push_back(s);
    return found;
}

bool SensorsListModel::setEditableSensorParameters(const QString& id, const QVariantMap& parameters)
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "sensor manager is nullptr";
        return false;
    }
    const std::string sensorId = id.toStdString();
    const auto it =
        std::find_if(m_sensors.begin(), m_sensors.end(), [&](const SensorConfig& s) { return s.id == sensorId; });
    if (it == m_sensors.end())
        return false;
    SensorConfig config = *it;
    if (parameters.contains("Name"))
        config.name = parameters.value("Name").toString().toStdString();
    if (parameters.contains("Priority"))
        config.priority = parameters.value("Priority").toULongLong();
    if (parameters.contains("Active"))
        config.active = parameters.value("Active").toBool();
    if (parameters.contains("PosX"))
        config.posX = parameters.value("PosX").toFloat();
    if (parameters.contains("PosY"))
        config.posY = parameters.value("PosY").toFloat();
    if (!manager->changeSensor(config))
        return false;
    refresh();
    emit sensorParametersChanged();
    return true;
}

void SensorsListModel::setDiscrepansy(const SensorDataDifferenceEvent& event)
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "sensor manager is nullptr";
        return;
    }
    QVariantMap entry{{"dataType", event.dataType},
                      {"name", QString::fromStdString(manager->getSensorName(event.sensorId))}};
    if (const auto* heading = dynamic_cast<const HeadingDifference*>(event.difference.get())) {
        entry.insert("value", heading->value);
    } else if (const auto* stw = dynamic_cast<const SpeedTroughWaterDifference*>(event.difference.get())) {
        entry.insert("value", stw->value);
    } else if (const auto* pos = dynamic_cast<const PositionDifference*>(event.difference.get())) {
        entry.insert("fromLat", pos->fromLat);
        entry.insert("fromLon", pos->fromLon);
        entry.insert("latitude", pos->latitude);
        entry.insert("longitude", pos->longitude);
        entry.insert("toLat", pos->toLat);
        entry.insert("toLon", pos->toLon);
    }
    m_discrepancies.insert(QString::fromStdString(event.sensorId), entry);
    emit sensorDiscrepancyChanged();
}

}  // namespace korvel::ecs::gui
