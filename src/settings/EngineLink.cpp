/*
 * Hands setting changes to the chart engine's managers. Each call looks the engine up anew through
 * the core and then asks it for the manager it needs, so nothing is held between calls, and a
 * setting passed before the engine exists is not repeated later from here. Missing pieces are
 * reported by a false result or by a log line, depending on the function.
 */
#include "settings/EngineLink.h"

#include "core/Lookup.h"
#include "core/Log.h"
#include "sdk/IAisManager.h"
#include "sdk/IArpaManager.h"
#include "sdk/IRadarOverlayManager.h"
#include "sdk/ISdkManager.h"
#include "sdk/IUserObjectsManager.h"

namespace korvel::ecs::settings::engine {

namespace {
std::shared_ptr<ISdkManager> sdkManager()
{
    // The callers report a missing engine in their own way, two by returning false and two by a
    // log line.
    return lookup::sdkManager(lookup::quiet);
}
}  // namespace

bool setLanguage(const std::string& language)
{
    // The local pointer shares ownership, so the engine object stays alive until the call is over.
    auto sdk = sdkManager();
    if (!sdk)
        return false;
    sdk->setLanguage(language);
    return true;
}

bool setRadarOverlayParameter(int index, int parameter, const QVariant& value)
{
    auto sdk = sdkManager();
    if (!sdk)
        return false;
    auto* radar = sdk->radarManager();
    if (!radar)
        return false;
    radar->setParameter(index, parameter, value);
    return true;
}

void setUserObjectsVisible(bool visible)
{
    auto sdk = sdkManager();
    if (!sdk) {
        LOG_E << "sdk is nullptr";
        return;
    }
    auto* userObjects = sdk->userObjectsManager();
    if (!userObjects) {
        LOG_E << "user objects is nullptr";
        return;
    }
    userObjects->setUserChartObjectsVisible(visible);
}

void passTargetProperty(int aisProperty, int arpaProperty, const QVariant& value)
{
    auto sdk = sdkManager();
    if (!sdk) {
        LOG_E << " sdkManager is nullptr";
        return;
    }
    auto* ais = sdk->aisManager();
    if (!ais) {
        LOG_E << " Ais manager is nullptr";
        return;
    }
    auto* arpa = sdk->arpaManager();
    if (!arpa) {
        LOG_E << " Arpa manager is nullptr";
        return;
    }
    if (aisProperty >= 0)
        ais->setProperty(aisProperty, value);
    if (arpaProperty >= 0)
        arpa->setProperty(arpaProperty, value);
}

bool sensorManagerPresent()
{
    return lookup::sensorManager(lookup::quiet) != nullptr;
}

}  // namespace korvel::ecs::settings::engine
