/*
 * Resolves each request for a part of the application by starting from the core's single instance
 * and asking it, or the GUI root it holds, for the object. Nothing is cached here, so each call
 * sees the present state. Results pass through present(), which reports a null through the
 * caller's Missing and hands it back. Where one lookup needs another first, the inner one is made
 * quiet, so a failure gives at most one log line.
 */
#include "core/Lookup.h"

#include <QObject>
#include <QString>

#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "sdk/IScene.h"

namespace korvel::ecs::lookup {

namespace {

// The getter comes as a member pointer, so the null check on the core is written once for the
// plain-pointer components. A missing core and a missing component look the same to the caller:
// null, with the same report.
template<class T> T* component(T* (App::*getter)() const, const Missing& missing)
{
    App* core = App::GetInstance();
    return present(core ? (core->*getter)() : nullptr, missing);
}

// As component(), for host services: the strong reference returned keeps the service alive while
// the caller holds it, and it is empty when the core is gone.
template<class T> std::shared_ptr<T> service(std::shared_ptr<T> (App::*getter)() const, const Missing& missing)
{
    App* core = App::GetInstance();
    return present(core ? (core->*getter)() : std::shared_ptr<T>(), missing);
}

// The scene interface is a second base of the scene item.
IScene* sceneOf(QObject* item)
{
    // A cast across to another base needs the run-time type, so it has to be dynamic. A null item,
    // or one without the interface, gives null.
    return dynamic_cast<IScene*>(item);
}

}  // namespace

void Missing::report() const
{
    // The text stays null when Missing was made from `quiet`, and that alone marks it as silent.
    if (!m_text)
        return;
    // The LOG object is built directly because the LOG_ macros would record this file and line
    // instead of the caller's. It is a temporary, so the line is sent at the end of this
    // statement.
    korvel::logger::LOG(static_cast<korvel::logger::LogSeverity>(m_severity), m_file, m_line, m_function) << m_text;
}

App* app(Missing missing)
{
    return present(App::GetInstance(), missing);
}

settings::Settings* settings(Missing missing)
{
    // `missing` is handed on as received, never rebuilt on the way, so the place stored in it when
    // it was made is the one logged.
    return component(&App::GetSettings, missing);
}
Routes* routes(Missing missing)
{
    return component(&App::GetRoutes, missing);
}
vessel::OwnShip* ownShip(Missing missing)
{
    return component(&App::GetOwnShip, missing);
}
devices::ExternalDevices* externalDevices(Missing missing)
{
    return component(&App::GetExternalDevices, missing);
}
voyage::VoyageProcessor* voyageProcessor(Missing missing)
{
    return component(&App::GetVoyageProcessor, missing);
}
sensorsProc::Sensors* sensors(Missing missing)
{
    return component(&App::GetSensors, missing);
}
DataServer* dataServer(Missing missing)
{
    return component(&App::GetDataServer, missing);
}
Backup* backup(Missing missing)
{
    return component(&App::GetBackup, missing);
}
::UswRadioStationHandler* uswRadioStationHandler(Missing missing)
{
    return component(&App::GetUswRadioStationHandler, missing);
}
MasterSlaveHandler* masterSlaveHandler(Missing missing)
{
    return component(&App::GetMasterSlaveHandler, missing);
}
AppModeManager* appModeManager(Missing missing)
{
    return component(&App::GetAppModeManager, missing);
}
vessel::Targets* targets(Missing missing)
{
    return component(&App::GetTargets, missing);
}
CertificatesWatcher* certificatesWatcher(Missing missing)
{
    return component(&App::certificatesWatcher, missing);
}

SystemBus* systemBus(Missing missing)
{
    return component(&App::systemBus, missing);
}
UKCManager* ukcManager(Missing missing)
{
    return component(&App::ukcManager, missing);
}
GroundingCheckBase* groundingCheck(Missing missing)
{
    return component(&App::groundingCheck, missing);
}
QQmlApplicationEngine* engine(Missing missing)
{
    return component(&App::getEngine, missing);
}

IGuiRoot* guiRoot(Missing missing)
{
    return component(&App::guiRoot, missing);
}
IMessageSink* messages(Missing missing)
{
    return component(&App::messageSink, missing);
}

IVoyageState* voyageState(Missing missing)
{
    return component(&App::voyageState, missing);
}
IUnderKeelClearance* underKeelClearance(Missing missing)
{
    return component(&App::underKeelClearance, missing);
}
IOwnShipPosition* ownShipPosition(Missing missing)
{
    return component(&App::ownShipPosition, missing);
}
IRadarOverlay* radarOverlay(Missing missing)
{
    // Quiet, because present() below already reports for the caller when the root is missing;
    // reporting here too would log one failure twice.
    IGuiRoot* gui = guiRoot(quiet);
    return present(gui ? gui->radarOverlay() : nullptr, missing);
}
ISensorsList* sensorsList(Missing missing)
{
    IGuiRoot* gui = guiRoot(quiet);
    return present(gui ? gui->sensorsList() : nullptr, missing);
}
IStationSfi* stationSfi(Missing missing)
{
    IGuiRoot* gui = guiRoot(quiet);
    return present(gui ? gui->stationSfi() : nullptr, missing);
}

// A missing root or time model gives 0 without a log line, so times stay on the console clock.
qint64 shipTimeOffsetMs()
{
    IGuiRoot* gui = guiRoot(quiet);
    IShipTime* time = gui ? gui->shipTime() : nullptr;
    return time ? time->shipTimeOffsetMs() : 0;
}
bool shipTimeKnown()
{
    IGuiRoot* gui = guiRoot(quiet);
    IShipTime* time = gui ? gui->shipTime() : nullptr;
    // Goes with the offset of 0 above: without the model that offset is final, so callers are not
    // left waiting for it to be learnt.
    return time ? time->shipTimeKnown() : true;
}
gui::DeviceNodesSettings* deviceNodes(Missing missing)
{
    IGuiRoot* gui = guiRoot(quiet);
    return present(gui ? gui->deviceNodes() : nullptr, missing);
}

QObject* sceneItem(const QString& name, Missing missing)
{
    IGuiRoot* gui = guiRoot(quiet);
    return present(gui ? gui->getScene(name, IGuiRoot::kMainWindow) : nullptr, missing);
}
IScene* scene(const QString& name, Missing missing)
{
    // The item lookup is quiet and its null passes through the cast, so a missing root, item or
    // interface all end in this one report.
    return present(sceneOf(sceneItem(name, quiet)), missing);
}
ISDKScene* sdkScene(const QString& name, Missing missing)
{
    IScene* found = scene(name, quiet);
    return present(found ? found->sdkScene() : nullptr, missing);
}

std::shared_ptr<ISdkManager> sdkManager(Missing missing)
{
    return service(&App::getSDKManager, missing);
}
std::shared_ptr<korvel::event_dispatch::IEventDispatcher> eventDispatcher(Missing missing)
{
    return service(&App::getEventDispatcher, missing);
}
std::shared_ptr<korvel::bam::IAlertsManager> alertsManager(Missing missing)
{
    return service(&App::getAlertsManager, missing);
}
std::shared_ptr<IMarkersDatabase> markersDatabase(Missing missing)
{
    return service(&App::getMarkersDatabase, missing);
}
std::shared_ptr<IRoutesDatabaseManager> routesDatabaseManager(Missing missing)
{
    return service(&App::getRoutesDatabaseManager, missing);
}
std::shared_ptr<korvel::sensors::ISensorManager> sensorManager(Missing missing)
{
    return service(&App::getSensorManager, missing);
}
std::shared_ptr<korvel::sync::ISynchronizationPlugin> syncPlugin(Missing missing)
{
    return service(&App::getSyncPlugin, missing);
}
std::shared_ptr<ILogBook> logBook(Missing missing)
{
    return service(&App::getLogBook, missing);
}
std::shared_ptr<korvel::INavtex> navtex(Missing missing)
{
    return service(&App::getNavtex, missing);
}
std::shared_ptr<IRadarPlugin> radarPlugin(Missing missing)
{
    return service(&App::getRadarPlugin, missing);
}
std::shared_ptr<IBridgeModule> bridgeModule(Missing missing)
{
    // This getter's result still has to be locked, so it does not fit the member pointer service()
    // takes, and the steps are written out here.
    App* core = App::GetInstance();
    return present(core ? core->bridgeModule().lock() : std::shared_ptr<IBridgeModule>(), missing);
}
std::shared_ptr<korvel::logger::ILoggerSettings> loggerSettings(Missing missing)
{
    return service(&App::getLoggerSettings, missing);
}

}  // namespace korvel::ecs::lookup
