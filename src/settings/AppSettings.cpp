/*
 * Gives code without a settings object access to the application settings, either as a pointer or
 * as a callback that follows one key.
 */
#include "settings/AppSettings.h"

#include "core/Lookup.h"
#include "settings/Settings.h"

namespace korvel::ecs::settings {

EcsSettings* appEcsSettings()
{
    Settings* all = lookup::settings(lookup::quiet);
    return all ? all->ecsSettings() : nullptr;
}

bool followEcsSetting(QObject* owner, EcsSettings::E_EcsSettings key, std::function<void(const QVariant&)> apply)
{
    EcsSettings* ecs = lookup::present(appEcsSettings(), "ecs settings is nullptr");
    if (!ecs)
        return false;
    // Runs before the connection is made, so apply has already been called once when this returns
    // true.
    apply(ecs->getSetting(key));
    QObject::connect(ecs, &EcsSettings::settingChanged, owner,
                     [key, apply](EcsSettings::E_EcsSettings changed, const QVariant& value) {
                         if (changed == key)
                             apply(value);
                     });
    return true;
}

}  // namespace korvel::ecs::settings
