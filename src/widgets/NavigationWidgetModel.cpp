#include "widgets/NavigationWidgetModel.h"

#include <QQmlEngine>

#include <algorithm>

#include "core/Lookup.h"
#include "sensors/Sensors.h"

namespace korvel::ecs::gui {

namespace {
bool sameTrouble(const korvel::sensors::SensorTrouble& a, const korvel::sensors::SensorTrouble& b)
{
    return a.sensorName == b.sensorName && a.kind == b.kind && a.dataType == b.dataType &&
           a.sentence == b.sentence;
}
}  // namespace

NavigationWidgetModel::NavigationWidgetModel(QObject* parent) : QObject(parent)
{
    qmlRegisterType<NavigationData>("tolvek.navigationData", 1, 0, "NavigationData");
}

void NavigationWidgetModel::initialize()
{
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
