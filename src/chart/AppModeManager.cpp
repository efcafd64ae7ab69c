/*
 * Switches the application between its plain ECS mode and modes run by a manager object, and
 * publishes itself to QML. initialize must come first, as it creates the radar manager that
 * getManager later finds by type. activateMode then leaves the current mode, enters the new one,
 * stores the choice in the settings and emits the change.
 */
#include "chart/AppModeManager.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <new>

#include "chart/IAppMode.h"
#include "chart/RadarModeManager.h"
#include "core/Lookup.h"
#include "core/Log.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs {

namespace {

settings::EcsSettings* ecsSettings()
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    return settings ? settings->ecsSettings() : nullptr;
}

}  // namespace

AppModeManager::AppModeManager(QObject* parent) : QObject(parent)
{
    // A function-local static, so the metatype is registered once however many managers are built.
    static const int registered =
        qRegisterMetaType<AppModeManager::AppModeEnum>("korvel::ecs::AppModeManager::AppModeEnum");
    Q_UNUSED(registered)
    qmlRegisterUncreatableType<AppModeManager>("tolvek.app", 1, 0, "AppModes", QString());
}

bool AppModeManager::initialize(QQmlContext* context)
{
    if (!context)
        return false;
    context->setContextProperty("AppModeManager", this);
    // Parented to this object, which deletes it. If allocation fails, initialize still returns
    // true; with no manager in the list, activateMode refuses the radar mode.
    auto* radar = new (std::nothrow) RadarModeManager(this);
    if (!radar) {
        LOG_E << "Failed create Radar Mode Manager";
        return true;
    }
    m_modeManagers.append(radar);
    radar->initialize(context);
    return true;
}

IAppMode* AppModeManager::getManager(AppModeEnum mode) const
{
    // ECS has no manager, so null is the normal answer for it; callers must tell this apart from a
    // mode whose manager was not found.
    if (mode == ECS)
        return nullptr;
    for (QObject* object : m_modeManagers) {
        auto* manager = dynamic_cast<IAppMode*>(object);
        if (manager && manager->type() == mode)
            return manager;
    }
    return nullptr;
}

bool AppModeManager::activateMode(AppModeEnum mode)
{
    // A mode without a manager is refused before the current one is left.
    IAppMode* target = getManager(mode);
    if (mode != ECS && !target)
        return false;
    // Asking for the mode already active skips the deactivation, but activate is still called on
    // its manager again.
    if (m_mode != ECS && m_mode != mode) {
        if (IAppMode* current = getManager(m_mode))
            current->deactivate();
    }
    if (target && !target->activate())
        return false;

    LOG_I << "mode:" << static_cast<int>(mode) << " activated";
    m_mode = mode;
    settings::EcsSettings* ecs = ecsSettings();
    if (!ecs)
        return false;
    ecs->setSetting(settings::EcsSettings::APPLICATION_MODE, static_cast<int>(mode), true);
    emit appModeChanged(mode);
    return true;
}

}  // namespace korvel::ecs
