#include "safety/UKCManager.h"

#include <QtGlobal>

#include <cmath>

#include "core/Lookup.h"
#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs {

namespace {

// NaN on either side, or a non-zero value against an exact zero, always counts as a change.
bool differs(double stored, double value)
{
    if (std::isnan(stored) || std::isnan(value))
        return true;
    if (stored == 0.0 || value == 0.0)
        return stored != value;
    return !qFuzzyCompare(stored, value);
}

}  // namespace

UKCManager::UKCManager(QObject* parent) : QObject(parent) {}

void UKCManager::initialize()
{
    lookup::ownShip("ownship in nullptr");
    settings::Settings* s = lookup::settings("settings in nullptr");

    if (auto alerts = lookup::alertsManager(lookup::quiet)) {
        m_warningKey = alerts->createKey("", "Water level correction out of date", kWaterLevelWarningId);
        m_alarmKey = alerts->createKey("", "Water level correction set to zero", kWaterLevelAlarmId);
        // LATER(under-keel clearance): raising and clearing these two alerts.
    } else {
        LOG_E << "alerts manager in nullptr";
    }

    settings::EcsSettings* ecs = s ? s->ecsSettings() : nullptr;
    if (!ecs) {
        LOG_E << "ecs settings in nullptr";
    } else {
        setWaterLevel(ecs->getSetting(settings::EcsSettings::EXCEEDING_WATER_LEVEL).toDouble());
        setUkcEnabled(ecs->getSetting(settings::EcsSettings::UKC_MANAGEMENT_ENABLED).toBool());
        if (!m_ukcEnabled)
            setSafetyNonUKC();
        connect(ecs, &settings::EcsSettings::settingChanged, this,
                [this](settings::EcsSettings::E_EcsSettings key, const QVariant& value) {
                    if (key == settings::EcsSettings::EXCEEDING_WATER_LEVEL) {
                        setWaterLevel(value.toDouble());
                    } else if (key == settings::EcsSettings::UKC_MANAGEMENT_ENABLED) {
                        setUkcEnabled(value.toBool());
                        if (!m_ukcEnabled)
                            setSafetyNonUKC();
                    }
                });
    }
    if (s && !s->chartSettings()) {
        LOG_E << "chart settings in nullptr";
    } else if (s) {
        // Entered values apply at once while UKC management is off.
        connect(s->chartSettings(), &settings::ChartSettings::settingChanged, this, [this] {
            if (!m_ukcEnabled)
                setSafetyNonUKC();
        });
    }
}

void UKCManager::setSafetyNonUKC()
{
    settings::Settings* s = lookup::settings("settings in nullptr");
    if (!s)
        return;
    if (!s->chartSettings()) {
        LOG_E << "chart settings in nullptr";
        return;
    }
    if (!s->vesselSettings()) {
        LOG_E << "vessel Settings in nullptr";
        return;
    }
    using settings::ChartSettings;
    const double depth = s->chartSettings()->getSetting(ChartSettings::SAFETY_DEPTH).toDouble();
    const double contour = s->chartSettings()->getSetting(ChartSettings::SAFETY_CONTOUR).toDouble();
    const double height = s->vesselSettings()->getSetting(settings::VesselSettings::VESSEL_HEIGHT_MAX).toDouble();
    setSafetyDepth(depth);
    setSafetyHeight(height);
    setSafetyContour(contour);
}

void UKCManager::setSafetyContour(double value)
{
    assign(m_safetyContour, value, &UKCManager::safetyContourChanged);
}

void UKCManager::setSafetyDepth(double value)
{
    assign(m_safetyDepth, value, &UKCManager::safetyDepthChanged);
}

void UKCManager::setSafetyHeight(double value)
{
    assign(m_safetyHeight, value, &UKCManager::safetyHeightChanged);
}

void UKCManager::setWaterLevel(double value)
{
    assign(m_waterLevel, value, &UKCManager::waterLevelChanged);
}

void UKCManager::assign(double& member, double value, void (UKCManager::*changed)())
{
    if (!differs(member, value))
        return;
    member = value;
    emit(this->*changed)();
}

void UKCManager::setUkcEnabled(bool value)
{
    if (m_ukcEnabled == value)
        return;
    m_ukcEnabled = value;
    emit ukcEnabledChanged();
}

}  // namespace korvel::ecs
