/*
 * Collects the state of the power supply, Wi-Fi and sensors into properties for the GUI, and
 * carries out console button presses, update checks and network switches. initialize() starts the
 * watching. From then on a signal from a service leads to a handler that reads the current state
 * again and passes it to setters, which report differences. Requests to switch networking or
 * wireless wait in m_networking and m_wireless until the system bus is connected, and go back
 * there if the bus is lost before they are delivered.
 */
#include "system/ExternalDevices.h"

#include <QDBusMessage>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "system/NetworkManagerState.h"
#include "system/SystemBus.h"
#include "system/SystemBusInterface.h"
#include "system/power/UPower.h"

namespace korvel::ecs::devices {

using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;
using settings::EcsSettings;

// The timer gets only its period here and runs from startPowerControl() on. The bus is followed
// from construction, so that a switch asked for before initialize() is also sent when the bus
// connects.
ExternalDevices::ExternalDevices(QObject* parent)
    : QObject(parent), m_batteryText(QObject::tr("Battery is not available"))
{
    m_pollTimer.setInterval(kPowerPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ExternalDevices::pollPower);
    if (SystemBus* bus = lookup::systemBus())
        connect(bus, &SystemBus::connected, this, &ExternalDevices::applySwitches);
}

bool ExternalDevices::initialize()
{
    startPowerControl();
    initializeWifiWatching();
    // Both notifications lead to the same full recount in checkSensors(), so it does not matter in
    // which order or how often they come.
    if (ISensorsList* list = lookup::sensorsList(lookup::quiet)) {
        list->followSensorsList(this, [this] { checkSensors(); });
        list->followSensorSwitched(this, [this] { checkSensors(); });
    }
    if (auto* sensors = lookup::sensors(lookup::quiet))
        connect(sensors, &sensorsProc::Sensors::dataFromMasterAvaliableChanged, this, &ExternalDevices::checkSensors);
    // The signals above tell of later changes, so the state that already holds is read once here.
    checkSensors();
    return true;
}

// ---- power -------------------------------------------------------------------------------

void ExternalDevices::startPowerControl()
{
    if (m_power)
        return;
    m_power = new UPower(this);
    // Direct, and before start: start may announce the present devices at once.
    connect(m_power, &UPower::deviceAdded, this, &ExternalDevices::onDeviceAdded, Qt::DirectConnection);
    // Direct, so that m_battery is cleared before the emitting call goes on, and nothing here uses
    // the device after its removal.
    connect(m_power, &UPower::deviceRemoved, this, &ExternalDevices::onDeviceRemoved, Qt::DirectConnection);
    connect(m_power, &UPower::updated, this, &ExternalDevices::showPower);
    m_power->start();
    m_pollTimer.start();
}

void ExternalDevices::onDeviceAdded(UPowerDevice* device)
{
    // The first battery announced is the one shown. Another one announced while it is held is
    // ignored.
    if (!m_battery && device && device->type() == UPowerDevice::TypeBattery) {
        m_battery = device;
        connect(m_battery, &UPowerDevice::updated, this, &ExternalDevices::showPower);
    }
}

void ExternalDevices::onDeviceRemoved(UPowerDevice* device)
{
    if (device == m_battery) {
        // Drops every connection from this battery to this object, so a late update of a removed
        // device cannot reach showPower().
        disconnect(m_battery, nullptr, this, nullptr);
        m_battery = nullptr;
    }
}

// Gives hours and minutes with two digits each and drops the seconds: 5430 s is 1 h and 1830 s,
// which gives "01. 30.". Less than a minute gives "00. 00.", and 100 hours or more take three
// digits.
QString ExternalDevices::formatDuration(quint64 seconds)
{
    return QStringLiteral("%1. %2.")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

void ExternalDevices::pollPower()
{
    if (!m_power)
        return;
    // The answers come later and are shown as they come (`showPower`): a service that hangs
    // holds up nothing, and is shown as not available once a request went unanswered.
    m_power->update();
    if (m_battery)
        m_battery->update();
    showPower();
}

void ExternalDevices::showPower()
{
    if (!m_power)
        return;
    // The fields hold what was shown last. Each part is compared with them and the differences are
    // gathered in this flag, so that one call emits batteryInfoChanged at most once.
    bool changed = false;
    const bool available = m_power->available();
    if (available == m_serviceAvailable) {
        if (!available)
            return;
    } else {
        // Stored before the text is set, so the loss is told once: the next poll finds both values
        // false and returns above.
        m_serviceAvailable = available;
        if (!available) {
            m_batteryText = tr("Service is not available");
            emit batteryInfoChanged();
            return;
        }
        changed = true;
    }

    if (m_power->onBattery() != m_onBattery) {
        m_onBattery = m_power->onBattery();
        changed = true;
        if (!m_battery) {
            m_batteryText = QObject::tr("Battery is not available");
            emit batteryInfoChanged();
            return;
        }
    } else if (!m_battery) {
        if (changed)
            emit batteryInfoChanged();
        return;
    }

    if (int(m_battery->state()) != m_batteryState) {
        m_batteryState = int(m_battery->state());
        changed = true;
    }
    if (m_battery->percentage() != m_percentage) {
        m_percentage = m_battery->percentage();
        changed = true;
    }
    // A duration is added while charging or discharging; in other states the percentage stands
    // alone. With 80 percent and 5400 s left while discharging, the text is "80, left: 01. 30.".
    QString suffix;
    if (m_batteryState == UPowerDevice::StateCharging)
        suffix = tr(", time to full charge: ") + formatDuration(m_battery->timeToFull());
    else if (m_batteryState == UPowerDevice::StateDischarging)
        suffix = tr(", left: ") + formatDuration(m_battery->timeToEmpty());
    const QString text = QString::number(m_battery->percentage()) + suffix;
    // Catches a new duration while state and percentage stay the same. As the text has whole
    // minutes, a step from 5430 s to 5410 s gives the same "01. 30." and no signal.
    if (text != m_batteryText) {
        m_batteryText = text;
        changed = true;
    }
    if (changed)
        emit batteryInfoChanged();
}

QVariantMap ExternalDevices::getBatteryInfoQML() const
{
    // A snapshot of the values shown last; neither the service nor the battery is asked here. The
    // keys are the names by which QML reads the values, so renaming one breaks its readers.
    return {{"serviceAvailable", m_serviceAvailable},
            {"onBattery", m_onBattery},
            {"info", m_batteryText},
            {"state", m_batteryState},
            {"percentage", m_percentage}};
}

// ---- console buttons ---------------------------------------------------------------------

void ExternalDevices::onReceivedSignalFromExternalButton(const QString& name)
{
    // The whole text must match. A name followed by a line end, or an unknown one, matches no
    // branch and does nothing.
    if (name == QLatin1String("PWR_PRESSED")) {
        if (IGuiRoot* gui = lookup::guiRoot(lookup::quiet))
            gui->showWidget(QStringLiteral("OffDialog"));
    } else if (name == QLatin1String("BRIGHT_UP")) {
        changeBright(kBrightStep);
    } else if (name == QLatin1String("BRIGHT_DOWN")) {
        changeBright(-kBrightStep);
    }
}

void ExternalDevices::changeBright(double delta)
{
    settings::Settings* s = lookup::settings(lookup::quiet);
    EcsSettings* ecs = s ? s->ecsSettings() : nullptr;
    if (!ecs)
        return;
    // Each palette has a brightness of its own and the step changes the one in use. A palette
    // number other than 0, 1 or 2 leaves the key empty and no setting is written.
    std::optional<EcsSettings::E_EcsSettings> key;
    switch (ecs->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt()) {
    case 0: key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY; break;
    case 1: key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK; break;
    case 2: key = EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT; break;
    default: break;
    }
    if (key) {
        // Rounded to the step, or the sums drift and 2.0 and 0.2 are never reached.
        const double next = std::round((ecs->getSetting(*key).toDouble() + delta) * 10.0) / 10.0;
        // A step that would leave the range is dropped, not cut to the limit, so the setting keeps
        // its last value. Rounding comes first: 0.7 plus 0.1 is 0.7999999999999999 as a double and
        // is compared and stored as 0.8.
        if (next >= kMinBright && next <= kMaxBright)
            ecs->setSetting(*key, next, true);
    }
    if (IGuiRoot* gui = lookup::guiRoot(lookup::quiet))
        gui->processDisplayBright();
}

// ---- update check ------------------------------------------------------------------------

void ExternalDevices::checkUpdates()
{
    // One check runs at a time. A second request gets no answer of its own; the end of the running
    // check is signalled to all receivers.
    if (m_checkingUpdates) {
        LOG_T << "an update check is already running";
        return;
    }
    // Set before the call, so that a result delivered within the call itself could not leave the
    // flag set afterwards.
    m_checkingUpdates = true;
    m_maintenance.checkUpdates([this](const MaintenanceTool::Result& result) {
        // Cleared before the signals below, so that a receiver can start the next check from its
        // slot.
        m_checkingUpdates = false;
        // A tool that never started counts as a crashed one: the page shows its checker error.
        if (!result.started)
            emit checkUpdatesFinished(-1, QProcess::CrashExit);
        else
            emit checkUpdatesFinished(result.exitCode, result.exitStatus);
    });
}

// ---- Wi-Fi -------------------------------------------------------------------------------

void ExternalDevices::setNetworkingEnabled(bool enabled) const
{
    // Holds the latest request only: if off and then on are asked for while the bus is down, just
    // on is sent when it connects.
    m_networking = enabled;
    applySwitches();
}

// The start switches wireless off while the module's connection may still be being made, and a
// bus that is away may come back: the switch is sent once the connection is up.
void ExternalDevices::setWirelessEnabled(bool enabled) const
{
    m_wireless = enabled;
    applySwitches();
}

void ExternalDevices::applySwitches() const
{
    // This also runs on each connection of the bus, mostly with nothing waiting.
    if (!m_networking && !m_wireless)
        return;
    SystemBus* bus = lookup::systemBus();
    // The connection below is unique because each request made while the bus is down passes here;
    // one call of applySwitches() per connection is enough for both switches.
    if (!bus || !bus->isConnected()) {
        // Also when this was made before the application's bus.
        if (bus)
            connect(bus, &SystemBus::connected, this, &ExternalDevices::applySwitches, Qt::UniqueConnection);
        LOG_I << "system bus is not available yet, networking and wireless are switched once it is";
        return;
    }
    // A bus lost before the switch went out: it waits for the next connection, unless another
    // was asked for meanwhile.
    const QPointer<const ExternalDevices> self(this);
    // The exchange empties the member before the call goes out. A second run of applySwitches()
    // then does not send the same request twice, and a value found in the member when the reply
    // comes must be a newer request.
    if (const std::optional<bool> networking = std::exchange(m_networking, std::nullopt)) {
        NetworkManagerState::shared()->call(
            NetworkManagerState::kPath, NetworkManagerState::kInterface, QStringLiteral("Enable"), {*networking},
            [self, networking](const QDBusMessage& reply) {
                // Success and errors that isAway() does not accept end here; such an error is
                // logged and the request is not repeated.
                if (!self || !SystemBusInterface::isAway(reply.errorName())) {
                    if (reply.type() == QDBusMessage::ErrorMessage)
                        LOG_W << "networking not switched: " << reply.errorName() << " " << reply.errorMessage();
                    return;
                }
                // If on was sent and lost and off was asked for meanwhile, off stays and on is
                // forgotten.
                if (!self->m_networking)
                    self->m_networking = networking;
                // Called at once instead of waiting for the signal, as the bus may be connected
                // again already. If it is not, the request stays in the member.
                self->applySwitches();
            });
    }
    if (const std::optional<bool> wireless = std::exchange(m_wireless, std::nullopt)) {
        // Wireless is switched by writing a NetworkManager property, while networking is switched
        // by a method call. The interface object serves this one write; its parent removes it if
        // this object goes first. The parent must be non-const, hence the cast in this const
        // method.
        auto* manager = new SystemBusInterface(
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), SystemBusInterface::kDefaultTimeoutMs,
            const_cast<ExternalDevices*>(this));
        manager->write(QStringLiteral("WirelessEnabled"), *wireless, [self, manager, wireless](const QString& error) {
            // Deleted later, since this callback may still be running inside one of the object's
            // own functions.
            manager->deleteLater();
            if (!self || !SystemBusInterface::isAway(error))
                return;
            if (!self->m_wireless)
                self->m_wireless = wireless;
            self->applySwitches();
        });
    }
}

void ExternalDevices::initializeWifiWatching()
{
    LOG_T << "Wi-Fi watching";
    // A second call would connect all the signals again and run each handler twice.
    if (m_network)
        return;
    // Shown as NetworkManager answers; nothing waits for it.
    m_network = NetworkManagerState::shared();
    NetworkManagerState* state = m_network.get();
    connect(state, &NetworkManagerState::wirelessChanged, this, [this] {
        LOG_T << "wireless enabled " << m_network->wirelessEnabled() << ", hardware "
              << m_network->wirelessHardwareEnabled();
        // Wi-Fi counts as enabled only with both the software setting and the hardware switch on.
        setIsWifiEnabled(m_network->wirelessEnabled() && m_network->wirelessHardwareEnabled());
    });
    connect(state, &NetworkManagerState::deviceAdded, this, &ExternalDevices::onNetworkDeviceAction);
    connect(state, &NetworkManagerState::deviceRemoved, this, &ExternalDevices::onNetworkDeviceAction);
    connect(state, &NetworkManagerState::activeConnectionsChanged, this, [this] { onNetworkConnectionAction({}); });
    connect(state, &NetworkManagerState::connectionUpdated, this, &ExternalDevices::onNetworkConnectionAction);
    connect(state, &NetworkManagerState::connectionAdded, this, &ExternalDevices::onNetworkConnectionAction);
    // The state object is shared and may have had its answers before these connections were made,
    // so the current values are taken over once here.
    setIsWifiEnabled(state->wirelessEnabled() && state->wirelessHardwareEnabled());
    onNetworkDeviceAction({});
    onNetworkConnectionAction({});
}

void ExternalDevices::onNetworkDeviceAction(const QString& uni)
{
    LOG_T << "network device " << uni;
    // The path serves the log only. All devices are looked through again, so removing one of two
    // Wi-Fi adapters leaves the property true.
    setIsWifiExist(checkWifiDeviceExistence());
}

void ExternalDevices::onNetworkConnectionAction(const QString& path)
{
    LOG_T << "network connection " << path;
    QString info;
    // info must start empty: checkWifiDeviceConnection() leaves it untouched for a connection
    // without a stored profile, and that is how this case is told apart. The values shown before
    // then stay until a later connection signal brings the profile.
    const bool connected = checkWifiDeviceConnection(info);
    // A connection whose profile is not read yet is shown with it, once it is.
    if (connected && info.isEmpty())
        return;
    setIsWifiConnected(connected);
    setWifiInfo(info);
}

bool ExternalDevices::checkWifiDeviceExistence() const
{
    if (!m_network)
        return false;
    const auto devices = m_network->devices();
    return std::any_of(devices.begin(), devices.end(), [](const NetworkManagerState::Device& device) {
        return device.type == NetworkManagerState::Wifi;
    });
}

bool ExternalDevices::checkWifiDeviceConnection(QString& info) const
{
    // The first wireless connection in the list decides. Without a network state the list is empty
    // and the result is "Not connected".
    const auto active = m_network ? m_network->activeConnections() : QList<NetworkManagerState::ActiveConnection>();
    for (const auto& connection : active) {
        if (connection.type != QLatin1String("802-11-wireless"))
            continue;
        if (const auto stored = m_network->connection(connection.connection)) {
            const QByteArray ssid = profile::ssid(stored->settings);
            // The substitute text also keeps info from being empty, which the caller would take
            // for a profile that is not read yet. An SSID is raw bytes, so parts that are not
            // valid UTF-8 appear as replacement characters.
            info = ssid.isEmpty() ? tr("Hidden SSID") : QString::fromUtf8(ssid);
        }
        return true;
    }
    info = tr("Not connected");
    return false;
}

// ---- external connections ----------------------------------------------------------------

void ExternalDevices::externalConnectionOpened(const QString& source)
{
    // A source is kept once however often it reports opening, so a single close removes it.
    if (m_openConnections.contains(source))
        return;
    m_openConnections.append(source);
    emit externalNetworkConnectionOpened(source);
}

void ExternalDevices::externalConnectionClosed(const QString& source)
{
    m_openConnections.removeAll(source);
    // Opening is signalled for each new source, closing only when none is left. With A and B open,
    // closing A emits nothing and closing B emits the signal with B.
    if (m_openConnections.isEmpty())
        emit externalNetworkConnectionClosed(source);
}

// ---- sensors -----------------------------------------------------------------------------

void ExternalDevices::checkSensors()
{
    ISensorsList* list = lookup::sensorsList(lookup::quiet);
    if (!list)
        return;
    const std::vector<korvel::sensors::SensorConfig> configs = list->getSensors();
    // Holds the types that have at least one active sensor, so of two AIS sensors one active is
    // enough.
    std::set<int> local;
    for (const auto& config : configs)
        if (config.active)
            local.insert(config.type);
    auto isLocal = [&local](SensorType type) { return local.count(static_cast<int>(type)) > 0; };

    MasterSlaveHandler* handler = lookup::masterSlaveHandler(lookup::quiet);
    // Without a handler the station is treated as a master: only its own sensors count.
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
    // Without this service it is unknown what the master supplies, so the flags keep their last
    // values.
    if (!sensors)
        return;
    const auto fromMaster = sensors->getDataFromMasetrAvaliable();
    // One available type is enough, and a type missing from the map counts as not available. Water
    // temperature without depth therefore still makes the echo sounder available.
    auto supplied = [&fromMaster](std::initializer_list<SensorDatatype> types) {
        for (SensorDatatype type : types) {
            auto it = fromMaster.find(type);
            if (it != fromMaster.end() && it->second)
                return true;
        }
        return false;
    };
    setIsArpaAvailable(supplied({SensorDatatype::ArpaRsd, SensorDatatype::ArpaTlb, SensorDatatype::ArpaTll,
                                 SensorDatatype::ArpaTtm}) ||
                       isLocal(SensorType::Arpa));
    setIsAisAvailable(supplied({SensorDatatype::AisTargetData}) || isLocal(SensorType::Ais));
    setIsEchoAvailable(supplied({SensorDatatype::EchoDepth, SensorDatatype::EchoWaterTemperature}) ||
                       isLocal(SensorType::Echo));
    // These three depend on local sensors on a slave too; data from the master is not considered
    // for them.
    setIsCompasAvailable(isLocal(SensorType::Heading));
    setIsUswStationAvailable(isLocal(SensorType::DscRadio));
    setIsWeatherDeviceAvailable(isLocal(SensorType::Weather));
}

// ---- property setters: each signals only a change ------------------------------------------

#define ECS_PROPERTY_SETTER(Setter, Type, member, Signal)                                                              \
    void ExternalDevices::Setter(Type value)                                                                           \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit Signal(member);                                                                                           \
    }

// The member is assigned before its signal is emitted, so a receiver that reads the property back
// gets the new value. The second argument is the parameter type, which lets the string setter take
// a const reference.
ECS_PROPERTY_SETTER(setIsCompasAvailable, bool, m_compas, isCompasAvailableChanged)
ECS_PROPERTY_SETTER(setIsAisAvailable, bool, m_ais, isAisAvailableChanged)
ECS_PROPERTY_SETTER(setIsEchoAvailable, bool, m_echo, isEchoAvailableChanged)
ECS_PROPERTY_SETTER(setIsArpaAvailable, bool, m_arpa, isArpaAvailableChanged)
ECS_PROPERTY_SETTER(setIsUswStationAvailable, bool, m_usw, isUswStationAvailableChanged)
ECS_PROPERTY_SETTER(setIsWeatherDeviceAvailable, bool, m_weather, isWeatherDeviceAvailableChanged)
ECS_PROPERTY_SETTER(setIsWifiExist, bool, m_wifiExist, isWifiExistChanged)
ECS_PROPERTY_SETTER(setIsWifiEnabled, bool, m_wifiEnabled, isWifiEnabledChanged)
ECS_PROPERTY_SETTER(setIsWifiConnected, bool, m_wifiConnected, isWifiConnectedChanged)
ECS_PROPERTY_SETTER(setWifiInfo, const QString&, m_wifiInfo, wifiInfoChanged)

#undef ECS_PROPERTY_SETTER

}  // namespace korvel::ecs::devices
