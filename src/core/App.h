#pragma once
// The application core: one parent-less object that owns the QML engine, the settings, the GUI
// root and every long-lived component, keeps weak handles to the host services and starts the
// components once the chart scenes exist. The core library knows its components by name only:
// their creation, start and release (Initialize, createComponents, setContextes,
// startComponents, Release) are defined by the composition root in src/plugin/AppWiring.cpp.
// Folders reach the core through core/Lookup.h.
#include <memory>
#include <string>

#include <QObject>
#include <QStringList>

#include "core/CoreTypes.h"
#include "core/HostReference.h"
#include "korvel/IBaseInterface.h"

namespace korvel::application_settings {
struct ApplicationPaths;
}

namespace korvel::ecs {

class App : public QObject
{
    Q_OBJECT
public:
    enum ApplicationType {
        Zintra_Tour = 0,
        Zintra_ECS = 1,
        Zintra_ECDIS = 2,
        Zintra_VARUVO = 3,
    };
    Q_ENUM(ApplicationType)

    // The single instance, made on the first call (main thread). After Release a call from
    // another thread returns null rather than building a fresh core there.
    static App* GetInstance();

    void Initialize(ApplicationType type, const korvel::application_settings::ApplicationPaths& paths);
    ApplicationType applicationType() const { return m_applicationType; }
    bool setContextes();
    // Cleans up, then forgets the instance and deletes it on the next pass of the event loop.
    void Release();
    void Shutdown(int code);

    static const QStringList& getPreinstalledDatasets();

    settings::Settings* GetSettings() const { return m_settings; }
    gui::GuiBase* GetGui() const { return m_gui; }
    Routes* GetRoutes() const { return m_routes; }
    vessel::OwnShip* GetOwnShip() const { return m_ownShip; }
    devices::ExternalDevices* GetExternalDevices() const { return m_externalDevices; }
    voyage::VoyageProcessor* GetVoyageProcessor() const { return m_voyageProcessor; }
    sensorsProc::Sensors* GetSensors() const { return m_sensors; }
    DataServer* GetDataServer() const { return m_dataServer; }
    Backup* GetBackup() const { return m_backup; }
    ::UswRadioStationHandler* GetUswRadioStationHandler() const { return m_uswHandler; }
    MasterSlaveHandler* GetMasterSlaveHandler() const { return m_masterSlaveHandler; }
    AppModeManager* GetAppModeManager() const { return m_appModeManager; }
    vessel::Targets* GetTargets() const { return m_targets; }
    CertificatesWatcher* certificatesWatcher() const { return m_certificatesWatcher; }
    // The module's connection to the system bus: made first by the composition root, before
    // anything follows the bus; a test without the whole core sets one of its own.
    SystemBus* systemBus() const { return m_systemBus; }
    void setSystemBus(SystemBus* bus) { m_systemBus = bus; }
    UKCManager* ukcManager() const { return m_ukcManager; }
    // The grounding check as its base; callers that need more cast it.
    GroundingCheckBase* groundingCheck() const { return m_groundingCheck; }
    QQmlApplicationEngine* getEngine() const { return m_engine; }
    QQmlContext* GetRootContext() const;

    // The same objects seen through the interfaces of core/GuiRoot.h, core/MessageSink.h and
    // core/Interfaces.h, for the folders below them; registered with the objects.
    IGuiRoot* guiRoot() const { return m_guiRoot; }
    IMessageSink* messageSink() const { return m_messageSink; }
    IVoyageState* voyageState() const { return m_voyageState; }
    IUnderKeelClearance* underKeelClearance() const { return m_underKeelClearance; }
    IOwnShipPosition* ownShipPosition() const { return m_ownShipPosition; }

    void setEventDispatcher(const std::weak_ptr<korvel::event_dispatch::IEventDispatcher>& p);
    std::shared_ptr<korvel::event_dispatch::IEventDispatcher> getEventDispatcher() const;
    void setSdkManager(const std::weak_ptr<ISdkManager>& p);
    std::shared_ptr<ISdkManager> getSDKManager() const;
    void setAlertManager(const std::weak_ptr<korvel::bam::IAlertsManager>& p);
    std::shared_ptr<korvel::bam::IAlertsManager> getAlertsManager() const;
    void setMarkersDatabase(const std::weak_ptr<IMarkersDatabase>& p);
    std::shared_ptr<IMarkersDatabase> getMarkersDatabase() const;
    void setRoutesDatabaseManager(const std::weak_ptr<IRoutesDatabaseManager>& p);
    std::shared_ptr<IRoutesDatabaseManager> getRoutesDatabaseManager() const;
    void setSensorManager(const std::weak_ptr<korvel::sensors::ISensorManager>& p);
    std::shared_ptr<korvel::sensors::ISensorManager> getSensorManager() const;
    void setSyncPlugin(const std::weak_ptr<korvel::sync::ISynchronizationPlugin>& p);
    std::shared_ptr<korvel::sync::ISynchronizationPlugin> getSyncPlugin() const;
    void setLogBook(const std::weak_ptr<ILogBook>& p);
    std::shared_ptr<ILogBook> getLogBook() const;
    void setNavtex(const std::weak_ptr<korvel::INavtex>& p);
    std::shared_ptr<korvel::INavtex> getNavtex() const;
    // LATER(radar page): the host's radar plug-in (korvel/radar/IRadarPlugin.h); nothing binds it.
    void setRadarPlugin(const std::weak_ptr<IRadarPlugin>& p);
    std::shared_ptr<IRadarPlugin> getRadarPlugin() const;
    void setBridgeModule(const std::weak_ptr<IBridgeModule>& p);
    std::weak_ptr<IBridgeModule> bridgeModule() const;
    // The host logger's configuration, from its application settings.
    void setLoggerSettings(const std::weak_ptr<korvel::logger::ILoggerSettings>& p);
    std::shared_ptr<korvel::logger::ILoggerSettings> getLoggerSettings() const;

    ApplicationType m_applicationType = Zintra_Tour;

signals:
    void pluginReady(InterfaceInfo info);

private:
    explicit App(QObject* parent = nullptr);
    ~App() override;
    void createComponents();
    // Runs once, on the first scenesReady of the GUI root.
    void startComponents();
    // Whether this is the instance GetInstance hands out (Release of an old one does nothing).
    bool isCurrentInstance() const;
    // The end of Release: the instance is forgotten and deleted on the next pass of the loop.
    void forgetInstance();

    QQmlApplicationEngine* m_engine = nullptr;
    gui::GuiBase* m_gui = nullptr;
    settings::Settings* m_settings = nullptr;

    Routes* m_routes = nullptr;
    vessel::OwnShip* m_ownShip = nullptr;
    devices::ExternalDevices* m_externalDevices = nullptr;
    voyage::VoyageProcessor* m_voyageProcessor = nullptr;
    sensorsProc::Sensors* m_sensors = nullptr;
    DataServer* m_dataServer = nullptr;
    Backup* m_backup = nullptr;
    ::UswRadioStationHandler* m_uswHandler = nullptr;
    MasterSlaveHandler* m_masterSlaveHandler = nullptr;
    AppModeManager* m_appModeManager = nullptr;
    vessel::Targets* m_targets = nullptr;
    CertificatesWatcher* m_certificatesWatcher = nullptr;
    SystemBus* m_systemBus = nullptr;
    UKCManager* m_ukcManager = nullptr;
    GroundingCheckBase* m_groundingCheck = nullptr;

    IGuiRoot* m_guiRoot = nullptr;
    IMessageSink* m_messageSink = nullptr;
    IVoyageState* m_voyageState = nullptr;
    IUnderKeelClearance* m_underKeelClearance = nullptr;
    IOwnShipPosition* m_ownShipPosition = nullptr;

    bool m_started = false;

    HostReference<korvel::event_dispatch::IEventDispatcher> m_eventDispatcher;
    HostReference<ISdkManager> m_sdkManager;
    HostReference<korvel::bam::IAlertsManager> m_alertsManager;
    HostReference<IMarkersDatabase> m_markersDatabase;
    HostReference<IRoutesDatabaseManager> m_routesDatabaseManager;
    HostReference<korvel::sensors::ISensorManager> m_sensorManager;
    HostReference<korvel::sync::ISynchronizationPlugin> m_syncPlugin;
    HostReference<ILogBook> m_logBook;
    HostReference<korvel::INavtex> m_navtex;
    HostReference<IRadarPlugin> m_radarPlugin;
    HostReference<IBridgeModule> m_bridgeModule;
    HostReference<korvel::logger::ILoggerSettings> m_loggerSettings;
};

}  // namespace korvel::ecs

Q_DECLARE_METATYPE(InterfaceInfo)
