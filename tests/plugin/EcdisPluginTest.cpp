#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include "common/CoreFixture.h"
#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "Platform.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "plugin/EcdisPlugin.h"
#include "plugin/Gui.h"
#include "FakeAlertsManager.h"
#include "FakeSdkManager.h"
#include "korvel/payloads/EventPayloads.h"
#include "safety/SARModel.h"
#include "shell/SystemStatusModel.h"
#include "system/TimeSettingModel.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "widgets/NavigationWidgetModel.h"
#include "sensors/DataServer.h"

ECS_STARTS_THREADS;

using coretest::count;
using coretest::countAtLeast;
using korvel::ecs::App;
using korvel::ecs::EcdisPlugin;
using korvel::ecs::settings::EcsSettings;
using korvel::event_dispatch::EventIdentity;
using sim::FakeEventDispatcher;

namespace {

namespace ids = korvel::ids;

// Application settings whose host object fails while the module reads it.
class ThrowingApplicationSettings : public korvel::application_settings::IApplicationSettings
{
public:
    InterfaceInfo interfaceInfo() const override { return {"1", ids::kApplicationSettings, "x", "v0.0.0", "", {}}; }
    const korvel::application_settings::ApplicationPaths& getApplicationPaths() override
    {
        // Thrown from inside a call the module makes while binding, so it is the module that has
        // to stop it.
        throw std::runtime_error("settings service broken");
    }
    std::weak_ptr<korvel::logger::ILoggerSettings> getLoggerSettings() override { return {}; }
};

class EcdisPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A core left over from earlier would still hold its old services and settings, and
        // GetInstance() would hand it out again.
        testsupport::releaseCore();
        // The full-platform test expects the core to end up with these two services as well, so
        // they are added to what the platform has of its own.
        m_platform.add(ids::kSdkWrapper, std::make_shared<sim::FakeSdkWrapper>());
        m_platform.add(ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
    }
    void TearDown() override
    {
        m_plugin.reset();
        korvel::logger::LOG::setLogger({});
        testsupport::releaseCore();
    }

    // The host's order: manager, every registered name, then all registered.
    void bind(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager)
    {
        m_plugin = std::make_shared<EcdisPlugin>();
        m_plugin->acceptInterfaceManager(manager);
        // The names come from m_platform whichever manager was passed in. A test can thus announce
        // services that its manager does not hold, or announce them with no manager at all.
        for (const auto& name : m_platform.interfaceNames())
            m_plugin->interfaceIsRegistered(name);
        m_plugin->allInterfacesIsRegistered();
    }

    // Subscribed and initialised, without the start-up steps that reach the system bus: its
    // client thread belongs to Qt, which the thread checker cannot see into.
    App* subscribeAndInitialize()
    {
        m_plugin = std::make_shared<EcdisPlugin>();
        m_plugin->acceptInterfaceManager(m_platform.interfaceManager());
        App* app = App::GetInstance();
        // Takes the place of allInterfacesIsRegistered(): the core gets its paths, but tests that
        // need the SDK or alerts manager must set it on the app themselves.
        app->Initialize(App::Zintra_VARUVO, m_platform.applicationSettings()->getApplicationPaths());
        return app;
    }

    sim::Platform m_platform;
    std::shared_ptr<EcdisPlugin> m_plugin;
};

TEST_F(EcdisPluginTest, AcceptingTheManagerBindsLoggerAndSubscribesOnce)
{
    m_plugin = std::make_shared<EcdisPlugin>();
    m_plugin->acceptInterfaceManager(m_platform.interfaceManager());

    EXPECT_EQ(korvel::logger::LOG::logger(), m_platform.logger());
    const auto subscriptions = m_platform.dispatcher()->subscriptions();
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].number, 1);
    // The cast yields the address of the plug-in's IEventHandler part, which is what the
    // subscription refers to. With several base classes that can differ from the address of the
    // plug-in object itself.
    EXPECT_EQ(subscriptions[0].handler.lock().get(),
              static_cast<korvel::event_dispatch::IEventHandler*>(m_plugin.get()));
    EXPECT_EQ(App::GetInstance()->getEventDispatcher(), m_platform.dispatcher());

    // Announcing names looks nothing up.
    const size_t lookups = m_platform.interfaceManager()->lookups().size();
    for (const auto& name : m_platform.interfaceNames())
        m_plugin->interfaceIsRegistered(name);
    EXPECT_EQ(m_platform.interfaceManager()->lookups().size(), lookups);
    // The dispatcher is given no context and may call from any thread of its own; bringing the
    // events to the main thread is left to the plug-in.
    EXPECT_FALSE(m_plugin->getSynchronizationContext());
}

// Qt read the desktop's variables before the module came: the module tells which it found, and
// those a console would have removed or set otherwise.
TEST_F(EcdisPluginTest, AcceptingTheManagerTellsTheDesktopVariablesFound)
{
    // One variable for each outcome: the first is what a console would choose too, the second is
    // the host's to choose, and the third should not be there. Only the third may show up in the
    // "set otherwise" part of the line.
    const struct
    {
        const char* name;
        const char* value;
    } set[] = {{"QT_QPA_PLATFORMTHEME", "generic"}, {"HOME", "/console"}, {"SESSION_MANAGER", "unix/x:/tmp/ice"}};
    // An empty optional means the variable was not set, which is different from set to an empty
    // text, so each one can be put back just as it was.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> before;
    for (const auto& variable : set) {
        before.emplace_back(variable.name, qEnvironmentVariableIsSet(variable.name)
                                               ? std::optional<QByteArray>(qgetenv(variable.name))
                                               : std::nullopt);
        qputenv(variable.name, variable.value);
    }
    m_plugin = std::make_shared<EcdisPlugin>();
    m_plugin->acceptInterfaceManager(m_platform.interfaceManager());
    // Restored before the first ASSERT, which could leave the test early: the environment belongs
    // to the whole process and would carry the changed values into later tests.
    for (const auto& [name, value] : before) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::string told;
    for (const std::string& line : m_platform.logger()->texts()) {
        if (line.find("desktop variables found: ") != std::string::npos)
            told = line;
    }
    ASSERT_FALSE(told.empty());
    // Splits the line: the whole of it names the variables found, the tail only those that a
    // console would have otherwise. If the words are not there, find() gives npos and substr()
    // throws, which fails the test too.
    const std::string astray = told.substr(told.find("set otherwise"));
    EXPECT_NE(told.find("QT_QPA_PLATFORMTHEME=generic"), std::string::npos) << told;
    EXPECT_NE(told.find("HOME=/console"), std::string::npos) << told;
    EXPECT_NE(astray.find("SESSION_MANAGER=unix/x:/tmp/ice"), std::string::npos) << told;
    EXPECT_EQ(astray.find("QT_QPA_PLATFORMTHEME"), std::string::npos) << "the console's choice: " << told;
    EXPECT_EQ(astray.find("HOME=/console"), std::string::npos) << "the host's to choose: " << told;
}

TEST_F(EcdisPluginTest, FullPlatformHandsEveryServiceToTheCore)
{
    bind(m_platform.interfaceManager());
    App* app = App::GetInstance();

    std::vector<std::string> targets;
    for (const auto& lookup : m_platform.interfaceManager()->lookups()) {
        targets.push_back(lookup.target);
        EXPECT_EQ(lookup.requester, ids::kModule);
    }
    // Order and number are compared along with the names, so a repeated, extra or moved lookup
    // fails the test as surely as a missing one. The logger and the dispatcher come first.
    const std::vector<std::string> expected{
        ids::kLogger,          ids::kEventDispatcher, ids::kSdkWrapper, ids::kApplicationSettings,
        ids::kAlertManager,    ids::kMarkers,         ids::kRoutes,     ids::kSensorManager,
        ids::kSynchronization, ids::kLogbook,         ids::kNavtex,     ids::kBridge};
    EXPECT_EQ(targets, expected);
    // The source has to be set before the alerts manager is fetched; the comparison covers the
    // order of the two calls.
    EXPECT_EQ(m_platform.alertManagerPlugin()->calls(), (std::vector<std::string>{"setSource EI", "getAlertsManager"}));

    EXPECT_TRUE(app->getEventDispatcher());
    EXPECT_TRUE(app->getSDKManager());
    EXPECT_TRUE(app->getAlertsManager());
    EXPECT_TRUE(app->getMarkersDatabase());
    EXPECT_TRUE(app->getRoutesDatabaseManager());
    EXPECT_TRUE(app->getSensorManager());
    EXPECT_TRUE(app->getSyncPlugin());
    EXPECT_TRUE(app->getLogBook());
    EXPECT_TRUE(app->getNavtex());
    // The bridge is held weakly, so lock() shows both that it was handed over and that it is still
    // alive.
    EXPECT_TRUE(app->bridgeModule().lock());
    EXPECT_EQ(app->getLoggerSettings(), m_platform.applicationSettings()->loggerSettings());

    EXPECT_EQ(app->m_applicationType, App::Zintra_VARUVO);
    ASSERT_NE(app->GetSettings(), nullptr);
    const auto& paths = app->GetSettings()->getAppPaths();
    const auto& hostPaths = m_platform.applicationSettings()->getApplicationPaths();
    EXPECT_EQ(paths.configRoot, hostPaths.configRoot);
    EXPECT_EQ(paths.dataDir, hostPaths.dataDir);
    EXPECT_EQ(paths.path8, hostPaths.path8);

    ASSERT_NE(app->GetDataServer(), nullptr);
    EXPECT_EQ(app->GetDataServer()->talker, "EI");
}

TEST_F(EcdisPluginTest, MissingServicesAreSkippedWithoutALine)
{
    // Holds just the logger, needed to count lines, and the dispatcher. bind() still announces the
    // platform's full list of names, so the lookups of the others come back empty.
    auto manager = std::make_shared<sim::FakeInterfaceManager>();
    manager->registerInterface(ids::kLogger, m_platform.logger());
    manager->registerInterface(ids::kEventDispatcher, m_platform.dispatcher());
    bind(manager);

    App* app = App::GetInstance();
    ASSERT_NE(app->GetSettings(), nullptr) << "the core is initialised all the same";
    const auto& paths = app->GetSettings()->getAppPaths();
    // Without the settings service there are no host paths to copy, and the core starts with empty
    // ones.
    for (const std::string* path : {&paths.path1, &paths.path2, &paths.path3, &paths.passwordsDir, &paths.configRoot,
                                    &paths.sharedDataDir, &paths.dataDir, &paths.path8})
        EXPECT_TRUE(path->empty());
    EXPECT_FALSE(app->getAlertsManager());
    EXPECT_FALSE(app->getSensorManager());
    // Counts only lines that carry the plug-in's source file name, since other parts of the core
    // may log for reasons of their own.
    EXPECT_EQ(count(*m_platform.logger(), "EcdisPlugin.cpp"), 0u);
}

TEST_F(EcdisPluginTest, ServiceOfTheWrongTypeCountsAsNotFound)
{
    // A routes service under the markers' name: the lookup finds an object, but not one of the
    // type asked for. The markers stay empty, and the routes service under its proper name is
    // bound as usual.
    m_platform.add(ids::kMarkers, std::make_shared<sim::FakeRoutes>());
    bind(m_platform.interfaceManager());
    EXPECT_FALSE(App::GetInstance()->getMarkersDatabase());
    EXPECT_TRUE(App::GetInstance()->getRoutesDatabaseManager());
}

TEST_F(EcdisPluginTest, EmptyManagerStopsBeforeTheCoreStarts)
{
    // With no manager there is no platform logger to be found, so the test binds its own to catch
    // what the module says.
    coretest::BoundLogger log;
    bind(nullptr);
    // The one word beyond what the module tells of itself when made (the buses it relays).
    ASSERT_EQ(countAtLeast(*log.logger, korvel::logger::Warning), 1u);
    EXPECT_EQ(count(*log.logger, "Failed to load SDK", 5), 1u);
    EXPECT_TRUE(m_platform.dispatcher()->subscriptions().empty());
    // A null here shows that the core was never initialised; with a manager present the settings
    // exist even when other services are missing.
    EXPECT_EQ(App::GetInstance()->GetSettings(), nullptr);
}

TEST_F(EcdisPluginTest, FailingServiceDoesNotThrowIntoTheHost)
{
    m_platform.add(ids::kApplicationSettings, std::make_shared<ThrowingApplicationSettings>());
    // bind() makes the same calls as the host, so an exception that got out of any of them would
    // be seen here.
    EXPECT_NO_THROW(bind(m_platform.interfaceManager()));
    // The exception's text must end up in the log, once and at severity 5, so the failure is not
    // swallowed.
    EXPECT_EQ(count(*m_platform.logger(), "settings service broken", 5), 1u);
}

TEST_F(EcdisPluginTest, DestroyingThePluginReleasesTheCore)
{
    bind(m_platform.interfaceManager());
    App* app = App::GetInstance();
    bool deleted = false;
    QObject::connect(app, &QObject::destroyed, [&] { deleted = true; });

    m_plugin.reset();
    // The main loop gets a turn before the check, as the core's deletion may be waiting there as a
    // posted event.
    testsupport::drainEvents();
    EXPECT_TRUE(deleted);
    auto dispatcher = m_platform.dispatcher();
    // The subscription refers to its handler weakly. If it could still be locked, something other
    // than m_plugin would be keeping the plug-in alive.
    EXPECT_FALSE(dispatcher->handlerStillLocks());
    // An event sent after the end is still recorded by the dispatcher, but as not accepted, since
    // its handler is gone.
    dispatcher->deliver(46, EventIdentity::empty(), InterfaceInfo{}, FakeEventDispatcher::Delivery::Synchronous);
    ASSERT_FALSE(dispatcher->delivered().empty());
    EXPECT_FALSE(dispatcher->delivered().back().accepted);
}

TEST_F(EcdisPluginTest, EventsFromAForeignThreadAreHandledOnTheMainThreadInOrder)
{
    App* app = subscribeAndInitialize();
    std::vector<std::pair<std::string, bool>> received;  // name, on the main thread
    // With no receiver object given, Qt calls the lambda directly on the thread that emits, so it
    // records where the signal was really raised.
    QObject::connect(app, &App::pluginReady, [&](const InterfaceInfo& info) {
        received.emplace_back(info.name, QThread::currentThread() == QCoreApplication::instance()->thread());
    });

    auto dispatcher = m_platform.dispatcher();
    constexpr int kEvents = 50;
    for (int i = 0; i < kEvents; ++i) {
        // The payload dies as soon as deliver returns: the module must work on its own copy.
        std::any payload = InterfaceInfo{"1", "id", "n" + std::to_string(i), "v", "", {}};
        dispatcher->deliver(46, EventIdentity::empty(), payload, FakeEventDispatcher::Delivery::ForeignThread);
    }
    // Idle means only that the dispatcher's thread has made its calls. The main thread handles the
    // events later, so the signals need a wait of their own.
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    for (const auto& d : dispatcher->delivered())
        EXPECT_EQ(d.thread, dispatcher->foreignThreadId());
    ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == kEvents; }, 5000)) << received.size();
    // The number in the name gives the order of sending, so n0 to n49 must come out at the indexes
    // 0 to 49.
    for (int i = 0; i < kEvents; ++i) {
        EXPECT_EQ(received[i].first, "n" + std::to_string(i));
        EXPECT_TRUE(received[i].second) << i;
    }
}

TEST_F(EcdisPluginTest, SensorTroublesFromTheHostReachTheWidgetOnTheChosenThread)
{
    App* app = subscribeAndInitialize();
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui());
    ASSERT_NE(gui, nullptr);
    auto* model = gui->navigationWidgetModel();
    ASSERT_NE(model, nullptr);
    std::vector<bool> onMainThread;
    QObject::connect(model, &korvel::ecs::gui::NavigationWidgetModel::sensorsStatusChanged, [&] {
        onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });

    auto dispatcher = m_platform.dispatcher();
    const korvel::sensors::SensorTrouble trouble{"GPS1", 1, korvel::sensors::SensorDatatype::GnssLatLon, "GGA"};
    dispatcher->deliver(23, EventIdentity::empty(), trouble, FakeEventDispatcher::Delivery::ForeignThread);
    // The same trouble a second time, on purpose: it must neither add a second line to the list
    // nor raise another change signal.
    dispatcher->deliver(23, EventIdentity::empty(), trouble, FakeEventDispatcher::Delivery::ForeignThread);
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    ASSERT_TRUE(testsupport::waitFor([&] { return !onMainThread.empty(); }, 5000));
    EXPECT_EQ(model->sensorsStatusList(), QStringList{"GPS1 sensor GGA sentence invalid CRC"});

    // Takes the trouble back. One removal is enough although it was reported twice, and the
    // signals then add up to two: one for the line appearing, one for it going.
    dispatcher->deliver(24, EventIdentity::empty(), trouble, FakeEventDispatcher::Delivery::ForeignThread);
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    ASSERT_TRUE(testsupport::waitFor([&] { return onMainThread.size() == 2; }, 5000));
    EXPECT_TRUE(model->sensorsStatusList().isEmpty());
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}

// The alert stand-in announces its changes as event 11 from the dispatcher's own thread; the
// status indicators take the silence state on the main thread, and a text update (reason 1)
// leaves them alone.
TEST_F(EcdisPluginTest, AlertSilenceFromTheHostReachesTheStatusIndicatorsOnTheChosenThread)
{
    App* app = subscribeAndInitialize();
    auto alerts = m_platform.alertsManager();
    app->setAlertManager(alerts);
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui());
    ASSERT_NE(gui, nullptr);
    auto* status = gui->systemStatusModel();
    ASSERT_NE(status, nullptr);
    std::vector<bool> onMainThread;
    QObject::connect(status, &korvel::ecs::gui::SystemStatusModel::isAlertsSilencedChanged, [&] {
        onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });

    int ready = 0;
    QObject::connect(app, &App::pluginReady, [&] { ++ready; });

    // An alarm silenced while the stand-in announces nothing.
    auto dispatcher = m_platform.dispatcher();
    alerts->setEventDispatcher({});
    alerts->raise(alerts->createKey("", "Depth", 3001), korvel::bam::Alarm, korvel::bam::CategoryA, L"D", L"Depth",
                  L"Depth");
    alerts->silenceAll();
    alerts->setEventDispatcher(dispatcher);
    dispatcher->setDelivery(FakeEventDispatcher::Delivery::ForeignThread);

    // A text update (reason 1) leaves the indicator alone; the event after it shows it was handled.
    korvel::bam::AlertEventInfo update;
    update.reason = korvel::bam::ReasonUpdated;
    dispatcher->deliver(11, EventIdentity::empty(), update);
    dispatcher->deliver(46, EventIdentity::empty(), InterfaceInfo{});
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    // Events keep their order, so once 46 has raised pluginReady the update before it has been
    // handled. Without this wait, the false below might only mean that nothing had arrived yet.
    ASSERT_TRUE(testsupport::waitFor([&] { return ready == 1; }, 10000));
    EXPECT_FALSE(status->isAlertsSilenced());

    // The next change the stand-in announces itself brings the silence.
    dispatcher->clear();
    alerts->raise(alerts->createKey("", "Depth", 3002), korvel::bam::Warning, korvel::bam::CategoryA, L"D", L"Shallow",
                  L"Shallow");
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    ASSERT_TRUE(testsupport::waitFor([&] { return status->isAlertsSilenced(); }, 10000));
    ASSERT_FALSE(dispatcher->delivered().empty());
    for (const auto& d : dispatcher->delivered())
        EXPECT_EQ(d.thread, dispatcher->foreignThreadId());
    // Exactly one change signal, on the main thread: the text update before it raised none.
    EXPECT_EQ(onMainThread, (std::vector<bool>{true}));
}

TEST_F(EcdisPluginTest, GnssTimeFromTheHostReachesTheTimePageOnTheChosenThread)
{
    App* app = subscribeAndInitialize();
    auto* gui = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui());
    ASSERT_NE(gui, nullptr);
    auto* model = gui->timeSettingModel();
    ASSERT_NE(model, nullptr);
    model->setSyncGnssTime5secsDiff(false);
    // The text shown before any time has come; the wait further down takes its disappearance as
    // the sign that the event was handled.
    EXPECT_EQ(model->getGnssTime(), "N/D");

    auto time = std::make_shared<korvel::sensors::GnssDatetime>();
    time->utcMs = QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9), Qt::UTC).toMSecsSinceEpoch();
    korvel::sensors::SensorDataEvent event;
    event.dataType = korvel::sensors::SensorDatatype::GnssDatetime;
    // The event shares ownership of the reading, so a copy waiting for the main thread keeps it
    // alive.
    event.data = time;
    event.source = "GPS1";
    auto dispatcher = m_platform.dispatcher();
    dispatcher->deliver(14, EventIdentity::empty(), event, FakeEventDispatcher::Delivery::ForeignThread);
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    ASSERT_TRUE(testsupport::waitFor([&] { return model->getGnssTime() != "N/D"; }, 5000));
    // Compared up to the blank after the seconds, as whatever follows the time of day is not
    // checked here.
    EXPECT_TRUE(model->getGnssTime().startsWith("13:05:09 "));
}

TEST_F(EcdisPluginTest, EventsOnTheMainThreadAreHandledAtOnce)
{
    subscribeAndInitialize();
    int received = 0;
    QObject::connect(App::GetInstance(), &App::pluginReady, [&] { ++received; });
    m_platform.dispatcher()->deliver(46, EventIdentity::empty(), InterfaceInfo{},
                                     FakeEventDispatcher::Delivery::Synchronous);
    // Nothing runs the event loop between the delivery and this check, so the count is 1 only if
    // the event was handled before deliver() returned.
    EXPECT_EQ(received, 1);
}

TEST_F(EcdisPluginTest, EventsQueuedBeforeTheEndAreDroppedAfterIt)
{
    bind(m_platform.interfaceManager());
    auto dispatcher = m_platform.dispatcher();
    dispatcher->deliver(46, EventIdentity::empty(), InterfaceInfo{}, FakeEventDispatcher::Delivery::ForeignThread);
    // Waits for the dispatcher's thread alone. Letting the main loop handle its events here would
    // use up the very event that has to be still waiting when the plug-in goes.
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    // The plug-in goes while its event still waits in the main thread's queue.
    m_plugin.reset();
    // Whatever was posted to the main thread runs now and must not reach into the destroyed
    // plug-in.
    EXPECT_NO_FATAL_FAILURE(testsupport::drainEvents());
}

// Every console runs this module: a bus that hands our own man-overboard event back must not
// make a second mark or alarm, whichever way it delivers.
TEST_F(EcdisPluginTest, ManOverboardOverALoopingBusOnTheChosenThread)
{
    App* app = subscribeAndInitialize();
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    app->setSdkManager(sdk);
    app->setAlertManager(m_platform.alertsManager());
    // Own ship is initialised and given a position before the first mark, so the man-overboard
    // steps start from a known place.
    app->GetOwnShip()->initialize();
    sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate(59.91, 10.75));
    auto* model = qobject_cast<korvel::ecs::gui::Gui*>(app->GetGui())->sarModel();
    ASSERT_NE(model, nullptr);

    auto dispatcher = m_platform.dispatcher();
    auto alerts = m_platform.alertsManager();
    dispatcher->setLoopBack(true);
    const auto calls = [&](const char* operation) { return sdk->journal().entries(operation).size(); };
    // Lets every delivery of the current way arrive and be handled on the main thread: until the
    // dispatcher's thread and the hand-over to the main thread hold nothing twice in a row, the
    // main thread's posted events taken in between (a handled event may send another round).
    const auto quiet = [&] {
        testsupport::drainEvents();
        // A timeout of zero only asks whether the thread is idle at this moment; the main thread
        // is not held up and can go on taking events.
        return dispatcher->waitForeignIdle(std::chrono::milliseconds(0)) && m_plugin->eventsWaiting() == 0;
    };
    const auto settle = [&] { EXPECT_TRUE(testsupport::waitFor([&] { return quiet() && quiet(); })); };
    using Delivery = FakeEventDispatcher::Delivery;
    for (const Delivery how : {Delivery::MainThread, Delivery::Synchronous, Delivery::ForeignThread}) {
        SCOPED_TRACE(static_cast<int>(how));
        dispatcher->setDelivery(how);
        // Each way of delivery starts with empty journals. Within one pass the counts below are
        // running totals, so a later figure includes the earlier steps.
        dispatcher->clear();
        sdk->journal().clear();
        alerts->clearJournal();

        ASSERT_TRUE(model->activateMOB());
        settle();
        EXPECT_EQ(calls("IOwnShipManager::addMobMark"), 1u);
        EXPECT_EQ(alerts->count("raise", 3097), 1u);
        EXPECT_EQ(dispatcher->posted(65).size(), 1u);

        ASSERT_TRUE(model->deactivateMOB());
        settle();
        EXPECT_EQ(calls("IOwnShipManager::removeMobMark"), 1u);
        EXPECT_EQ(alerts->count("rectify", 3097), 1u);
        // Switching off is told to the bus as well: one post for on and one for off.
        EXPECT_EQ(dispatcher->posted(65).size(), 2u);
        EXPECT_FALSE(model->isMOBActive());

        // Another console's mark: placed, stored and alarmed, and not sent on.
        dispatcher->deliver(65, EventIdentity::empty(), MobEvent{55.1, 37.2, true});
        settle();
        EXPECT_TRUE(model->isMOBActive());
        EXPECT_EQ(sdk->fakeOwnShipManager().mobMark(), QGeoCoordinate(55.1, 37.2));
        EXPECT_DOUBLE_EQ(app->GetSettings()->ecsSettings()->getSetting(EcsSettings::MOB_LAT).toDouble(), 55.1);
        EXPECT_EQ(alerts->count("raise", 3097), 2u);
        EXPECT_EQ(dispatcher->posted(65).size(), 2u);

        // Switched off there: off here, said once more, and the echo of that ends it.
        dispatcher->deliver(65, EventIdentity::empty(), MobEvent{0, 0, false});
        settle();
        EXPECT_FALSE(model->isMOBActive());
        EXPECT_EQ(calls("IOwnShipManager::removeMobMark"), 2u);
        // Two posts of our own and the one repeat make three. If the looped-back repeat were
        // answered again, the number would keep growing and settle() would not come to rest.
        EXPECT_EQ(dispatcher->posted(65).size(), 3u);

        // A restart with the mark stored brings it back and says nothing.
        app->GetSettings()->ecsSettings()->setSetting(EcsSettings::MOB_ACTIVE, true, true);
        // A second model in the same process plays the restart. The position comes from the
        // settings, where the other console's 55.1, 37.2 was stored and stayed after the
        // switch-off.
        korvel::ecs::gui::SARModel restarted;
        restarted.initialize();
        settle();
        EXPECT_TRUE(restarted.isMOBActive());
        EXPECT_EQ(sdk->fakeOwnShipManager().mobMark(), QGeoCoordinate(55.1, 37.2));
        EXPECT_EQ(alerts->count("raise", 3097), 3u);
        EXPECT_EQ(dispatcher->posted(65).size(), 3u);
        // The restarted model ends with the pass without being switched off, so its mark and the
        // stored flag are undone by hand. Otherwise the next way of delivery would begin with a
        // mark already in place.
        sdk->fakeOwnShipManager().removeMobMark(1);
        app->GetSettings()->ecsSettings()->setSetting(EcsSettings::MOB_ACTIVE, false, true);
    }
}

}  // namespace
