#include "chart/RadarModeManager.h"

#include <QQmlContext>

namespace korvel::ecs {

RadarModeManager::RadarModeManager(QObject* parent) : QObject(parent) {}

bool RadarModeManager::initialize(QQmlContext* context)
{
    if (!context)
        return false;
    context->setContextProperty("RadarModeMng", this);
    return true;
}

}  // namespace korvel::ecs
