#include "widgets/NavigationWidgetModel.h"

#include <QQmlEngine>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "sensors/Odometer.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"

namespace korvel::ecs::gui {

namespace {
bool sameTrouble(const korvel::sensors::SensorTrouble& a, const korvel::sensors::SensorTrouble& b)
{
    return a.sensorName == b.sensorName && a.kind == b.kind && a.dataType == b.dataType && a.sentence == b.sentence;
}

vessel::Odometer* ownShipOdometer()
{
    vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return nullptr;
    vessel::Odometer* odometer = ownShip->odometer();
    if (!odometer)
        LOG_E << "odometer is nullptr";
    return odometer;
}
}  // namespace

NavigationWidgetModel::NavigationWidgetModel(QObject* parent) : QObject(parent)
{
    qmlRegisterType<NavigationData>("tolvek.navigationData", 1, 0, "NavigationData");
}

void NavigationWidgetModel::initialize()
{
    if (vessel::OwnShip* ownShip = lookup::ownShip("ownship is nullptr")) {
        if (vessel::Odometer* odometer = ownShip->odometer())
            connect(odometer, &vessel::Odometer::distanceChanged, this, &NavigationWidgetModel::odometerDistanceChanged,
                    Qt::UniqueConnection);
    }
    if (!m_initialized)
        m_initialized = sensorsProc::followSensorData(this, &NavigationWidgetModel::navigationDataChanged);
}

void NavigationWidgetModel::sensorStatusAdded(const korvel::sensors::SensorTrouble& trouble)
{
    const auto same = [&](const auto& t) { return sameTrouble(t, trouble); };
    if (std::any_of(m_troubles.begin(), m_troubles.end(), same))
        return;
    m_troubles.push_back(trouble);
    emit sensorsStatusChanged();
}

void NavigationWidgetModel::sensorStatusRemoved(const korvel::sensors::SensorTrouble& trouble)
{
    const auto same = [&](const auto& t) { return sameTrouble(t, trouble); };
    const auto it = std::remove_if(m_troubles.begin(), m_troubles.end(), same);
    if (it == m_troubles.end())
        return;
    m_troubles.erase(it, m_troubles.end());
    emit sensorsStatusChanged();
}

double NavigationWidgetModel::getTripDistance() const
{
    const vessel::Odometer* odometer = ownShipOdometer();
    return odometer ? odometer->tripDistance() : -1.0;
}

double NavigationWidgetModel::getTotalDistance() const
{
    const vessel::Odometer* odometer = ownShipOdometer();
    return odometer ? odometer->totalDistance() : -1.0;
}

QVariantList NavigationWidgetModel::sensorsStatus() const
{
    QVariantList list;
    for (const auto& t : m_troubles)
        list.append(QVariantMap{{"sensorName", QString::fromStdString(t.sensorName)},
                                {"kind", t.kind},
                                {"dataType", static_cast<int>(t.dataType)},
                                {"sentence", QString::fromStdString(t.sentence)}});
    return list;
}

}  // namespace korvel::ecs::gui
