#include "sensors/OwnShip.h"

#include <cmath>

#include "core/App.h"
#include "core/Log.h"
#include "sdk/ISdkManager.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

namespace korvel::ecs::vessel {

using settings::CommonData;

OwnShip::OwnShip(QObject* parent) : QObject(parent) {}

void OwnShip::initialize()
{
    App* app = App::GetInstance();
    // The engine object is looked up per use; without the engine there is nothing to draw on.
    if (!app->getSDKManager())
        LOG_E << "ownShipManager is nullptr";

    settings::Settings* settings = app->GetSettings();
    if (!settings || !settings->vesselSettings())
        LOG_E << "settings are nullptr";

    CommonData* common = settings ? settings->commonData() : nullptr;
    if (!common) {
        LOG_E << "commonData is nullptr";
    } else {
        bool latOk = false;
        bool lonOk = false;
        const double lat = common->getCommonData(CommonData::VESSEL_LAST_LAT).toDouble(&latOk);
        const double lon = common->getCommonData(CommonData::VESSEL_LAST_LON).toDouble(&lonOk);
        if (latOk && lonOk && std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 &&
            std::abs(lon) <= 180.0) {
            m_latitude = lat;
            m_longitude = lon;
        }
    }
    emit positionChanged(m_latitude, m_longitude);
}

}  // namespace korvel::ecs::vessel
