#include "safety/EchoSounderDiagramModel.h"

#include <QMetaEnum>

#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/sensors/ISensorManager.h"
#include "settings/EchoSettings.h"
#include "core/Lookup.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

using settings::EchoSettings;
using namespace korvel::sensors;

namespace {
EchoSettings* echoSettingsObject()
{
    auto* s = lookup::settings(lookup::quiet);
    return s ? s->echoSettings() : nullptr;
}
}  // namespace

void EchoSounderDiagramModel::initialize()
{
    if (m_initialized)
        return;
    auto* echo = echoSettingsObject();
    if (!echo) {
        LOG_E << "echo settings is nullptr";
        return;
    }
    m_initialized = true;
    readSettings();
    connect(echo, &EchoSettings::settingChanged, this, &EchoSounderDiagramModel::readSettings);
}

void EchoSounderDiagramModel::readSettings()
{
    auto* echo = echoSettingsObject();
    if (!echo)
        return;
    const QMetaEnum keys = QMetaEnum::fromType<EchoSettings::E_EchoSettings>();
    QVariantMap values;
    for (int i = 0; i < keys.keyCount(); ++i) {
        const int key = keys.value(i);
        if (key >= 0 && key < EchoSettings::ECHOSOUNDERS_PARAMS)
            values.insert(QString::fromLatin1(keys.key(i)),
                          echo->getSetting(static_cast<EchoSettings::E_EchoSettings>(key)));
    }
    if (values == m_settings)
        return;
    m_settings = values;
    emit echoSettingsChanged();
}

void EchoSounderDiagramModel::onSensorDeleted(SensorType type)
{
    if (type != SensorType::Echo)
        return;
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager) {
        LOG_E << "sensor manager is nullptr";
        return;
    }
    std::vector<SensorConfig> configs;
    manager->getSensorConfigs(configs);
    for (const auto& c : configs)
        if (c.type == static_cast<int>(SensorType::Echo) && c.enabled)
            return;
    if (auto alerts = lookup::alertsManager(lookup::quiet))
        for (const auto& key : m_depthAlerts)
            alerts->rectify(key);
    m_depthAlerts.clear();
    emit depthAlertsEnded();
}

}  // namespace korvel::ecs::gui
