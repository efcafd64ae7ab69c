#include "routes/Routes.h"

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/routes/IRoutes.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs {

Routes::Routes(QObject* parent) : QObject(parent) {}

void Routes::initialize()
{
    // A route checked against other vessel dimensions or another safety depth must be checked again.
    if (settings::Settings* s = lookup::settings(lookup::quiet)) {
        if (auto* vessel = s->vesselSettings())
            connect(vessel, &settings::VesselSettings::settingChanged, this,
                    &Routes::resetAllRoutesCheckStatus);
    }
    if (IUnderKeelClearance* ukc = lookup::underKeelClearance("ukc manager is nullptr"))
        ukc->followSafetyDepth(this, [this] { resetAllRoutesCheckStatus(); });
}

void Routes::resetAllRoutesCheckStatus()
{
    auto manager = lookup::routesDatabaseManager("routesDbManager is nullptr");
    if (!manager)
        return;
    auto db = manager->routesDatabase().lock();
    if (!db) {
        LOG_E << "routesDb is nullptr";
        return;
    }
    if (db->resetAllRouteStatuses())
        emit allRoutesCheckStatusReseted();
}

}  // namespace korvel::ecs
