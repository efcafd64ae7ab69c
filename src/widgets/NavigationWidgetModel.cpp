#include "widgets/NavigationWidgetModel.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "sensors/Odometer.h"
#include "sensors/OwnShip.h"
#include "sdk/ICellsInfo.h"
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

NavigationWidgetModel::NavigationWidgetModel(QObject* parent) : QObject(parent), m_distanceMark(tr("N/D"))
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

void NavigationWidgetModel::setAreaName(const QString& name)
{
    m_areaName = name;
    emit areaNameChanged(name);
}

void NavigationWidgetModel::setDistMark(const DistanceMarkInfo& mark)
{
    const double d = mark.distance;
    QString text;
    // No mark, or none the engine could measure: never "nan km".
    if (d == 0.0 || !std::isfinite(d))
        text = tr("N/D");
    else if (mark.relative)
        text = QString::fromStdWString(mark.name) + QLatin1Char(' ') + (d > 0 ? QLatin1Char('+') : QLatin1Char('-')) +
               QString::number(std::abs(d), 'f', 0) + QLatin1Char(' ') + tr("m");
    else
        text = QString::number(d, 'f', 1) + QLatin1Char(' ') + tr("km");
    m_distanceMark = text;
    emit distanceMarkChanged(text);
}

}  // namespace korvel::ecs::gui
