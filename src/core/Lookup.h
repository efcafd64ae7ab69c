#pragma once
// The one way to the application core. Each accessor returns the object, or null (an empty
// reference for a host service) when the core or the object is missing, and then logs the
// caller's line: by default "<Name> is nullptr" at severity 4, else the caller's own words
// (`lookup::settings("settings in nullptr")`, `{"Routes is nullptr", 0}` for another severity),
// or nothing with `lookup::quiet`. The line carries the caller's file, line and function.
// Main thread, unless the object says otherwise; after the core's release a worker gets null.
#include <memory>

#include <QtGlobal>

#include "core/CoreTypes.h"

class QObject;
class QString;
class IScene;
class ISDKScene;

namespace korvel::ecs::lookup {

struct Quiet
{
};
inline constexpr Quiet quiet{};

// How a missing object is reported: made where the accessor is called.
class Missing
{
public:
    Missing(Quiet) {}
    Missing(const char* text, int severity = 4, const char* file = __builtin_FILE(), int line = __builtin_LINE(),
            const char* function = __builtin_FUNCTION())
        : m_text(text), m_severity(severity), m_file(file), m_line(line), m_function(function)
    {
    }
    // Logs the line (nothing when quiet).
    void report() const;

private:
    const char* m_text = nullptr;
    int m_severity = 4;
    const char* m_file = "";
    int m_line = 0;
    const char* m_function = "";
};

// Hands `object` back; reports `missing` when it is null.
template<class T> T present(T object, const Missing& missing)
{
    if (!object)
        missing.report();
    return object;
}

App* app(Missing missing = "App is nullptr");

// Components of the core.
settings::Settings* settings(Missing missing = "Settings is nullptr");
Routes* routes(Missing missing = "Routes is nullptr");
vessel::OwnShip* ownShip(Missing missing = "OwnShip is nullptr");
devices::ExternalDevices* externalDevices(Missing missing = "ExternalDevices is nullptr");
voyage::VoyageProcessor* voyageProcessor(Missing missing = "VoyageProcessor is nullptr");
sensorsProc::Sensors* sensors(Missing missing = "Sensors is nullptr");
DataServer* dataServer(Missing missing = "DataServer is nullptr");
Backup* backup(Missing missing = "Backup is nullptr");
::UswRadioStationHandler* uswRadioStationHandler(Missing missing = "UswRadioStationHandler is nullptr");
MasterSlaveHandler* masterSlaveHandler(Missing missing = "MasterSlaveHandler is nullptr");
AppModeManager* appModeManager(Missing missing = "AppModeManager is nullptr");
vessel::Targets* targets(Missing missing = "Targets is nullptr");
CertificatesWatcher* certificatesWatcher(Missing missing = "CertificatesWatcher is nullptr");
SystemBus* systemBus(Missing missing = "SystemBus is nullptr");
UKCManager* ukcManager(Missing missing = "UKCManager is nullptr");
GroundingCheckBase* groundingCheck(Missing missing = "GroundingCheck is nullptr");
QQmlApplicationEngine* engine(Missing missing = "engine is nullptr");

// The GUI root and its message sink. A missing sink is no error: messages are then dropped.
IGuiRoot* guiRoot(Missing missing = "Gui is nullptr");
IMessageSink* messages(Missing missing = quiet);

// Components and view models reached through their interfaces (see core/Interfaces.h).
IVoyageState* voyageState(Missing missing = "VoyageProcessor is nullptr");
IUnderKeelClearance* underKeelClearance(Missing missing = "UKCManager is nullptr");
IOwnShipPosition* ownShipPosition(Missing missing = "OwnShip is nullptr");
IRadarOverlay* radarOverlay(Missing missing = "RadarSensorSettingsModel is nullptr");
ISensorsList* sensorsList(Missing missing = "SensorsListModel is nullptr");
IStationSfi* stationSfi(Missing missing = "SystemInfoModel is nullptr");
// The offset of the ship's time from the console clock; 0 without the time model.
qint64 shipTimeOffsetMs();
// Whether that offset is known yet (true without the time model: the console clock it is).
bool shipTimeKnown();
gui::DeviceNodesSettings* deviceNodes(Missing missing = "DeviceNodesSettings is nullptr");

// The scene item of that name ("main", "overview") in the main window, its chart-engine scene
// interface and the engine's scene behind it; one report, for whichever step is missing.
QObject* sceneItem(const QString& name, Missing missing = "scene is nullptr");
IScene* scene(const QString& name, Missing missing = "scene is nullptr");
ISDKScene* sdkScene(const QString& name, Missing missing = "sdkScene is nullptr");

// Host services (locked references).
std::shared_ptr<ISdkManager> sdkManager(Missing missing = "sdk is nullptr");
std::shared_ptr<korvel::event_dispatch::IEventDispatcher>
eventDispatcher(Missing missing = "event dispatcher is nullptr");
std::shared_ptr<korvel::bam::IAlertsManager> alertsManager(Missing missing = "alerts manager is nullptr");
std::shared_ptr<IMarkersDatabase> markersDatabase(Missing missing = "markers database is nullptr");
std::shared_ptr<IRoutesDatabaseManager> routesDatabaseManager(Missing missing = "routesDbManager is nullptr");
std::shared_ptr<korvel::sensors::ISensorManager> sensorManager(Missing missing = "sensor manager is nullptr");
std::shared_ptr<korvel::sync::ISynchronizationPlugin> syncPlugin(Missing missing = "sync plugin is nullptr");
std::shared_ptr<ILogBook> logBook(Missing missing = "logbook is nullptr");
std::shared_ptr<korvel::INavtex> navtex(Missing missing = "navtex is nullptr");
std::shared_ptr<IRadarPlugin> radarPlugin(Missing missing = "radar plugin is nullptr");
std::shared_ptr<IBridgeModule> bridgeModule(Missing missing = "bridge module is nullptr");
std::shared_ptr<korvel::logger::ILoggerSettings> loggerSettings(Missing missing = "logger settings is nullptr");

}  // namespace korvel::ecs::lookup
