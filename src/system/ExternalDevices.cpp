#include "system/ExternalDevices.h"

#include <QDBusConnection>

#include <NetworkManagerQt/Manager>

#include <set>
#include <vector>

#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::devices {

using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;
using settings::EcsSettings;

ExternalDevices::ExternalDevices(QObject* parent) : QObject(parent) {}

void ExternalDevices::initialize()
{
    if (auto* sensors = lookup::sensors(lookup::quiet)) {
        connect(sensors, &sensorsProc::Sensors::dataFromMasterAvaliableChanged, this,
                &ExternalDevices::checkSensors);
        connect(sensors, &sensorsProc::Sensors::sensorSwitched, this, &ExternalDevices::checkSensors);
    }
    checkSensors();
}

void ExternalDevices::checkSensors()
{
    auto manager = lookup::sensorManager(lookup::quiet);
    if (!manager)
        return;
    std::vector<korvel::sensors::SensorConfig> configs;
    manager->getSensorConfigs(configs);
    std::set<int> local;
    for (const auto& config : configs)
        if (config.active)
            local.insert(config.type);
    auto isLocal = [&local](SensorType type) { return local.count(static_cast<int>(type)) > 0; };

    MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet);
    if (!handler || handler->isMaster()) {
        setIsAisAvailable(isLocal(SensorType::Ais));
        setIsEchoAvailable(isLocal(SensorType::Echo));
        setIsArpaAvailable(isLocal(SensorType::Arpa));
        setIsCompasAvailable(isLocal(SensorType::Heading));
        setIsUswStationAvailable(isLocal(SensorType::DscRadio));
        setIsWeatherDeviceAvailable(isLocal(SensorType::Weather));
        return;
    }

    sensorsProc::Sensors* sensors = lookup::sensors(lookup::quiet);
    if (!sensors)
        return;
    const auto fromMaster = sensors->getDataFromMasetrAvaliable();
    auto supplied = [&fromMaster](std::initializer_list<SensorDatatype> types) {
        for (SensorDatatype type : types) {
            auto it = fromMaster.find(type);
            if (it != fromMaster.end() && it->second)
                return true;
        }
        return false;
    };
    setIsArpaAvailable(supplied({SensorDatatype::ArpaRsd, SensorDatatype::ArpaTlb,
                                 SensorDatatype::ArpaTll, SensorDatatype::ArpaTtm}) ||
                       isLocal(SensorType::Arpa));
    setIsAisAvailable(supplied({SensorDatatype::AisTargetData}) || isLocal(SensorType::Ais));
    setIsEchoAvailable(supplied({SensorDatatype::EchoDepth, SensorDatatype::EchoWaterTemperature}) ||
                       isLocal(SensorType::Echo));
    setIsCompasAvailable(isLocal(SensorType::Heading));
    setIsUswStationAvailable(isLocal(SensorType::DscRadio));
    setIsWeatherDeviceAvailable(isLocal(SensorType::Weather));
}

void ExternalDevices::onReceivedSignalFromExternalButton(const QString& button)
{
    if (button == QLatin1String("PWR_PRESSED")) {
        if (IGuiRoot* gui = lookup::guiRoot(lookup::quiet))
            gui->showWidget(QStringLiteral("OffDialog"));
    } else if (button == QLatin1String("BRIGHT_UP")) {
        changeBright(kBrightStep);
    } else if (button == QLatin1String("BRIGHT_DOWN")) {
        changeBright(-kBrightStep);
    }
}

void ExternalDevices::changeBright(double delta)
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    EcsSettings* ecs = s ? s->ecsSettings() : nullptr;
    if (!ecs)
        return;
    EcsSettings::E_EcsSettings key;
    switch (ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt()) {
    case 0:
        key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY;
        break;
    case 1:
        key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK;
        break;
    case 2:
        key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT;
        break;
    default:
        return;
    }
    const double next = ecs->getSetting(key).toDouble() + delta;
    // Compared unrounded, so 1.0 plus ten steps (2.000000000000001) is refused.
    if (next >= kMinBright && next <= kMaxBright)
        ecs->setSetting(key, next, true);
    if (IGuiRoot* gui = lookup::guiRoot(lookup::quiet))
        gui->processDisplayBright();
}

void ExternalDevices::setWirelessEnabled(bool enabled) const
{
    if (!QDBusConnection::systemBus().isConnected()) {
        LOG_E << "system bus is not available, wireless not switched";
        return;
    }
    NetworkManager::setWirelessEnabled(enabled);
}

#define ECS_FLAG_SETTER(Name, member)              \
    void ExternalDevices::setIs##Name(bool value)  \
    {                                              \
        if (member == value)                       \
            return;                                \
        member = value;                            \
        emit is##Name##Changed(value);             \
    }

ECS_FLAG_SETTER(CompasAvailable, m_compas)
ECS_FLAG_SETTER(AisAvailable, m_ais)
ECS_FLAG_SETTER(EchoAvailable, m_echo)
ECS_FLAG_SETTER(ArpaAvailable, m_arpa)
ECS_FLAG_SETTER(UswStationAvailable, m_usw)
ECS_FLAG_SETTER(WeatherDeviceAvailable, m_weather)

#undef ECS_FLAG_SETTER

}  // namespace korvel::ecs::devices
