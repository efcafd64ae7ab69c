#include "chart/RadarModeManager.h"

#include <QQmlContext>

#include "chart/AppModeManager.h"

namespace korvel::ecs {

RadarModeManager::RadarModeManager(QObject* parent) : QObject(parent) {}

bool RadarModeManager::initialize(QQmlContext* context)
{
    if (!context)
        return false;
    context->setContextProperty("RadarModeMng", this);
    return true;
}

int RadarModeManager::type() const
{
    return AppModeManager::Radar;
}

bool RadarModeManager::activate()
{
    m_on = true;
    return true;
}

bool RadarModeManager::deactivate()
{
    m_on = false;
    return true;
}

void RadarModeManager::setRangeStep(bool next)
{
    // LATER(radar display mode): the wheel steps through the range table here.
    Q_UNUSED(next)
}

}  // namespace korvel::ecs
