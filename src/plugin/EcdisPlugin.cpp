/*
 * Binds the module to its host and routes host events into the application core.
 * acceptInterfaceManager comes first, since each later lookup goes through the manager it stores;
 * allInterfacesIsRegistered then fetches the remaining services and starts the core. Events enter
 * at onEvent on whatever thread the host uses, cross to the core's thread through an
 * EventHandOver, and come back through processNow to the event processor. The calls that do this
 * work catch and log what is thrown, so one failed step does not unwind into the host.
 */
#include "plugin/EcdisPlugin.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

#include "core/App.h"
#include "plugin/DesktopVariables.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "core/Log.h"
#include "korvel/application_settings/IApplicationSettings.h"
#include "korvel/bam/IAlertManagerPlugin.h"
#include "korvel/bridge/IBridgeModule.h"
#include "korvel/logbook/ILogbookPlugin.h"
#include "korvel/logger/ILogger.h"
#include "korvel/markers/IMarkers.h"
#include "korvel/navtex/INavtexPlugin.h"
#include "korvel/routes/IRoutes.h"
#include "korvel/sensors/ISensorManager.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "sdk/ISdkWrapper.h"
#include "sensors/DataServer.h"
#include "system/ExternalDevices.h"
#include "system/ProcessBuses.h"

namespace korvel::ecs {

namespace {

// Locks once, casts, and hands back a reference sharing ownership with the looked-up one;
// expired, null or of another type gives an empty reference.
template<class T> std::weak_ptr<T> weak_ptr_cast(const std::weak_ptr<IBaseInterface>& found)
{
    const std::shared_ptr<IBaseInterface> locked = found.lock();
    if (!locked)
        return {};
    return std::dynamic_pointer_cast<T>(locked);
}

}  // namespace

// Members are made in the order the header declares them, not the order written here: m_buses
// exists before App::GetInstance runs. Moving the fields in the header would change that.
EcdisPlugin::EcdisPlugin()
    : m_buses(std::make_unique<ProcessBuses>()), m_processor(std::make_unique<EventProcessorEcdis>()),
      m_app(App::GetInstance())
{
}

EcdisPlugin::~EcdisPlugin()
{
    // Destructors are noexcept by default: an exception leaving this one would end the process.
    try {
        // Null if no event ever came. Closing first drops what waits; deleteLater then leaves the
        // deletion to the thread the object lives in, where its timer runs. The handler's weak
        // reference has already expired by now, so it cannot reach this half-destroyed object.
        if (EventHandOver* handOver = m_handOver.load()) {
            handOver->close();
            handOver->deleteLater();
        }
        if (m_app) {
            m_app->Release();
            m_app = nullptr;
        }
    } catch (const std::exception& e) {
        LOG_F << "release failed: " << e.what();
    } catch (...) {
        LOG_F << "release failed";
    }
}

// Needs m_manager to be set, as it is used unchecked; both callers test it beforehand. The result
// is empty when nothing usable is found, so users lock it and test.
template<class T> std::weak_ptr<T> EcdisPlugin::find(const char* id) const
{
    const std::string target(id);
    const std::string requester(korvel::ids::kModule);
    const std::weak_ptr<IBaseInterface> found = m_manager->findInterface(target, requester);
    return weak_ptr_cast<T>(found);
}

void EcdisPlugin::acceptInterfaceManager(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager)
{
    try {
        // A null manager is stored as well; allInterfacesIsRegistered then finds it missing, logs
        // and does not start the core.
        m_manager = manager;
        if (!m_manager)
            return;
        const auto logger = find<korvel::logger::ILogger>(korvel::ids::kLogger);
        // Has to precede tellDesktopVariables, whose line would otherwise be written before the
        // host's logger is set.
        korvel::logger::LOG::setLogger(logger);
        korvel::sensors::setRecordLogger(logger);
        tellDesktopVariables();
        m_dispatcher = find<korvel::event_dispatch::IEventDispatcher>(korvel::ids::kEventDispatcher);
        if (auto dispatcher = m_dispatcher.lock()) {
            // shared_from_this needs the plug-in to be owned by a shared_ptr already; without one
            // it throws and the catch below logs it. The dispatcher is passed a weak reference,
            // not a share in the ownership.
            std::weak_ptr<korvel::event_dispatch::IEventHandler> handler =
                std::static_pointer_cast<korvel::event_dispatch::IEventHandler>(shared_from_this());
            dispatcher->subscribe(handler, 1);
            if (m_app)
                m_app->setEventDispatcher(m_dispatcher);
        }
    } catch (const std::exception& e) {
        LOG_F << "binding failed: " << e.what();
    } catch (...) {
        LOG_F << "binding failed";
    }
}

void EcdisPlugin::interfaceIsRegistered(const std::string&) {}

void EcdisPlugin::allInterfacesIsRegistered()
{
    try {
        if (!m_manager) {
            LOG_F << "Failed to load SDK";
            return;
        }
        m_app = App::GetInstance();
        if (!m_app)
            return;
        bindServices();
    } catch (const std::exception& e) {
        LOG_F << "start failed: " << e.what();
    } catch (...) {
        LOG_F << "start failed";
    }
}

// Called with m_manager and m_app already checked. The services are set before Initialize, so the
// core starts with them in place. A service that is not found is mostly just skipped: its setter
// is not called and the start goes on.
void EcdisPlugin::bindServices()
{
    // Set here too, because acceptInterfaceManager does so only if the core instance existed at
    // that time.
    m_app->setEventDispatcher(m_dispatcher);

    if (auto wrapper = find<ISdkWrapper>(korvel::ids::kSdkWrapper).lock())
        m_app->setSdkManager(wrapper->getSdkManager());

    // Stays default-constructed when the settings service is absent; Initialize is called with it
    // either way.
    korvel::application_settings::ApplicationPaths paths;
    if (auto settings =
            find<korvel::application_settings::IApplicationSettings>(korvel::ids::kApplicationSettings).lock()) {
        paths = settings->getApplicationPaths();
        m_app->setLoggerSettings(settings->getLoggerSettings());
    }

    if (auto alerts = find<korvel::bam::IAlertManagerPlugin>(korvel::ids::kAlertManager).lock()) {
        alerts->setSource("EI");
        m_app->setAlertManager(alerts->getAlertsManager());
    }
    if (auto markers = find<IMarkers>(korvel::ids::kMarkers).lock())
        m_app->setMarkersDatabase(markers->getMarkersDatabase());
    if (auto routes = find<IRoutes>(korvel::ids::kRoutes).lock())
        m_app->setRoutesDatabaseManager(routes->getRoutesDatabaseManager());
    // These two are passed on as weak references without locking, so the core receives an empty
    // one if the lookup failed.
    m_app->setSensorManager(find<korvel::sensors::ISensorManager>(korvel::ids::kSensorManager));
    m_app->setSyncPlugin(find<korvel::sync::ISynchronizationPlugin>(korvel::ids::kSynchronization));
    if (auto logbook = find<ILogbookPlugin>(korvel::ids::kLogbook).lock())
        m_app->setLogBook(logbook->getLogBook());
    if (auto navtex = find<INavtexPlugin>(korvel::ids::kNavtex).lock())
        m_app->setNavtex(navtex->getNavtex());
    if (auto bridge = find<IBridgeModule>(korvel::ids::kBridge).lock())
        m_app->setBridgeModule(std::weak_ptr<IBridgeModule>(bridge));

    m_app->Initialize(App::Zintra_VARUVO, paths);

    // Asked for only after Initialize. The field is assigned directly, so the change signal is
    // emitted by hand.
    if (DataServer* server = m_app->GetDataServer()) {
        server->talker = "EI";
        emit server->talkerChanged();
    }
    if (auto* devices = m_app->GetExternalDevices())
        devices->setWirelessEnabled(false);
}

void EcdisPlugin::onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload)
{
    try {
        App* app = m_app;
        if (!app)
            return;
        // The receivers are main-thread objects: events are handed over with their own copies.
        std::call_once(m_handOverMade, [this, app] {
            // Weak, because the hand-over can outlive the plug-in until its deferred deletion.
            // Locking it in the handler keeps the plug-in alive while an event is processed.
            std::weak_ptr<EcdisPlugin> self = weak_from_this();
            auto* handOver = new EventHandOver([self](int id, const auto& identity, const std::any& payload) {
                if (auto plugin = self.lock())
                    plugin->processNow(id, identity, payload);
            });
            // An object can be moved only from the thread it lives in, here the one that just made
            // it, and only without a parent. It is published after the move, so no thread sees it
            // on the wrong one.
            handOver->moveToThread(app->thread());
            m_handOver.store(handOver);
        });
        m_handOver.load()->post(id, identity, payload);
    } catch (const std::exception& e) {
        LOG_F << "event " << id << " failed: " << e.what();
    } catch (...) {
        LOG_F << "event " << id << " failed";
    }
}

std::size_t EcdisPlugin::eventsWaiting() const
{
    const EventHandOver* handOver = m_handOver.load();
    return handOver ? handOver->waiting() : 0;
}

// Runs inside the hand-over's drain loop. Catching here keeps one failing event from breaking off
// the loop with others still queued.
void EcdisPlugin::processNow(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload)
{
    try {
        if (m_processor)
            m_processor->ProcessEvent(id, identity, payload);
    } catch (const std::exception& e) {
        LOG_F << "event " << id << " failed: " << e.what();
    } catch (...) {
        LOG_F << "event " << id << " failed";
    }
}

std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> EcdisPlugin::getSynchronizationContext() const
{
    return {};
}

// A missing processor or an exception counts as a refusal.
bool EcdisPlugin::isEventAcceptable(int id) const
{
    try {
        return m_processor && m_processor->isEventAcceptable(id);
    } catch (...) {
        return false;
    }
}

}  // namespace korvel::ecs
