/*
 * Exercises the chart window from scene start-up to its teardown, against fake scenes and a fake
 * chart SDK. Most tests load the QML, call startUp() to bind the scenes, then change a setting,
 * own ship or a target and read what reached the fake scene, the SDK journal, the log or a signal
 * spy. Anything start-up has to pick up, such as stored scales or absent managers, is put in place
 * before that call. Others cover the orientation cycle, the fixed scale, the cursor read-out, the
 * choice of a clear corner and the wait for background work on destruction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ChartFixture.h"
#include "FakeLayers.h"
#include "FakeOwnShip.h"
#include "FakeTargets.h"
#include "chart/AppModeManager.h"
#include "chart/MotionModeStrategies.h"
#include "core/utils/HandOver.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "routes/VoyageProcessor.h"
#include "sdk/StartVoyageResult.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/TargetsSettings.h"
#include "settings/VesselSettings.h"
#include "targets/RadarSensorSettingsModel.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::GuiBase;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::CommonData;
using korvel::ecs::settings::EcsSettings;

namespace {

// Turns the SDK journal into one line per setScenes call, in call order: the part of the operation
// before "::", a space, then the arguments joined by commas. IArpaManager::setScenes called with
// main becomes "IArpaManager main". The journal is cumulative, so the size of the list also shows
// whether a binding was repeated.
QStringList subManagerBindings(const sim::FakeSdkManager& sdk)
{
    QStringList texts;
    for (const auto& entry : sdk.journal().entries())
        if (entry.operation.endsWith(QLatin1String("::setScenes"))) {
            QStringList names;
            for (const QVariant& arg : entry.args)
                names << arg.toString();
            texts << entry.operation.section(QLatin1String("::"), 0, 0) + QLatin1Char(' ') +
                         names.join(QLatin1Char(','));
        }
    return texts;
}

// An empty optional means the parameter was not set on that scene, which differs from one set to
// false. Testing the result as a condition therefore checks presence, not value; compare it with a
// QVariant to check the value.
std::optional<QVariant> portrayal(sim::SceneFBO* item, int id)
{
    return item->fakeScene()->portrayalParameter(id);
}

EcsSettings* ecsOf(ChartEnv& env)
{
    return env.app->GetSettings()->ecsSettings();
}

}  // namespace

TEST(TolvekWindowTest, StartUpSetsUpBothScenesOnce)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    // These values are written before start-up, so the checks below prove that the initial state
    // of the settings is applied, without relying on a change notification. The three numbers
    // reappear as scene parameters 1, 3 and 4 on both scenes.
    ecsOf(env)->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2, false);
    ecsOf(env)->setSetting(EcsSettings::UNITS_DISTANCE, 1, false);
    ecsOf(env)->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, 2, false);
    ecsOf(env)->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, false, false);
    QSignalSpy ready(env.app->GetGui(), &GuiBase::scenesReady);
    sim::SceneFBO* main = env.item("main");
    sim::SceneFBO* overview = env.item("overview");
    ASSERT_TRUE(main && overview);

    env.startUp();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(main->openGLContextCalls(), 1);
    EXPECT_EQ(overview->openGLContextCalls(), 1);

    // The main scene gets custom layers 0 to 17, eighteen in all, in ascending order; the
    // comparison is on whole vectors, so order counts. The overview gets layer 1 alone.
    std::vector<int> allLayers;
    for (int i = 0; i <= 17; ++i)
        allLayers.push_back(i);
    EXPECT_EQ(main->fakeScene()->customLayers(), allLayers);
    EXPECT_EQ(overview->fakeScene()->customLayers(), std::vector<int>{1});

    EXPECT_EQ(
        subManagerBindings(*env.sdk),
        QStringList({"ISencManager main,overview", "IUserObjectsManager main,overview", "IOwnShipManager 2",
                     "IRoutesManager main", "IAisManager main", "IArpaManager main", "IRadarOverlayManager main"}));

    for (sim::SceneFBO* item : {main, overview}) {
        EXPECT_EQ(item->fakeScene()->sceneParameter(1), QVariant(2));
        EXPECT_EQ(item->fakeScene()->sceneParameter(3), QVariant(1));
        EXPECT_EQ(item->fakeScene()->sceneParameter(4), QVariant(2));
        EXPECT_GE(item->fakeScene()->refreshCount(), 1);
    }
    // Layer 14 follows RUVANTA_TARGETS_SHOW, which was switched off above. It has to be hidden
    // from the start, not only after the next change of the setting.
    EXPECT_FALSE(main->fakeScene()->layer(14)->isVisible());
    EXPECT_EQ(portrayal(main, 37), QVariant(true));
    ASSERT_TRUE(portrayal(main, 43));
    ASSERT_TRUE(portrayal(main, 63));
    EXPECT_FALSE(portrayal(overview, 37));
    // The radar overlay switch comes from the GUI root's radar settings.
    auto* radar = static_cast<korvel::ecs::gui::Gui*>(env.app->GetGui())->radarSensorSettingsModel();
    ASSERT_TRUE(radar);
    EXPECT_EQ(portrayal(main, 61), QVariant(radar->isRadarLayerOn()));

    ASSERT_TRUE(env.window->mainMotionStrategy());
    ASSERT_TRUE(env.window->overviewMotionStrategy());
    EXPECT_EQ(env.window->mainMotionStrategy()->scene(), main->sdkScene());
    EXPECT_EQ(env.window->overviewMotionStrategy()->scene(), overview->sdkScene());
    auto* timer = env.window->findChild<QTimer*>(QStringLiteral("sceneInfoTimer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);
    EXPECT_EQ(env.app->GetAppModeManager()->mode(), korvel::ecs::AppModeManager::ECS);

    // A new context (scene graph rebuilt) re-binds the items and nothing else.
    const int refreshes = main->fakeScene()->refreshCount();
    env.startUp();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(main->openGLContextCalls(), 2);
    EXPECT_EQ(overview->openGLContextCalls(), 2);
    EXPECT_EQ(main->fakeScene()->customLayers(), allLayers);
    EXPECT_EQ(subManagerBindings(*env.sdk).size(), 7);
    EXPECT_EQ(main->fakeScene()->refreshCount(), refreshes);
    EXPECT_EQ(env.window->findChildren<QTimer*>(QStringLiteral("sceneInfoTimer")).size(), 1);
    EXPECT_EQ(env.window->findChildren<korvel::ecs::gui::MainSceneMotionModeStrategy*>().size(), 1);
}

TEST(TolvekWindowTest, StartUpFollowsSettingsAndOwnShipAfterwards)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    sim::SceneFBO* main = env.item("main");
    sim::SceneFBO* overview = env.item("overview");

    // Here the settings change after start-up, so the new values can only arrive through the
    // connections made during it.
    ecsOf(env)->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 1, false);
    ecsOf(env)->setSetting(EcsSettings::UNITS_DISTANCE, 3, false);
    ecsOf(env)->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, false, false);
    for (sim::SceneFBO* item : {main, overview}) {
        EXPECT_EQ(item->fakeScene()->sceneParameter(1), QVariant(1));
        EXPECT_EQ(item->fakeScene()->sceneParameter(3), QVariant(3));
    }
    EXPECT_FALSE(main->fakeScene()->layer(14)->isVisible());
    ecsOf(env)->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, true, false);
    EXPECT_TRUE(main->fakeScene()->layer(14)->isVisible());

    // Emitting the signal by hand tests the connection alone, without moving own ship. Latitude
    // comes first, then longitude, as in QGeoCoordinate.
    emit env.app->GetOwnShip()->positionChanged(54.49, 2.95);
    ASSERT_TRUE(portrayal(main, 43));
    EXPECT_EQ(portrayal(main, 43)->value<QGeoCoordinate>(), QGeoCoordinate(54.49, 2.95));

    // New vessel dimensions reach the own-ship length of the main scene.
    auto* vessel = env.app->GetSettings()->vesselSettings();
    // The length is the sum of the two dimensions, 61.5 + 8.5 = 70.0, so it is checked once both
    // have been written.
    vessel->setSetting(korvel::ecs::settings::VesselSettings::VESSEL_CCRP_A, 61.5, false);
    vessel->setSetting(korvel::ecs::settings::VesselSettings::VESSEL_CCRP_B, 8.5, false);
    ASSERT_TRUE(portrayal(main, 63));
    EXPECT_EQ(portrayal(main, 63)->toDouble(), 70.0);

    // Resizing an item re-applies its motion mode: the overview keeps own ship a third below.
    overview->setWidth(250);
    overview->setHeight(150);
    ASSERT_TRUE(env.window->overviewMotionStrategy());
    // A third of the new height of 150 is 50, and the offset is negative. A value kept from the
    // old size would fail here.
    EXPECT_EQ(env.window->overviewMotionStrategy()->fixingY(), -50);
}

TEST(TolvekWindowTest, StoredScalesAndCentresAreRestoredWhenValid)
{
    // A stored centre is text of the form "latitude;longitude". It is applied only with exactly
    // two numeric parts inside the geographic ranges: "95;30" fails on latitude, "10;190" on
    // longitude, and "59.9;" on its empty second part.
    const struct
    {
        const char* text;
        bool applied;
    } cases[] = {
        {"59.9;30.3", true}, {"-33.5;-70.25", true}, {"59.9", false},  {"59.9;30.3;1", false},
        {"abc;30.3", false}, {"59.9;", false},       {"95;30", false}, {"10;190", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ChartEnv env;
        CommonData* common = env.app->GetSettings()->commonData();
        // Scales are looked up by the exact item name: "Main" with 5.0 must not displace the 25000
        // stored for "main". Every case has its own environment, so the stored data is in place
        // before the window loads.
        common->setCommonData(CommonData::SCENES_SCALES,
                              QVariantMap{{"main", 25000.0}, {"overview", 300000.0}, {"Main", 5.0}});
        common->setCommonData(CommonData::SCENES_POSITION,
                              QVariantMap{{"main", QString::fromLatin1(c.text)}, {"other", "1;1"}});
        ASSERT_TRUE(env.load());
        // This is the centre the scene has before start-up, and a rejected position must leave it
        // as it is. The scales are checked in every case, because a bad position must not stop
        // them from being restored.
        const QGeoCoordinate before(env.item("main")->centerLatitude(), env.item("main")->centerLongitude());
        env.startUp();
        double scale = 0;
        env.item("main")->fakeScene()->getScale(scale);
        EXPECT_DOUBLE_EQ(scale, 25000.0);
        env.item("overview")->fakeScene()->getScale(scale);
        EXPECT_DOUBLE_EQ(scale, 300000.0);
        QGeoCoordinate centre;
        env.item("main")->fakeScene()->getCenter(centre);
        if (c.applied) {
            const QStringList parts = QString::fromLatin1(c.text).split(';');
            EXPECT_NEAR(centre.latitude(), parts[0].toDouble(), 1e-9);
            EXPECT_NEAR(centre.longitude(), parts[1].toDouble(), 1e-9);
        } else {
            EXPECT_NEAR(centre.latitude(), before.latitude(), 1e-9);
            EXPECT_NEAR(centre.longitude(), before.longitude(), 1e-9);
        }
    }
}

// Each block has its own scope, so one environment is destroyed before the next is built. In the
// first three, start-up loses only what depends on the missing piece; without a GUI root it does
// not get as far as the states.
TEST(TolvekWindowTest, StartUpWithPiecesMissing)
{
    {
        SCOPED_TRACE("no overview item");
        ChartEnv env;
        ASSERT_TRUE(env.load(charttest::kMainOnly));
        QSignalSpy ready(env.app->GetGui(), &GuiBase::scenesReady);
        env.startUp();
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(env.item("main")->fakeScene()->customLayers().size(), 18u);
        EXPECT_FALSE(env.window->overviewMotionStrategy());
        EXPECT_TRUE(env.window->mainMotionStrategy());
        // The overview's place in the call is kept and shown as "-", so the manager still receives
        // two arguments.
        EXPECT_EQ(subManagerBindings(*env.sdk).first(), QStringLiteral("ISencManager main,-"));
        EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);
    }
    {
        SCOPED_TRACE("no chart engine");
        // Without the engine there is nothing for the motion strategies to work on, yet the
        // states, the timer and scenesReady must still come.
        ChartEnv env(false);
        ASSERT_TRUE(env.load());
        QSignalSpy ready(env.app->GetGui(), &GuiBase::scenesReady);
        env.startUp();
        EXPECT_TRUE(env.logged("sdk is nullptr", 4));
        EXPECT_FALSE(env.window->mainMotionStrategy());
        EXPECT_TRUE(env.window->findChild<QTimer*>(QStringLiteral("sceneInfoTimer")));
        EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);
        EXPECT_EQ(ready.count(), 1);
    }
    {
        SCOPED_TRACE("sub-managers missing, window 1");
        ChartEnv env;
        // Two of the seven bindings drop out and five remain, so one absent manager does not end
        // the binding of those after it.
        env.sdk->setSencManagerPresent(false);
        env.sdk->setArpaManagerPresent(false);
        ASSERT_TRUE(env.load());
        // The number is set before start-up, which decides then whether to create the timer;
        // window 1 gets none.
        env.window->setNumber(1);
        env.startUp();
        EXPECT_TRUE(env.logged("sencManager is nullptr", 4));
        EXPECT_TRUE(env.logged("arpaManager is nullptr", 4));
        EXPECT_EQ(subManagerBindings(*env.sdk).size(), 5);
        EXPECT_FALSE(env.window->findChild<QTimer*>(QStringLiteral("sceneInfoTimer")));
    }
    {
        SCOPED_TRACE("no GUI root");
        ChartEnv env(true, false);
        TolvekWindow window;
        // A window on the stack stands in for the loaded one, so that startUp() acts on it. It is
        // declared after env and destroyed first, which is why the pointer is cleared before the
        // block ends: env's own teardown must not find a dangling address.
        env.window = &window;
        env.startUp();
        EXPECT_TRUE(env.logged("gui nullptr", 4));
        EXPECT_EQ(window.getCurrentStateType(), StateType::None);
        env.window = nullptr;
    }
}

TEST(TolvekWindowTest, ActivateStateTracesEveryRequest)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    QSignalSpy changed(env.window->stateMachine(), &korvel::ecs::gui::StateMachine::stateChanged);
    env.logger->clear();
    // The same request twice gives two trace lines but one state change, since activating the
    // current state does nothing.
    env.window->activateState(7);
    env.window->activateState(7);
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Loupe);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(env.count("ACTIVATE STATE:7"), 2);
    EXPECT_TRUE(env.logged("ACTIVATE STATE:7", 0));

    // An unknown number from QML switches nothing.
    env.window->activateState(15);
    EXPECT_TRUE(env.logged("State not found", 4));
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Loupe);
    // Loupe was entered from Viewing, so leaving returns there. The refused request for 15 must
    // not have altered the remembered state.
    EXPECT_TRUE(env.window->deactivateState());
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);
    EXPECT_EQ(TolvekWindow::Length, 15);
}

// The scene information is collected on a pool thread that reads the window: the window does
// not go before the collection under way has ended, and starts none after.
TEST(TolvekWindowTest, ConcurrentCollectionEndsBeforeTheWindowGoes)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    env.window->setSceneInfoInterval(1);
    QTest::qWait(20);  // a few collections on the pool thread

    // A collection that takes its time is under way when the window is destroyed.
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    // The task captures the two flags by reference, so it has to finish before this test returns.
    // Waiting for `started` ensures that the task is running when the window is deleted, not
    // merely queued. `ended` is set only after 200 ms, so a destructor that did not wait would let
    // the last check read false.
    korvel::ecs::startOnPool(env.window->sceneInfoPool(), [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ended = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return started.load(); }, 2000));
    delete env.window;
    // The window is already gone; clearing the pointer keeps env from using it during its own
    // teardown.
    env.window = nullptr;
    EXPECT_TRUE(ended.load());
}

TEST(TolvekWindowTest, ChartOrientationCycle)
{
    // The expected values fit a wrap over four entries in which 3 is passed over unless a voyage
    // is active. So 2 leads to 3 with a voyage and to 0 without one. Out-of-range values follow
    // the same rule: 4 counts as 0 and gives 1, -2 counts as 2 and gives 0, INT_MAX counts as 3
    // and gives 0, and INT_MIN counts as 0 and gives 1.
    const struct
    {
        int from;
        bool voyage;
        int to;
    } cases[] = {{0, false, 1},
                 {1, false, 2},
                 {2, false, 0},
                 {2, true, 3},
                 {3, true, 0},
                 {3, false, 0},
                 {4, false, 1},
                 // Whatever integer a damaged file holds, the next value is in the list.
                 {INT_MAX, false, 0},
                 {-2, false, 0},
                 {INT_MIN, false, 1}};
    ChartEnv env;
    ASSERT_TRUE(env.load());
    auto* voyage = env.app->GetVoyageProcessor();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.voyage);
        if (c.voyage)
            voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
        else
            voyage->onVoyageDeactivated();
        // All cases share one environment, so the voyage state left by the previous case is
        // overwritten and confirmed before the cycle is tried.
        ASSERT_EQ(voyage->isVoyageActivated(), c.voyage);
        ecsOf(env)->setSetting(EcsSettings::CHART_ORIENTATION, c.from, false);
        env.window->checkoutChartOrientation();
        EXPECT_EQ(ecsOf(env)->getSetting(EcsSettings::CHART_ORIENTATION).toInt(), c.to);
    }
}

TEST(TolvekWindowTest, CentresTheMainSceneOnOwnShipOnlyWithAFix)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    sim::SceneFBO* main = env.item("main");
    auto ship = env.sdk->fakeOwnShipManager().fakeOwnShip(0);
    ASSERT_TRUE(ship);
    // The scene starts away from every ship position used here, so both staying and moving can be
    // seen.
    main->fakeScene()->setCenter(QGeoCoordinate(54.0, 2.0));

    // A default QGeoCoordinate is invalid and stands for own ship without a fix. The call must
    // then return false and leave the centre alone.
    ship->setPosition(QGeoCoordinate());
    EXPECT_FALSE(env.window->centreOnOwnShip());
    EXPECT_DOUBLE_EQ(main->centerLatitude(), 54.0);
    EXPECT_DOUBLE_EQ(main->centerLongitude(), 2.0);

    ship->setPosition(QGeoCoordinate(54.5, 3.0));
    EXPECT_TRUE(env.window->centreOnOwnShip());
    EXPECT_NEAR(main->centerLatitude(), 54.5, 1e-9);
    EXPECT_NEAR(main->centerLongitude(), 3.0, 1e-9);
}

TEST(TolvekWindowTest, FixedScaleTakesTheCellUnderTheCentre)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    ChartSettings* chart = env.app->GetSettings()->chartSettings();
    sim::SceneFBO* main = env.item("main");

    // The approach cell of the shipped sound.
    main->fakeScene()->setCenter(QGeoCoordinate(54.50, 3.00));
    ASSERT_TRUE(env.window->setChartFixScaleEnabled(true));
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::FIX_CHART_SCALE).toDouble(), 12000.0);

    // No chart at the centre: the setting stays.
    main->fakeScene()->setCenter(QGeoCoordinate(10.0, -40.0));
    EXPECT_FALSE(env.window->setChartFixScaleEnabled(true));
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::FIX_CHART_SCALE).toDouble(), 12000.0);

    // The centre goes back over the cell that gave 12000 before, so the failing getCenter is the
    // only reason left for the call to return false. The failure is lifted again before the last
    // step.
    main->fakeScene()->setCenter(QGeoCoordinate(54.50, 3.00));
    main->fakeScene()->setFailing(QStringLiteral("getCenter"), true);
    EXPECT_FALSE(env.window->setChartFixScaleEnabled(true));
    main->fakeScene()->setFailing(QStringLiteral("getCenter"), false);

    // Switching off stores 0 in the same setting that otherwise holds the fixed scale.
    EXPECT_TRUE(env.window->setChartFixScaleEnabled(false));
    EXPECT_DOUBLE_EQ(chart->getSetting(ChartSettings::FIX_CHART_SCALE).toDouble(), 0.0);
}

TEST(TolvekWindowTest, BestScaleOfASceneItem)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    sim::SceneFBO* main = env.item("main");
    main->fakeScene()->setCenter(QGeoCoordinate(54.50, 3.00));
    EXPECT_DOUBLE_EQ(env.window->getSceneBestScale(main), 12000.0);

    // NaN is the answer for an object that is not a scene item, for null, and for an item without
    // an SDK scene. Callers have to test with isnan, because NaN compares unequal to everything,
    // itself included.
    QObject notAScene;
    EXPECT_TRUE(std::isnan(env.window->getSceneBestScale(&notAScene)));
    EXPECT_TRUE(std::isnan(env.window->getSceneBestScale(nullptr)));
    EXPECT_TRUE(env.logged("iscene nullptr", 4));
    main->setSdkSceneAbsent(true);
    EXPECT_TRUE(std::isnan(env.window->getSceneBestScale(main)));
    EXPECT_TRUE(env.logged("sdkScene nullptr", 4));
}

// The read-out of a resting pointer follows own ship: the pointer's own move is told at once, in
// the frame its input draws anyway; each fix after it is told as following, with the figures from
// that fix, for the window to show on the display's pace rather than in a frame of its own.
TEST(TolvekWindowTest, CursorReadOutFollowingOwnShipIsNoInput)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    QSignalSpy atOnce(env.window, &TolvekWindow::cursorGeoPositionChanged);
    QSignalSpy followed(env.window, &TolvekWindow::cursorReadoutFollowed);
    korvel::ecs::vessel::OwnShip* ship = env.app->GetOwnShip();
    ASSERT_NE(ship, nullptr);
    const QGeoCoordinate cursor(54.51, 3.0);
    // Own ship has its fix before the pointer moves, so the single immediate signal asserted next
    // belongs to the pointer.
    ship->SetPosition(54.50, 3.0, 0, 0, 0, 0);
    env.window->setCursorGeoPosition(cursor);
    ASSERT_EQ(atOnce.count(), 1);

    for (const double latitude : {54.49, 54.48}) {
        SCOPED_TRACE(latitude);
        ship->SetPosition(latitude, 3.0, 0, 0, 0, 0);
        // The following read-out may arrive through the event loop, and one posted event can post
        // another, so several passes are run before the spies are read.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        EXPECT_EQ(atOnce.count(), 1) << "own ship's fix told as the pointer's move";
        ASSERT_FALSE(followed.isEmpty());
        EXPECT_EQ(followed.last().at(0).value<QGeoCoordinate>(), cursor);
        // 0.01° of latitude is about 0.6 NM.
        EXPECT_NEAR(followed.last().at(2).toDouble(), (54.51 - latitude) * 60.0, 0.02);
    }
}

TEST(TolvekWindowTest, CursorReadOutMeasuresFromOwnShipOnlyWithAFix)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    QSignalSpy readOut(env.window, &TolvekWindow::cursorGeoPositionChanged);
    const QGeoCoordinate cursor(54.51, 3.0);

    auto ship = env.sdk->fakeOwnShipManager().fakeOwnShip(0);
    ASSERT_TRUE(ship);
    ship->setPosition(QGeoCoordinate());
    env.window->setCursorGeoPosition(cursor);
    ASSERT_EQ(readOut.count(), 1);
    EXPECT_EQ(readOut.at(0).at(0).value<QGeoCoordinate>(), cursor);
    // The position is still reported without a fix; only the bearing, argument 1, and the
    // distance, argument 2, become NaN.
    EXPECT_TRUE(std::isnan(readOut.at(0).at(1).toDouble()));
    EXPECT_TRUE(std::isnan(readOut.at(0).at(2).toDouble()));

    ship->setPosition(QGeoCoordinate(54.50, 3.0));
    env.window->setCursorGeoPosition(cursor);
    ASSERT_EQ(readOut.count(), 2);
    const double bearing = readOut.at(1).at(1).toDouble();
    // The cursor lies due north of own ship, where rounding can put the bearing just above 0 or
    // just below 360, so both ends of the circle are accepted.
    EXPECT_TRUE(bearing < 0.5 || bearing > 359.5);
    // 0.01° of latitude is about 0.6 NM.
    EXPECT_NEAR(readOut.at(1).at(2).toDouble(), 0.6, 0.01);
}

// The corner the message column takes is the first that hides nothing the officer must see: a
// target the CPA/TCPA alarm holds counts where its symbol lies and where its vector runs, however
// far off the target itself is; one the alarm does not hold does not count.
TEST(TolvekWindowTest, TheFirstClearCornerHidesNoHeldTargetNorItsVector)
{
    using TS = korvel::ecs::settings::TargetsSettings;
    ChartEnv env;
    ASSERT_TRUE(env.load(charttest::kMainOnly));
    env.startUp();
    TS* limits = env.app->GetSettings()->targetsSettings();
    limits->setSetting(TS::AIS_CPA_TCPA_ALERT, true, false);
    // The CPA limit of 1.0 separates the cases below: targets pinned at 0.2 are held by the alarm
    // and the one at 5.0 is not.
    limits->setSetting(TS::AIS_CPA, 1.0, false);
    limits->setSetting(TS::AIS_TCPA, 12 * 60, false);
    env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate());
    ISDKScene* scene = env.item("main")->sdkScene();
    ASSERT_TRUE(scene);
    // The list is in order of preference, and firstClearOf() returns an index into it: 0 is top
    // right, 1 bottom right, 2 top left and 3 bottom left.
    const QVariantList corners{QRectF(400, 0, 200, 100), QRectF(400, 500, 200, 100), QRectF(0, 0, 200, 100),
                               QRectF(0, 500, 200, 100)};
    ASSERT_EQ(env.window->firstClearOf(corners), 0) << "the chart's own dangers lie in its corners";

    // A speed whose vector is `pixels` long on the chart as it is.
    double perNm = 0.0;
    ASSERT_TRUE(scene->getOneNmInPixels(perNm) && perNm > 0.0);
    QVariant vectorSeconds;
    // The scene's own vector length is used when it can be read and is positive; otherwise 360
    // seconds is assumed, which also keeps the division below away from zero.
    const double seconds =
        scene->getPortrayalParameter(PP_AisVectorLength, vectorSeconds) && vectorSeconds.toDouble() > 0
            ? vectorSeconds.toDouble()
            : 360.0;
    // Pixels divided by pixels per mile give the miles covered in the vector time, and 3600 /
    // seconds scales them to an hour. At 50 pixels per mile and 360 seconds, 250 pixels are 5 NM,
    // so 50 knots.
    const auto knotsFor = [&](double pixels) { return pixels / perNm * 3600.0 / seconds; };
    unsigned long id = 1;
    // Places a target at a pixel position and pins its CPA and TCPA, so that the alarm decision
    // does not depend on computed motion. The converted point carries longitude in x and latitude
    // in y, hence the swap when the coordinate is built. Each target gets a new id and is added
    // beside the earlier ones.
    const auto target = [&](QPointF at, double cog, double sog, double cpa) {
        QPointF geo;
        EXPECT_TRUE(scene->convertPoint(ISDKScene::ItemToGeo, at, geo));
        sim::InjectedTarget report;
        report.type = ITarget::Arpa;
        report.id = id++;
        report.position = QGeoCoordinate(geo.y(), geo.x());
        report.cog = cog;
        report.sog = sog;
        const auto injected = env.sdk->fakeTargets().inject(report);
        injected->pinAttribute(TA_ArpaCpa, cpa);
        injected->pinAttribute(TA_ArpaTcpa, 4.0);
    };
    // The cases build on each other, so their order matters. With north up, the second target's
    // vector runs from y 300 to y 50, inside the top right corner, which leaves index 1. The third
    // runs 100 pixels south-west from (590, 450) to about (519, 521), inside the bottom right
    // corner; the second target still blocks the top right, so the answer is 2.
    const struct
    {
        const char* what;
        QPointF at;
        double cog, pixels, cpa;
        int clear;
    } cases[] = {
        {"not held, in the top right corner", {500, 50}, 0, 0, 5.0, 0},
        {"held, mid-chart, its vector running north into the top right corner", {500, 300}, 0, 250, 0.2, 1},
        {"held, far down the chart, its vector running south-west into the bottom right corner",
         {590, 450},
         225,
         100,
         0.2,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target(c.at, c.cog, knotsFor(c.pixels), c.cpa);
        EXPECT_EQ(env.window->firstClearOf(corners), c.clear);
    }
}
