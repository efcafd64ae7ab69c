#include "routes/Routes.h"

#include "core/App.h"
#include "core/Log.h"
#include "korvel/routes/IRoutes.h"
#include "safety/UKCManager.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs {

Routes::Routes(QObject* parent) : QObject(parent) {}

void Routes::initialize()
{
    App* app = App::GetInstance();
    // A route checked against other vessel dimensions or another safety depth must be checked again.
    if (settings::Settings* s = app->GetSettings()) {
        if (auto* vessel = s->vesselSettings())
            connect(vessel, &settings::VesselSettings::settingChanged, this,
                    &Routes::resetAllRoutesCheckStatus);
    }
    if (UKCManager* ukc = app->ukcManager())
        connect(ukc, &UKCManager::safetyDepthChanged, this, &Routes::resetAllRoutesCheckStatus);
    else
        LOG_E << "ukc manager is nullptr";
}

void Routes::resetAllRoutesCheckStatus()
{
    App* app = App::GetInstance();
    auto manager = app ? app->getRoutesDatabaseManager() : nullptr;
    if (!manager) {
        LOG_E << "routesDbManager is nullptr";
        return;
    }
    auto db = manager->routesDatabase().lock();
    if (!db) {
        LOG_E << "routesDb is nullptr";
        return;
    }
    if (db->resetAllRouteStatuses())
        emit allRoutesCheckStatusReseted();
}

}  // namespace korvel::ecs
