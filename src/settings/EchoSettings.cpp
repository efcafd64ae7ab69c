#include "settings/EchoSettings.h"

#include <algorithm>
#include <any>

#include <QThread>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/sensors/SensorTypes.h"
#include "settings/Settings.h"
#include "settings/SettingsQml.h"
#include "settings/SettingsRecord.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kEchoTexts{"Echo Settings not found. Creating from resources.",
                            0,
                            "Default echo settings created",
                            0,
                            "Cannot create default echo settings",
                            "Failed to open file to load echo Settings",
                            "Failed to open file to load default echo settings",
                            "Failed to open file to save echo Settings",
                            "Failed to save echo Settings",
                            "Echo settings saved",
                            "echo current file path: "};

const QString kSentIndex = QStringLiteral("sentIndex");

ISensorsList* sensorsList()
{
    return lookup::sensorsList(lookup::quiet);
}

std::vector<korvel::sensors::SensorConfig> echoSounders(const ISensorsList* model)
{
    return model ? model->getSpecificSensors(korvel::sensors::SensorType::Echo)
                 : std::vector<korvel::sensors::SensorConfig>{};
}

void postSelectedSentence(int sentence)
{
    auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    if (!dispatcher)
        return;
    dispatcher->postEvent(EchoSettings::kSelectedSentenceEvent, std::any(sentence),
                          korvel::event_dispatch::EventIdentity::empty());
}
}  // namespace

EchoSettings::EchoSettings(const QString& directory, QObject* parent)
    : QObject(parent), SettingsFile(directory, "echo.json", "~/pondrel/config/modules/application-ecs/echo.json",
                                    ":/common/defaults_settings/echo.json", kEchoTexts, &echoRules())
{
    registerSettingsType<EchoSettings, EchoSettings::E_EchoSettings>("EchoSettings", "E_EchoSettings");
}

QVariantMap EchoSettings::defaultParameters()
{
    return {{"ze", 0}, {"zk", 0},          {"zt", 0},          {"zl", 0},
            {"zv", 0}, {"ztCheck", false}, {"zvCheck", false}, {kSentIndex, 0}};
}

QVariant EchoSettings::getSetting(E_EchoSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void EchoSettings::setSetting(E_EchoSettings key, const QVariant& value)
{
    const bool changed = getSetting(key) != value;
    // The same value again changes nothing, but settles a refusal of it.
    if (!m_store.setIfDifferent(keyName(key), value))
        return;
    if (changed)
        emit settingChanged(key, value);
    saveSettings();
}

bool EchoSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    // The parameter maps are absent until an echo sounder's parameters are first written.
    m_store.loadKeys(
        keysOf<E_EchoSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_EchoSettings>(key), value); },
        [](int key) { return key == ECHOSOUNDERS_PARAMS; });
    if (m_store.needsSave())
        saveSettings();
    return true;
}

void EchoSettings::initialize()
{
    if (ISensorsList* model = sensorsList()) {
        // Once, however often the settings are started.
        disconnect(m_sensorsListConnection);
        m_sensorsListConnection = model->followSensorsList(this, [this] { rewriteSensors(); });
    }
    connect(this, &EchoSettings::settingChanged, this, &EchoSettings::sendSelectedEchoSentenceToLogbook,
            Qt::UniqueConnection);
    // The host learns the selected sentence at start, not only on the first change.
    sendSelectedEchoSentenceToLogbook(CURRENT_ECHOSOUNDER, getSetting(CURRENT_ECHOSOUNDER));
}

QString EchoSettings::getCurrentEchoName()
{
    const std::string current = getSetting(CURRENT_ECHOSOUNDER).toString().toStdString();
    QString name;
    // The last enabled match wins.
    for (const auto& sensor : echoSounders(sensorsList())) {
        if (sensor.active && sensor.id == current)
            name = QString::fromStdString(sensor.name);
    }
    return name;
}

QVariantMap EchoSettings::getParameters(const QString& id)
{
    const QVariantMap all = getSetting(ECHOSOUNDERS_PARAMS).toMap();
    const auto it = all.constFind(id);
    // A member that is no map is as good as none: the page then shows the defaults.
    if (it != all.constEnd() && it.value().userType() == QMetaType::QVariantMap)
        return it.value().toMap();
    return defaultParameters();
}

void EchoSettings::modifyParameters(const QString& id, const QVariantMap& params)
{
    QVariantMap all = getSetting(ECHOSOUNDERS_PARAMS).toMap();
    all.insert(id, params);
    setSetting(ECHOSOUNDERS_PARAMS, all);
}

void EchoSettings::rewriteSensors()
{
    ISensorsList* model = sensorsList();
    if (!model)
        return;
    const auto sensors = echoSounders(model);
    QVariantMap all = getSetting(ECHOSOUNDERS_PARAMS).toMap();
    // Disabled echo sounders keep their parameters; only removed ones lose them.
    for (auto it = all.begin(); it != all.end();) {
        const std::string id = it.key().toStdString();
        const bool known =
            std::any_of(sensors.begin(), sensors.end(), [&id](const auto& sensor) { return sensor.id == id; });
        it = known ? std::next(it) : all.erase(it);
    }
    setSetting(ECHOSOUNDERS_PARAMS, all);
}

void EchoSettings::checkZeZk(double ze, double zk)
{
    Settings* settings = lookup::settings(lookup::quiet);
    VesselSettings* vessel = settings ? settings->vesselSettings() : nullptr;
    if (!vessel)
        return;
    const double draught = vessel->getSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE).toDouble();
    // Relative to about twelve digits; 0 equals only 0.
    emit showInfo(record::fuzzyEqual(draught, ze + zk)
                      ? tr("ΔZ<sub>t-wl</sub> + ΔZ<sub>K</sub> = Construction waterline draft")
                      : tr("ΔZ<sub>t-wl</sub> + ΔZ<sub>K</sub> ≠ Construction waterline draft"));
}

void EchoSettings::sendSelectedEchoSentenceToLogbook(E_EchoSettings key, const QVariant& value)
{
    QString current;
    if (key == CURRENT_ECHOSOUNDER) {
        current = value.toString();
        if (current.isEmpty()) {
            postSelectedSentence(-1);
            return;
        }
    } else if (key == ECHOSOUNDERS_PARAMS) {
        current = getSetting(CURRENT_ECHOSOUNDER).toString();
    } else {
        return;
    }
    const QVariantMap parameters = getParameters(current);
    if (parameters.contains(kSentIndex))
        postSelectedSentence(parameters.value(kSentIndex).toInt());
}

}  // namespace korvel::ecs::settings
