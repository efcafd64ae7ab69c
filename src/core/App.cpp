/*
 * Provides the process-wide App object, a meeting point where components are registered through
 * setters and fetched through getters. GetInstance builds the object on first use and publishes it
 * in an atomic pointer; forgetInstance withdraws that pointer and schedules the deletion. Setters
 * take weak references, while getters other than bridgeModule hand back shared pointers, so a
 * caller keeps a component alive only while it holds the result. The first construction also
 * registers the QML types.
 */
#include "core/App.h"

#include <atomic>
#include <new>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QThread>
#include <QtQml>

#include "core/diagram/ChartAxis.h"
#include "core/diagram/ChartDrawer.h"
#include "core/diagram/ChartGrid.h"

namespace korvel::ecs {

namespace {
std::atomic<App*> g_instance{nullptr};
std::atomic<bool> g_released{false};

bool onMainThread()
{
    // With no application object this is false on every thread, so after a release GetInstance
    // then returns null even to the main thread.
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
    // Reached before any release from whichever thread asks first, and after one only from the
    // main thread. The new object has no parent and belongs to the thread that runs this line.
    app = new App(nullptr);
    g_instance.store(app);
    return app;
}

App::App(QObject* parent) : QObject(parent)
{
    // The static initializer runs once per process, so an App built after a release does not
    // register the types again.
    static const bool registered = [] {
        qRegisterMetaType<InterfaceInfo>("InterfaceInfo");
        qmlRegisterUncreatableType<App>("ApplicationType", 1, 0, "ApplicationType", QString());
        qmlRegisterType<::ChartDrawer>("Charts", 1, 0, "ChartDrawer");
        qmlRegisterType<::ChartAxis>("Charts", 1, 0, "ChartAxis");
        qmlRegisterType<::ChartGrid>("Charts", 1, 0, "ChartGrid");
        return true;
    }();
    Q_UNUSED(registered)
}

App::~App() = default;

bool App::isCurrentInstance() const
{
    return g_instance.load() == this;
}

void App::forgetInstance()
{
    // Set before the pointer is cleared: a worker that finds the pointer null because of this call
    // is then sure to see the flag too, and does not build a new App.
    g_released.store(true);
    g_instance.store(nullptr);
    // Deletion waits for the event loop of the object's thread, so code still running inside this
    // object can finish first.
    deleteLater();
}

void App::Shutdown(int code)
{
    Q_UNUSED(code)
}

const QStringList& App::getPreinstalledDatasets()
{
    static const QStringList names{
        "Chart1", "OVERVIEW", "OVERVIEW_15", "OVERVIEW_50", "OVERVIEW_RIVER", "mariner_objects.db3", "OVERVIEW_50m"};
    return names;
}

QQmlContext* App::GetRootContext() const
{
    // Null while there is no engine. The engine owns the context, so callers must not delete it.
    return m_engine ? m_engine->rootContext() : nullptr;
}

void App::setEventDispatcher(const std::weak_ptr<korvel::event_dispatch::IEventDispatcher>& p)
{
    m_eventDispatcher.set(p);
}
std::shared_ptr<korvel::event_dispatch::IEventDispatcher> App::getEventDispatcher() const
{
    return m_eventDispatcher.lock();
}
void App::setSdkManager(const std::weak_ptr<ISdkManager>& p)
{
    m_sdkManager.set(p);
}
std::shared_ptr<ISdkManager> App::getSDKManager() const
{
    return m_sdkManager.lock();
}
void App::setAlertManager(const std::weak_ptr<korvel::bam::IAlertsManager>& p)
{
    m_alertsManager.set(p);
}
std::shared_ptr<korvel::bam::IAlertsManager> App::getAlertsManager() const
{
    return m_alertsManager.lock();
}
void App::setMarkersDatabase(const std::weak_ptr<IMarkersDatabase>& p)
{
    m_markersDatabase.set(p);
}
std::shared_ptr<IMarkersDatabase> App::getMarkersDatabase() const
{
    return m_markersDatabase.lock();
}
void App::setRoutesDatabaseManager(const std::weak_ptr<IRoutesDatabaseManager>& p)
{
    m_routesDatabaseManager.set(p);
}
std::shared_ptr<IRoutesDatabaseManager> App::getRoutesDatabaseManager() const
{
    return m_routesDatabaseManager.lock();
}
void App::setSensorManager(const std::weak_ptr<korvel::sensors::ISensorManager>& p)
{
    m_sensorManager.set(p);
}
std::shared_ptr<korvel::sensors::ISensorManager> App::getSensorManager() const
{
    return m_sensorManager.lock();
}
void App::setSyncPlugin(const std::weak_ptr<korvel::sync::ISynchronizationPlugin>& p)
{
    m_syncPlugin.set(p);
}
std::shared_ptr<korvel::sync::ISynchronizationPlugin> App::getSyncPlugin() const
{
    return m_syncPlugin.lock();
}
void App::setLogBook(const std::weak_ptr<ILogBook>& p)
{
    m_logBook.set(p);
}
std::shared_ptr<ILogBook> App::getLogBook() const
{
    return m_logBook.lock();
}
void App::setNavtex(const std::weak_ptr<korvel::INavtex>& p)
{
    m_navtex.set(p);
}
std::shared_ptr<korvel::INavtex> App::getNavtex() const
{
    return m_navtex.lock();
}
void App::setRadarPlugin(const std::weak_ptr<IRadarPlugin>& p)
{
    m_radarPlugin.set(p);
}
std::shared_ptr<IRadarPlugin> App::getRadarPlugin() const
{
    return m_radarPlugin.lock();
}
void App::setBridgeModule(const std::weak_ptr<IBridgeModule>& p)
{
    m_bridgeModule.set(p);
}
std::weak_ptr<IBridgeModule> App::bridgeModule() const
{
    // Unlike the other getters this passes on the weak reference, so the caller must lock it and
    // check the result at each use.
    return m_bridgeModule.weak();
}
void App::setLoggerSettings(const std::weak_ptr<korvel::logger::ILoggerSettings>& p)
{
    m_loggerSettings.set(p);
}
std::shared_ptr<korvel::logger::ILoggerSettings> App::getLoggerSettings() const
{
    return m_loggerSettings.lock();
}

}  // namespace korvel::ecs
