// The composition root's part of the application core: creating, publishing, starting and
// releasing the components. App.h declares these members; the core library defines the rest.
// A new component: its member and getter in App.h, its creation in createComponents (in the
// order the core makes them), its context property in setContextes, its start in
// startComponents, and its interfaces for lower folders registered after its creation.
#include <memory>
#include <new>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>

#include "core/App.h"
#include "core/Log.h"
#include "korvel/application_settings/IApplicationSettings.h"
#include "plugin/Gui.h"
#include "plugin/ModuleSensorReceivers.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"

#include "chart/AppModeManager.h"
#include "chartdata/CertificatesWatcher.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "safety/AlertModel.h"
#include "safety/GroundingCheck.h"
#include "safety/UKCManager.h"
#include "sensors/DataServer.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "system/Backup.h"
#include "system/ExternalDevices.h"
#include "system/SystemBus.h"
#include "system/SystemBusService.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"

namespace korvel::ecs {

void App::Initialize(ApplicationType type, const korvel::application_settings::ApplicationPaths& paths)
{
    m_applicationType = type;
    // Before anything follows the system bus (the view models the GUI root makes do).
    if (!m_systemBus)
        m_systemBus = new SystemBus(this);
    // Before anything reads the settings or the charts: a restore a kill interrupted is settled.
    Backup::recover(paths);
    m_engine = new QQmlApplicationEngine(this);

    m_settings = new (std::nothrow) settings::Settings(paths, this);
    if (!m_settings) {
        LOG_F << "settings is nullptr";
        Shutdown(0);
        return;
    }
    auto* gui = new (std::nothrow) gui::Gui(this);
    m_gui = gui;
    m_guiRoot = gui;
    m_messageSink = gui;
    if (!m_gui) {
        LOG_F << "Gui is nullptr";
        Shutdown(0);
        return;
    }
    if (!m_settings->loadSettings()) {
        LOG_F << "Cannot load settings";
        Shutdown(0);
        return;
    }
    connect(m_gui, &gui::GuiBase::scenesReady, this, &App::startComponents);

    createComponents();
    if (!m_externalDevices)
        LOG_E << "Failed create External Devices";
    if (!m_voyageProcessor)
        LOG_E << "Failed create Voyage Processor";
    if (!m_sensors)
        LOG_E << "Failed create Sensors";
    if (!m_backup)
        LOG_E << "Failed create Backup";

    setContextes();

    if (!m_gui->initialize(m_engine)) {
        LOG_F << "Failed to load main component to engine";
        Shutdown(0);
    }
}

void App::createComponents()
{
    m_routes = new (std::nothrow) Routes(this);
    m_ownShip = new (std::nothrow) vessel::OwnShip(this);
    m_externalDevices = new (std::nothrow) devices::ExternalDevices(this);
    m_voyageProcessor = new (std::nothrow) voyage::VoyageProcessor(this);
    m_sensors = new (std::nothrow) sensorsProc::Sensors(this);
    DataServer::Environment dataServer;
    dataServer.followService = &SystemBusService::follow;
    m_dataServer = new (std::nothrow) DataServer(std::move(dataServer), this);
    m_backup = new (std::nothrow) Backup(this);
    m_uswHandler = new (std::nothrow)::UswRadioStationHandler(this);
    m_masterSlaveHandler = new (std::nothrow) MasterSlaveHandler(this);
    m_appModeManager = new (std::nothrow) AppModeManager(this);
    m_targets = new (std::nothrow) vessel::Targets(this);
    m_certificatesWatcher = new (std::nothrow) CertificatesWatcher(this);
    m_ukcManager = new (std::nothrow) UKCManager(this);
    m_groundingCheck = new (std::nothrow) GroundingCheck(this);

    // What the folders below these components reach through core interfaces.
    m_voyageState = m_voyageProcessor;
    m_underKeelClearance = m_ukcManager;
    m_ownShipPosition = m_ownShip;
    if (m_sensors)
        m_sensors->setReceivers(std::make_unique<ModuleSensorReceivers>());
}

bool App::setContextes()
{
    if (!m_engine) {
        LOG_E << " engine nullptr";
        return false;
    }
    QQmlContext* context = m_engine->rootContext();
    if (!context) {
        LOG_E << " context nullptr";
        return false;
    }
    context->setContextProperty("ExternalDevices", m_externalDevices);
    context->setContextProperty("OwnShip", m_ownShip);
    context->setContextProperty("Settings", m_settings);
    context->setContextProperty("UswStationModel", m_uswHandler);
    context->setContextProperty("MasterSlaveHandler", m_masterSlaveHandler);
    context->setContextProperty("Targets", m_targets);
    context->setContextProperty("UKCManager", m_ukcManager);
    context->setContextProperty("VoyageProcessor", m_voyageProcessor);
    return m_appModeManager ? m_appModeManager->initialize(context) : false;
}

void App::startComponents()
{
    // The chart window may re-create its scenes; the components start only once.
    if (m_started)
        return;
    m_started = true;

    if (m_settings)
        m_settings->showRestoredSettings();

    if (m_ownShip)
        m_ownShip->initialize();
    else
        LOG_E << "OwnShip is nullptr";

    if (m_ukcManager)
        m_ukcManager->initialize();
    else
        LOG_E << "ukc manager is nullptr";

    if (m_voyageProcessor)
        m_voyageProcessor->initialize();
    else
        LOG_E << "VoyageProcessor is nullptr";

    if (m_routes)
        m_routes->initialize();
    else
        LOG_T << "Routes is nullptr";

    if (m_alertsManager.lock())
        LOG_T << "AlertsManager in APP is OK";
    else
        LOG_E << "AlertsManager in APP is nullptr";

    if (m_externalDevices)
        m_externalDevices->initialize();
    else
        LOG_E << "Ext Devices is nullptr";

    if (m_settings) {
        if (auto* common = m_settings->commonData())
            common->initialize();
        if (auto* echo = m_settings->echoSettings())
            echo->initialize();
    } else {
        LOG_E << "Settings is nullptr";
    }

    if (m_sensors)
        m_sensors->initialize();
    else
        LOG_E << "Sensors is nullptr";

    if (m_backup && m_settings)
        m_backup->setApplicationPaths(m_settings->getAppPaths());

    if (m_uswHandler)
        m_uswHandler->initialize();
    if (m_masterSlaveHandler)
        m_masterSlaveHandler->initialize();

    if (m_groundingCheck)
        m_groundingCheck->initialize();

    // What the components raised as they started (a distress kept across a restart) shows from
    // the first frame, as the banner and the chart's mark do: the alert manager's word of it
    // (event 11) comes a pass or more later, and a page open since the stop read no targets yet.
    if (auto* gui = qobject_cast<gui::Gui*>(m_gui)) {
        if (auto* alerts = gui->alertModel())
            alerts->updateAlertsWidgetData();
        if (auto* table = gui->targetsTableModel())
            table->refresh();
    }
}

void App::Release()
{
    if (!isCurrentInstance())
        return;
    // Components reach each other through GetInstance while they clean up, so the instance
    // stays in place until they are done.
    if (m_dataServer)
        m_dataServer->cleanup();
    if (m_groundingCheck)
        m_groundingCheck->shutdown();
    if (m_gui)
        m_gui->shutdown();
    if (m_targets) {
        m_targets->selectTarget(nullptr);
        // Its worker reaches the services through the core: it ends before they go.
        m_targets->stop();
    }
    // Its worker thread would otherwise outlive the core it reaches through GetInstance.
    if (m_certificatesWatcher)
        m_certificatesWatcher->stop();

    // Nothing may run once the core is forgotten: a page's timer, a reply or a worker's result
    // delivered then would find no core and report it missing. The timers stop, the windows
    // go while every component is still there, and what is queued for the components is
    // dropped (on this thread: a worker's own objects are its own to end).
    for (QTimer* timer : findChildren<QTimer*>())
        if (timer->thread() == thread())
            timer->stop();
    if (m_gui)
        m_gui->closeWindows();
    // The module's system bus connection and its threads end with the module, not at the
    // application's end: a module loaded again connects anew.
    if (m_systemBus)
        m_systemBus->stop();
    QCoreApplication::removePostedEvents(this);
    for (QObject* object : findChildren<QObject*>())
        if (object->thread() == thread())
            QCoreApplication::removePostedEvents(object);

    forgetInstance();
}

}  // namespace korvel::ecs
