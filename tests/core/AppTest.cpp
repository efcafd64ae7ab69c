/*
 * Checks the application core, a process-wide object reached through App::GetInstance(), from its
 * bare state through initialization and start to its release. A bare core has no components. The
 * fixture's initializedCore() gives one with settings, GUI, QML context and component objects, and
 * the GUI's scenesReady signal then starts those components, so the cases about starting emit that
 * signal by hand. Several outcomes are judged by counting log lines in the fixture's logger.
 * Release() defers the deletion to the event loop, which is why cases drain events before they end
 * or before they look for the deletion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlContext>
#include <QTemporaryDir>

#include "common/CoreFixture.h"
#include "FakeAlertsManager.h"
#include "FakeServices.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "settings/Settings.h"
#include "shell/MessagesModel.h"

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

// The test main looks for this marker as text at the very beginning of a line, semicolon included,
// so it must not be indented or reworded. Two cases below start std::threads; without the marker
// the unchecked build would list them and return 1 even if all expectations held.
ECS_STARTS_THREADS;

using coretest::count;
using korvel::ecs::App;

namespace {

class AppTest : public coretest::CoreTest
{
};

TEST_F(AppTest, FreshCoreHasNoComponentsAndEmptyServiceHandles)
{
    App* app = App::GetInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(App::GetInstance(), app);
    // No parent owns the core, so its lifetime ends through Release() and not through another
    // object's destruction.
    EXPECT_EQ(app->parent(), nullptr);

    EXPECT_EQ(app->GetSettings(), nullptr);
    EXPECT_EQ(app->GetGui(), nullptr);
    EXPECT_EQ(app->GetRoutes(), nullptr);
    EXPECT_EQ(app->GetSensors(), nullptr);
    EXPECT_EQ(app->GetDataServer(), nullptr);
    EXPECT_EQ(app->groundingCheck(), nullptr);
    EXPECT_EQ(app->getEngine(), nullptr);
    EXPECT_EQ(app->GetRootContext(), nullptr);

    EXPECT_FALSE(app->getEventDispatcher());
    EXPECT_FALSE(app->getSDKManager());
    EXPECT_FALSE(app->getAlertsManager());
    EXPECT_FALSE(app->getLogBook());
    EXPECT_FALSE(app->getRadarPlugin());
    // This getter hands out a weak reference, so an absent service shows as expired and not as a
    // null handle.
    EXPECT_TRUE(app->bridgeModule().expired());
}

TEST_F(AppTest, ServiceHandlesNeverDangleWhenTheHostDropsTheService)
{
    App* app = App::GetInstance();
    auto navtex = std::make_shared<sim::FakeNavtex>();
    auto bridge = std::make_shared<sim::FakeBridgeModule>();
    app->setNavtex(navtex);
    app->setBridgeModule(bridge);
    EXPECT_EQ(app->getNavtex(), navtex);
    EXPECT_FALSE(app->bridgeModule().expired());

    // The case holds the strong references itself. Were the core to keep one of its own, the fakes
    // would outlive these resets and the getters below would still return them.
    navtex.reset();
    bridge.reset();
    EXPECT_FALSE(app->getNavtex());
    // The caller still gets its weak reference; it just does not lock.
    EXPECT_FALSE(app->bridgeModule().lock());
    // Nothing sets the radar plug-in.
    EXPECT_FALSE(app->getRadarPlugin());
}

// Workers read the host's references (the targets worker the alert manager's) while the host
// sets them on its own thread.
TEST_F(AppTest, ConcurrentReadsOfAServiceWhileTheHostSetsIt)
{
    App* app = App::GetInstance();
    const auto first = std::make_shared<sim::FakeAlertsManager>();
    const auto second = std::make_shared<sim::FakeAlertsManager>();
    std::atomic<bool> stop{false};
    // Readers count mismatches here and leave the expectation to the main thread, after the joins.
    std::atomic<int> strays{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                const auto seen = app->getAlertsManager();
                // An empty handle is legitimate, since the host clears the service in some rounds;
                // a stray is a non-null pointer to neither fake.
                if (seen && seen != first && seen != second)
                    ++strays;
            }
        });
    // Cycles through both fakes and an empty reference: rounds 0 to 5 set second, first, empty,
    // first, second, empty, and the pattern repeats every six rounds. Readers can so meet a change
    // from object to object as well as to and from nothing.
    for (int round = 0; round < 2000; ++round)
        app->setAlertManager(round % 3 == 2 ? std::weak_ptr<sim::FakeAlertsManager>() : round % 2 ? first : second);
    // Has to come before the joins: the readers loop until they see it, and join() would otherwise
    // never return.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(strays, 0);
}

TEST_F(AppTest, PreinstalledDatasetsAreFixed)
{
    const QStringList expected{
        "Chart1", "OVERVIEW", "OVERVIEW_15", "OVERVIEW_50", "OVERVIEW_RIVER", "mariner_objects.db3", "OVERVIEW_50m"};
    EXPECT_EQ(App::getPreinstalledDatasets(), expected);
    // Equal addresses show that the getter returns a reference to one shared list and does not
    // build a new one per call.
    EXPECT_EQ(&App::getPreinstalledDatasets(), &App::getPreinstalledDatasets());
}

TEST_F(AppTest, ReleaseIsIdempotentAndALaterCallMakesANewCoreOnlyOnTheMainThread)
{
    App* first = App::GetInstance();
    bool deleted = false;
    // The lambda writes to a local by reference, so the first core must be destroyed before this
    // case returns; the drainEvents() below sees to that.
    QObject::connect(first, &QObject::destroyed, [&] { deleted = true; });
    first->Release();
    // The pointer is still valid for this second call because the first one only scheduled the
    // deletion.
    first->Release();

    // A non-null start value that is never dereferenced: a null afterwards can then come only from
    // the worker's call.
    App* offMain = reinterpret_cast<App*>(1);
    // Joining at once makes the result visible to this thread and keeps the captured reference
    // alive for as long as the worker uses it.
    std::thread([&] { offMain = App::GetInstance(); }).join();
    EXPECT_EQ(offMain, nullptr) << "a worker after the release must not build a core";

    // The first core still exists at this point, so the new one cannot reuse its address and the
    // comparison of pointers is meaningful.
    App* second = App::GetInstance();
    EXPECT_NE(second, first);
    EXPECT_FALSE(deleted) << "the released core goes on the next pass of the event loop";
    testsupport::drainEvents();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(App::GetInstance(), second);
}

TEST_F(AppTest, ContextWithoutEngineFails)
{
    EXPECT_FALSE(App::GetInstance()->setContextes());
    // One blank more than the log line's usual separator.
    EXPECT_EQ(count(*m_log.logger, "()  engine nullptr", 4), 1u);
}

TEST_F(AppTest, InitializeCreatesTheComponentsInOrderAsChildren)
{
    App* app = initializedCore();
    EXPECT_EQ(app->m_applicationType, App::Zintra_VARUVO);
    ASSERT_NE(app->GetSettings(), nullptr);
    ASSERT_NE(app->GetGui(), nullptr);
    ASSERT_NE(app->getEngine(), nullptr);
    EXPECT_EQ(app->GetSettings()->getAppPaths().configRoot, m_paths.getApplicationPaths().configRoot);

    // The order of this list matters: it is the order in which the components are expected to
    // become children of the core, so a new or moved component has to be entered at its place.
    const QList<QObject*> expected{app->GetRoutes(),
                                   app->GetOwnShip(),
                                   app->GetExternalDevices(),
                                   app->GetVoyageProcessor(),
                                   app->GetSensors(),
                                   app->GetDataServer(),
                                   app->GetBackup(),
                                   app->GetUswRadioStationHandler(),
                                   app->GetMasterSlaveHandler(),
                                   app->GetAppModeManager(),
                                   app->GetTargets(),
                                   app->certificatesWatcher(),
                                   app->ukcManager(),
                                   app->groundingCheck()};
    for (QObject* component : expected) {
        // Fatal on purpose, as the next line dereferences the pointer.
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->parent(), app);
    }
    QList<QObject*> children = app->children();
    // Drops children that are not in the list, while remove_if keeps the rest in their relative
    // order. Children X, Routes, Y, OwnShip would become Routes, OwnShip, so extra children do no
    // harm but a swapped pair fails the comparison.
    children.erase(std::remove_if(children.begin(), children.end(), [&](QObject* c) { return !expected.contains(c); }),
                   children.end());
    EXPECT_EQ(children, expected);
    EXPECT_EQ(count(*m_log.logger, "Failed create"), 0u);
}

TEST_F(AppTest, InitializePublishesTheCoreComponents)
{
    App* app = initializedCore();
    QQmlContext* context = app->GetRootContext();
    ASSERT_NE(context, nullptr);
    const std::vector<std::pair<const char*, QObject*>> published{
        {"ExternalDevices", app->GetExternalDevices()},
        {"OwnShip", app->GetOwnShip()},
        {"Settings", app->GetSettings()},
        {"UswStationModel", app->GetUswRadioStationHandler()},
        {"MasterSlaveHandler", app->GetMasterSlaveHandler()},
        {"Targets", app->GetTargets()},
        {"UKCManager", app->ukcManager()},
        {"VoyageProcessor", app->GetVoyageProcessor()},
        {"AppModeManager", app->GetAppModeManager()},
    };
    for (const auto& [name, object] : published)
        EXPECT_EQ(context->contextProperty(name).value<QObject*>(), object) << name;
    // Checked for presence alone, with no getter's object to compare it to.
    EXPECT_NE(context->contextProperty("RadarModeMng").value<QObject*>(), nullptr);
    EXPECT_EQ(context->contextProperty("Gui").value<QObject*>(), app->GetGui());
}

TEST_F(AppTest, AnUnreadableSettingsEntryDoesNotStopTheStart)
{
    // A directory where the application settings file belongs cannot be read: it is kept
    // aside and the module starts on that object's defaults.
    const QString current =
        QString::fromStdString(m_paths.getApplicationPaths().configRoot) + "/application-ecs/current_config/";
    // Must exist before initializedCore() loads the settings; mkpath() also creates the folders
    // above it.
    ASSERT_TRUE(QDir().mkpath(current + "ecs.json"));

    App* app = initializedCore();
    EXPECT_EQ(count(*m_log.logger, "Cannot load settings", 5), 0u);
    EXPECT_NE(app->GetRoutes(), nullptr);
    EXPECT_NE(app->GetDataServer(), nullptr);
    EXPECT_TRUE(app->GetRootContext()->contextProperty("OwnShip").isValid());
    // The path holds a regular file again, and the directory lives on beside it under a new name,
    // exactly once.
    EXPECT_TRUE(QFileInfo(current + "ecs.json").isFile());
    EXPECT_EQ(QDir(current).entryList({"ecs.json.corrupt-*"}, QDir::Dirs).size(), 1);
    EXPECT_FALSE(app->GetSettings()->ecsSettings()->getRestoredSettings().isEmpty());
}

// The grounding check was made and started: without a chart engine it says it cannot watch.
bool groundingCheckStarted(App* app)
{
    // The cast gives null for a missing check as well as for an object of another type, so the
    // message is read only when the real check is there.
    return dynamic_cast<korvel::ecs::GroundingCheck*>(app->groundingCheck()) &&
           app->GetGui()->messagesModel()->permanentMessage("NoGroundingCheck") ==
               "Grounding check is not running: no chart engine";
}

TEST_F(AppTest, ScenesReadyStartsTheComponentsOnce)
{
    App* app = initializedCore();
    auto alerts = std::make_shared<sim::FakeAlertsManager>();
    app->setAlertManager(alerts);
    // Shows that initialization alone leaves the paths unset, so the signal must be what sets
    // them.
    ASSERT_FALSE(app->GetBackup()->arePathsSet());

    // The start runs inside this emit: the expectations that follow see its results without a pass
    // of the event loop.
    emit app->GetGui()->scenesReady();
    EXPECT_TRUE(app->GetBackup()->arePathsSet());
    EXPECT_EQ(app->GetBackup()->applicationPaths().value(4),
              QString::fromStdString(m_paths.getApplicationPaths().configRoot));
    EXPECT_TRUE(groundingCheckStarted(app));
    EXPECT_EQ(count(*m_log.logger, "AlertsManager in APP is OK", 0), 1u);

    // The chart window may re-create its scenes: nothing starts a second time.
    const size_t lines = m_log.logger->count();
    emit app->GetGui()->scenesReady();
    // Comparing the total number of lines catches a repeated step that logs anything, whichever
    // component it belongs to.
    EXPECT_EQ(m_log.logger->count(), lines);
}

TEST_F(AppTest, StartGoesOnWithoutAlertsManager)
{
    App* app = initializedCore();
    emit app->GetGui()->scenesReady();
    EXPECT_EQ(count(*m_log.logger, "AlertsManager in APP is nullptr", 4), 1u);
    // The steps after it still ran, the last one included.
    EXPECT_TRUE(app->GetBackup()->arePathsSet());
    EXPECT_TRUE(groundingCheckStarted(app));
}

TEST_F(AppTest, ReleaseStopsTheComponentWorkers)
{
    App* app = initializedCore();
    emit app->GetGui()->scenesReady();
    // Gives the server something pending, so that the empty list after the release has a meaning.
    app->GetDataServer()->addPendingVdrTransfer(1, "/nonexistent/vdr.bin");
    // Both pointers are taken before the release. They stay usable after it because the components
    // are children of the core, which is deleted only when the events are drained at the end.
    auto* watcher = app->certificatesWatcher();
    auto* server = app->GetDataServer();

    app->Release();
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_TRUE(server->pendingVdrTransfers().empty());
    testsupport::drainEvents();
}

TEST_F(AppTest, CoreRegistersItsQmlTypes)
{
    // Called for its side effect of registering the types; the engine below is a separate one, not
    // the core's.
    App::GetInstance();
    // Discards warnings from the set-up and the core's creation, so that the check further down
    // sees those of this component alone.
    testsupport::takeQtWarnings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "import ApplicationType 1.0\n"
                      "import Charts 1.0\n"
                      "Item {\n"
                      "    property int type: ApplicationType.Zintra_VARUVO\n"
                      "    property int tour: ApplicationType.Zintra_Tour\n"
                      "    property var axis: ChartAxis {}\n"
                      "    property var grid: ChartGrid {}\n"
                      "    ChartDrawer {}\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Pins the numbers QML sees for the enumerators, 3 and 0, so reordering the enum fails here.
    EXPECT_EQ(root->property("type").toInt(), 3);
    EXPECT_EQ(root->property("tour").toInt(), 0);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());

    // The core itself cannot be made from QML.
    QQmlComponent uncreatable(&engine);
    uncreatable.setData("import ApplicationType 1.0\nApplicationType {}\n", QUrl());
    std::unique_ptr<QObject> none(uncreatable.create());
    EXPECT_FALSE(none);
    // The refused creation may leave warnings of its own, which are expected and dropped.
    testsupport::takeQtWarnings();
}

TEST_F(AppTest, ShutdownDoesNothing)
{
    App* app = App::GetInstance();
    // Counted after the core exists, so lines logged by its creation do not blur the comparison.
    const size_t lines = m_log.logger->count();
    app->Shutdown(0);
    app->Shutdown(3);
    EXPECT_EQ(App::GetInstance(), app);
    EXPECT_EQ(m_log.logger->count(), lines);
}

}  // namespace
