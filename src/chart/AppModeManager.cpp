#include "chart/AppModeManager.h"

#include <QQmlContext>

#include <new>

#include "chart/RadarModeManager.h"
#include "core/Log.h"

namespace korvel::ecs {

AppModeManager::AppModeManager(QObject* parent) : QObject(parent) {}

bool AppModeManager::initialize(QQmlContext* context)
{
    if (!context)
        return false;
    context->setContextProperty("AppModeManager", this);
    auto* radar = new (std::nothrow) RadarModeManager(this);
    if (!radar) {
        LOG_E << "Failed create Radar Mode Manager";
        return true;
    }
    m_modeManagers.append(radar);
    radar->initialize(context);
    return true;
}

}  // namespace korvel::ecs
