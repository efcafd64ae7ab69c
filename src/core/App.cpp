#include "core/App.h"

#include <atomic>
#include <new>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QThread>
#include <QtQml>

#include "core/Log.h"
#include "core/diagram/ChartAxis.h"
#include "core/diagram/ChartDrawer.h"
#include "core/diagram/ChartGrid.h"
#include "gui/Gui.h"
#include "settings/CommonData.h"
#include "settings/EchoSettings.h"
#include "settings/Settings.h"
#include "shell/TooltipController.h"

#include "chart/AppModeManager.h"
#include "chartdata/CertificatesWatcher.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "safety/GroundingCheck.h"
#include "safety/UKCManager.h"
#include "sensors/DataServer.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"
#include "system/Backup.h"
#include "system/ExternalDevices.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

#include "korvel/application_settings/IApplicationSettings.h"

namespace korvel::ecs {

namespace {
std::atomic<App*> g_instance{nullptr};
std::atomic<bool> g_released{false};

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

App* App::GetInstance()
{
    App* app = g_instance.load();
    if (app)
        return app;
    // A late caller after the release (a worker, a leftover timer) gets no fresh core built
    // on its own thread; it already copes with missing components.
    if (g_released.load() && !onMainThread())
        return nullptr;
    app = new App(nullptr);
    g_instance.store(app);
    return app;
}

App::App(QObject* parent) : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<InterfaceInfo>("InterfaceInfo");
        qmlRegisterUncreatableType<App>("ApplicationType", 1, 0, "ApplicationType", QString());
        qmlRegisterType<::ChartDrawer>("Charts", 1, 0, "ChartDrawer");
        qmlRegisterType<::ChartAxis>("Charts", 1, 0, "ChartAxis");
        qmlRegisterType<::ChartGrid>("Charts", 1, 0, "ChartGrid");
        qmlRegisterType<gui::TooltipController>("Tooltips", 1, 0, "TooltipController");
        return true;
    }();
    Q_UNUSED(registered)
}

App::~App() = default;

void App::Initialize(ApplicationType type, const korvel::application_settings::ApplicationPaths& paths)
{
    m_applicationType = type;
    m_engine = new QQmlApplicationEngine(this);

    m_settings = new (std::nothrow) settings::Settings(paths, this);
    if (!m_settings) {
        LOG_F << "settings is nullptr";
        Shutdown(0);
        return;
    }
    m_gui = new (std::nothrow) gui::Gui(this);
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
    m_dataServer = new (std::nothrow) DataServer(this);
    m_backup = new (std::nothrow) Backup(this);
    m_uswHandler = new (std::nothrow) ::UswRadioStationHandler(this);
    m_masterSlaveHandler = new (std::nothrow) MasterSlaveHandler(this);
    m_appModeManager = new (std::nothrow) AppModeManager(this);
    m_targets = new (std::nothrow) vessel::Targets(this);
    m_certificatesWatcher = new (std::nothrow) CertificatesWatcher(this);
    m_ukcManager = new (std::nothrow) UKCManager(this);
    m_groundingCheck = new (std::nothrow) GroundingCheck(this);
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
}

void App::Release()
{
    if (g_instance.load() != this)
        return;
    // Components reach each other through GetInstance while they clean up, so the instance
    // stays in place until they are done.
    if (m_dataServer)
        m_dataServer->cleanup();
    if (m_groundingCheck)
        m_groundingCheck->shutdown();
    if (m_gui)
        m_gui->shutdown();
    if (m_targets)
        m_targets->selectTarget(nullptr);
    // Its worker thread would otherwise outlive the core it reaches through GetInstance.
    if (m_certificatesWatcher)
        m_certificatesWatcher->stop();

    g_released.store(true);
    g_instance.store(nullptr);
    deleteLater();
}

void App::Shutdown(int code)
{
    Q_UNUSED(code)
}

const QStringList& App::getPreinstalledDatasets()
{
    static const QStringList names{"Chart1",         "OVERVIEW",           "OVERVIEW_15",
                                   "OVERVIEW_50",    "OVERVIEW_RIVER",     "mariner_objects.db3",
                                   "OVERVIEW_50m"};
    return names;
}

QQmlContext* App::GetRootContext() const
{
    return m_engine ? m_engine->rootContext() : nullptr;
}

void App::setEventDispatcher(const std::weak_ptr<korvel::event_dispatch::IEventDispatcher>& p)
{
    m_eventDispatcher = p;
}
std::shared_ptr<korvel::event_dispatch::IEventDispatcher> App::getEventDispatcher() const
{
    return m_eventDispatcher.lock();
}
void App::setSdkManager(const std::weak_ptr<ISdkManager>& p)
{
    m_sdkManager = p;
}
std::shared_ptr<ISdkManager> App::getSDKManager() const
{
    return m_sdkManager.lock();
}
void App::setAlertManager(const std::weak_ptr<korvel::bam::IAlertsManager>& p)
{
    m_alertsManager = p;
}
std::shared_ptr<korvel::bam::IAlertsManager> App::getAlertsManager() const
{
    return m_alertsManager.lock();
}
void App::setMarkersDatabase(const std::weak_ptr<IMarkersDatabase>& p)
{
    m_markersDatabase = p;
}
std::shared_ptr<IMarkersDatabase> App::getMarkersDatabase() const
{
    return m_markersDatabase.lock();
}
void App::setRoutesDatabaseManager(const std::weak_ptr<IRoutesDatabaseManager>& p)
{
    m_routesDatabaseManager = p;
}
std::shared_ptr<IRoutesDatabaseManager> App::getRoutesDatabaseManager() const
{
    return m_routesDatabaseManager.lock();
}
void App::setSensorManager(const std::weak_ptr<korvel::sensors::ISensorManager>& p)
{
    m_sensorManager = p;
}
std::shared_ptr<korvel::sensors::ISensorManager> App::getSensorManager() const
{
    return m_sensorManager.lock();
}
void App::setSyncPlugin(const std::weak_ptr<korvel::sync::ISynchronizationPlugin>& p)
{
    m_syncPlugin = p;
}
std::shared_ptr<korvel::sync::ISynchronizationPlugin> App::getSyncPlugin() const
{
    return m_syncPlugin.lock();
}
void App::setLogBook(const std::weak_ptr<ILogBook>& p)
{
    m_logBook = p;
}
std::shared_ptr<ILogBook> App::getLogBook() const
{
    return m_logBook.lock();
}
void App::setNavtex(const std::weak_ptr<korvel::INavtex>& p)
{
    m_navtex = p;
}
std::shared_ptr<korvel::INavtex> App::getNavtex() const
{
    return m_navtex.lock();
}
void App::setRadarPlugin(const std::weak_ptr<IRadarPlugin>& p)
{
    m_radarPlugin = p;
}
std::shared_ptr<IRadarPlugin> App::getRadarPlugin() const
{
    return m_radarPlugin.lock();
}
void App::setBridgeModule(const std::weak_ptr<IBridgeModule>& p)
{
    m_bridgeModule = p;
}
std::weak_ptr<IBridgeModule> App::bridgeModule() const
{
    return m_bridgeModule;
}

}  // namespace korvel::ecs
