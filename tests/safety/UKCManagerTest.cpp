// Under-keel clearance: the safety values in force with and without UKC management, what the two
// scenes are given, and the water-level watch with its two alerts.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

#include "FakeSDKScene.h"
#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "safety/UKCManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::UKCManager;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::VesselSettings;

using testsupport::kNaN;

// A started core with its chart scenes, own ship bound to the engine; the manager not yet
// initialised.
class UkcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        testsupport::takeQtWarnings();
        ukc = env.app->ukcManager();
        ASSERT_NE(ukc, nullptr);
        ukc->setClocks({[this] { return now; }, [this] { return steadyMs; }}, kCheckMs);
        env.app->GetOwnShip()->initialize();
        auto* gui = env.app->GetGui();
        main = qobject_cast<sim::SceneFBO*>(gui->getScene("main", 0));
        overview = qobject_cast<sim::SceneFBO*>(gui->getScene("overview", 0));
        ASSERT_TRUE(main && overview);
        // Own ship's safety depth 5.0 (draught + clearance), height 12.0 above the water.
        vessel(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3.0);
        vessel(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 3.0);
        vessel(VesselSettings::VESSEL_CLEARENCE, 2.0);
        vessel(VesselSettings::VESSEL_HEIGHT_MAX, 12.0);
        ecs(EcsSettings::EXCEEDING_WATER_LEVEL, 0.5);
        env.logger->clear();
    }

    EcsSettings* ecsSettings() const { return env.app->GetSettings()->ecsSettings(); }
    void ecs(EcsSettings::E_EcsSettings key, const QVariant& value) { ecsSettings()->setSetting(key, value); }
    void chart(ChartSettings::E_ChartSettings key, const QVariant& value)
    {
        env.app->GetSettings()->chartSettings()->setSetting(key, value);
    }
    void vessel(VesselSettings::E_VesselSettings key, const QVariant& value)
    {
        env.app->GetSettings()->vesselSettings()->setSetting(key, value);
    }
    bool mismatchShown() const
    {
        return env.app->GetGui()->messagesModel()->hasPermanentMessage(UKCManager::kNoUkcSafety);
    }
    using Received = std::vector<std::pair<int, double>>;
    // Safety depth (3) and contour (2) as a scene received them, in order, from the `from`th on.
    static Received safety(sim::SceneFBO* scene, size_t from = 0)
    {
        Received received;
        for (const auto& [id, value] : scene->fakeScene()->portrayalParameters())
            if (id == 2 || id == 3)
                received.emplace_back(id, value.toDouble());
        received.erase(received.begin(), received.begin() + std::min(from, received.size()));
        return received;
    }
    // Both clocks move on by `seconds`; the manager's own timer notices.
    void pass(qint64 seconds)
    {
        now += seconds;
        steadyMs += seconds * 1000;
    }
    static constexpr int kCheckMs = 5;

    testsupport::HostEnv env;
    UKCManager* ukc = nullptr;
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    qint64 now = 1'700'000'000;
    qint64 steadyMs = 5'000'000;
};

TEST_F(UkcTest, UkcValuesFollowOwnShipAndTheWaterLevelIntoBothScenes)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    const auto mainBefore = safety(main).size(), overviewBefore = safety(overview).size();
    ukc->initialize();
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
    EXPECT_DOUBLE_EQ(ukc->safetyContour(), 4.5);
    EXPECT_DOUBLE_EQ(ukc->safetyHeight(), 11.5);
    const Received expected{{3, 4.5}, {2, 4.5}};
    EXPECT_EQ(safety(main, mainBefore), expected);
    EXPECT_EQ(safety(overview, overviewBefore), expected);

    // A new draught reaches the values through own ship's vertical dimensions.
    QSignalSpy depth(ukc, &UKCManager::safetyDepthChanged);
    vessel(VesselSettings::VESSEL_CLEARENCE, 3.0);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 5.5);
    EXPECT_EQ(depth.count(), 1);
    // Entered chart values do not count while UKC management is on.
    chart(ChartSettings::SAFETY_DEPTH, 20.0);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 5.5);
}

TEST_F(UkcTest, EnteredValuesApplyAndAMismatchIsShown)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
    // UKC values: depth 5.0 − 0.5; height 12 + waterline − draught 3 − 0.5 against the entered 12.
    struct Case
    {
        double depth, contour, waterline;
        bool mismatch;
    };
    const Case cases[] = {
        {6.0, 4.0, 3.0, true},  // deeper than UKC would allow
        {4.0, 6.0, 3.0, true},  // contour likewise
        {4.0, 4.0, 4.0, true},  // UKC would allow 12.5 m of height, 12 are entered
        {4.0, 4.0, 3.0, false}, {4.5, 4.5, 3.0, false},
    };
    ukc->initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " / " << c.contour << " / " << c.waterline);
        vessel(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, c.waterline);
        chart(ChartSettings::SAFETY_CONTOUR, c.contour);
        chart(ChartSettings::SAFETY_DEPTH, c.depth);
        EXPECT_DOUBLE_EQ(ukc->safetyDepth(), c.depth);
        EXPECT_DOUBLE_EQ(ukc->safetyContour(), c.contour);
        EXPECT_DOUBLE_EQ(ukc->safetyHeight(), 12.0);
        EXPECT_EQ(mismatchShown(), c.mismatch);
        ASSERT_TRUE(main->fakeScene()->portrayalParameter(3));
        EXPECT_DOUBLE_EQ(main->fakeScene()->portrayalParameter(3)->toDouble(), c.depth);
        EXPECT_DOUBLE_EQ(overview->fakeScene()->portrayalParameter(2)->toDouble(), c.contour);
    }
    // Back to UKC management: its values, and no mismatch to show.
    chart(ChartSettings::SAFETY_DEPTH, 6.0);
    ASSERT_TRUE(mismatchShown());
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    EXPECT_FALSE(mismatchShown());
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
    EXPECT_DOUBLE_EQ(ukc->getUKCSafetyDepth(), 4.5);
}

TEST_F(UkcTest, ARefusedSceneParameterIsLoggedAndTheNextTried)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    main->fakeScene()->setFailing(QStringLiteral("setPortrayalParameter"), true);
    ukc->initialize();
    EXPECT_TRUE(env.logged("Failed to set main scene safety depth"));
    EXPECT_TRUE(env.logged("Failed to set main scene safety contour"));
    EXPECT_DOUBLE_EQ(overview->fakeScene()->portrayalParameter(3)->toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
}

TEST_F(UkcTest, UnknownOwnShipValuesOrWaterLevelKeepTheValuesInForce)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    ukc->initialize();
    ASSERT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
    QSignalSpy depth(ukc, &UKCManager::safetyDepthChanged);

    // NaN from own ship would read as 0 and take every depth hazard away.
    vessel(VesselSettings::VESSEL_CLEARENCE, kNaN);
    EXPECT_TRUE(env.logged("failed to calculate safety"));
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
    EXPECT_TRUE(std::isnan(ukc->getUKCSafetyDepth()));
    vessel(VesselSettings::VESSEL_CLEARENCE, 2.0);

    ecs(EcsSettings::EXCEEDING_WATER_LEVEL, QStringLiteral("high"));
    EXPECT_DOUBLE_EQ(ukc->waterLevel(), 0.5);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 4.5);
    EXPECT_EQ(depth.count(), 0);
}

TEST_F(UkcTest, AWaterLevelThatWouldSwitchTheDepthHazardsOffIsRefused)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    // In the settings file before the start: 35 m, a slip for 3.5 m.
    ecs(EcsSettings::EXCEEDING_WATER_LEVEL, 35.0);
    ukc->initialize();
    EXPECT_DOUBLE_EQ(ukc->waterLevel(), 0.0);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 5.0) << "no correction in force rather than a depth of -30 m";
    EXPECT_DOUBLE_EQ(ukc->safetyContour(), 5.0);
    EXPECT_FALSE(ukc->waterLevelRefusal().isEmpty());
    EXPECT_TRUE(env.app->GetGui()->messagesModel()->hasPermanentMessage(UKCManager::kWaterLevelRefused));
    EXPECT_TRUE(env.logged("water level 35 m refused", 3));

    // Own ship's safety depth is 5.0 m.
    struct Case
    {
        const char* what;
        double level;
        bool refused;
        double depth;  // in force
    };
    const Case cases[] = {
        {"within the ship's safety depth", 4.0, false, 1.0},
        {"half a metre short of zero", 4.5, false, 0.5},
        {"to exactly zero", 5.0, true, 5.0},
        {"below zero", 5.1, true, 5.0},
        {"below chart datum", -3.0, false, 8.0},
        {"at the bound below datum", -20.0, false, 25.0},
        {"beyond any tide", -20.5, true, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ecs(EcsSettings::EXCEEDING_WATER_LEVEL, c.level);
        EXPECT_EQ(!ukc->waterLevelRefusal().isEmpty(), c.refused);
        EXPECT_EQ(ukc->refusalOf(c.level), ukc->waterLevelRefusal());
        EXPECT_DOUBLE_EQ(ukc->waterLevel(), c.refused ? 0.0 : c.level);
        EXPECT_DOUBLE_EQ(ukc->safetyDepth(), c.depth);
        EXPECT_EQ(env.app->GetGui()->messagesModel()->hasPermanentMessage(UKCManager::kWaterLevelRefused), c.refused);
    }
    EXPECT_FALSE(ukc->refusalOf(kNaN).isEmpty());

    // A new draught judges the stored level again.
    ecs(EcsSettings::EXCEEDING_WATER_LEVEL, 4.0);
    vessel(VesselSettings::VESSEL_CLEARENCE, 0.5);
    EXPECT_FALSE(ukc->waterLevelRefusal().isEmpty());
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 3.5);
    vessel(VesselSettings::VESSEL_CLEARENCE, 2.0);
    EXPECT_TRUE(ukc->waterLevelRefusal().isEmpty());
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 1.0);
}

// Draught and clearance as entered, in tenths of a metre, and the water level their one-decimal
// sum: each such level would put the safety depth at zero and is refused, whatever binary
// remainder the sum carries (3.1 + 0.8 against 3.9, 0.1 + 0.2 against 0.3). A tenth less is
// taken and leaves exactly 0.1 m in force.
TEST_F(UkcTest, ALevelEqualToDraughtPlusClearanceIsRefusedOverTheWholeGrid)
{
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, true);
    ukc->initialize();
    auto* vesselSettings = env.app->GetSettings()->vesselSettings();
    const auto level = [&](double metres) {
        ecsSettings()->setSetting(EcsSettings::EXCEEDING_WATER_LEVEL, metres, false);
    };
    struct Pair
    {
        int draught, clearance;  // dm
    };
    std::vector<Pair> grid{{1, 2}};
    for (int draught = 30; draught <= 150; ++draught)
        for (int clearance = 5; clearance <= 50; ++clearance)
            grid.push_back({draught, clearance});
    std::vector<std::string> taken, refused;  // wrongly
    for (const Pair& p : grid) {
        vesselSettings->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, p.draught / 10.0, false);
        vesselSettings->setSetting(VesselSettings::VESSEL_CLEARENCE, p.clearance / 10.0, false);
        const double sum = (p.draught + p.clearance) / 10.0;  // as typed
        const double tenthLess = (p.draught + p.clearance - 1) / 10.0;
        const std::string pair =
            QStringLiteral("%1 + %2").arg(p.draught / 10.0, 0, 'f', 1).arg(p.clearance / 10.0, 0, 'f', 1).toStdString();
        level(sum);
        if (ukc->waterLevelRefusal().isEmpty() || ukc->waterLevel() != 0.0)
            taken.push_back(pair);
        level(tenthLess);
        if (!ukc->waterLevelRefusal().isEmpty() || ukc->waterLevel() != tenthLess || ukc->safetyDepth() != 0.1 ||
            ukc->safetyContour() != 0.1)
            refused.push_back(pair);
    }
    EXPECT_TRUE(taken.empty()) << taken.size() << " of " << grid.size() << " levels equal to the sum taken, first "
                               << taken.front();
    EXPECT_TRUE(refused.empty()) << refused.size() << " of " << grid.size()
                                 << " levels a tenth less refused or not 0.1 m in force, first " << refused.front();
}

TEST_F(UkcTest, WaterLevelWatchWarnsThenZeroesTheCorrection)
{
    ecs(EcsSettings::WATER_LEVEL_IS_INITIALIZED, true);
    ecs(EcsSettings::WATER_LEVEL_DURATION, 60);
    // Started by the core once its scenes are ready, as on the console: the timer runs from there.
    QSignalSpy ready(env.app->GetGui(), &korvel::ecs::gui::GuiBase::scenesReady);
    ASSERT_TRUE(ready.wait(testsupport::scaled(20000)));
    const auto& alerts = env.alerts;
    const auto warned = [&] { return alerts->alert("Water level correction out of date", 3025) != nullptr; };
    const auto zeroed = [&] { return alerts->alert("Water level correction set to zero", 3024) != nullptr; };
    // Counting.
    EXPECT_TRUE(ukc->waterLevelTimer()->isActive());
    EXPECT_EQ(ukc->controlStart(), now);
    pass(25 * 60 + 59);
    EXPECT_EQ(ukc->getWlControlTimeRemainigMin(), 35u);
    pass(34 * 60);
    QTest::qWait(50);  // the timer looks ten times and finds a minute left
    EXPECT_FALSE(warned());

    // Expiry with no warning standing: warned, five minutes to go.
    pass(61);
    ASSERT_TRUE(testsupport::waitFor(warned));
    const auto warning = alerts->alert("Water level correction out of date", 3025);
    EXPECT_EQ(warning->priority(), 1);
    EXPECT_EQ(warning->category(), 1);
    EXPECT_EQ(warning->shortText(), L"Lvl corr. OOD");
    EXPECT_EQ(warning->translatedDescription(), L"Water level correction is outdated");
    EXPECT_EQ(ukc->getWlControlTimeRemainigMin(), 0u);
    pass(299);
    QTest::qWait(50);
    EXPECT_FALSE(zeroed()) << "a second before the five minutes are out";

    // Expiry with the warning still there: the correction is zeroed, a new period counts.
    pass(1);
    ASSERT_TRUE(testsupport::waitFor(zeroed));
    EXPECT_EQ(ecsSettings()->getSetting(EcsSettings::EXCEEDING_WATER_LEVEL).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(ukc->waterLevel(), 0.0);
    EXPECT_FALSE(warned());
    const auto alarm = alerts->alert("Water level correction set to zero", 3024);
    EXPECT_EQ(alarm->state(), korvel::bam::Unacknowledged);
    EXPECT_EQ(alarm->priority(), 2);
    EXPECT_EQ(alarm->message(), L"Water level correction set to zero");
    EXPECT_EQ(ukc->getWlControlTimeRemainigMin(), 60u);
    EXPECT_EQ(ukc->controlStart(), now);
    EXPECT_DOUBLE_EQ(ukc->safetyDepth(), 5.0);

    // A new correction rectifies, UKC management off ends the alerts, the timer runs on.
    ecs(EcsSettings::EXCEEDING_WATER_LEVEL, 0.2);
    EXPECT_EQ(alarm->state(), korvel::bam::RectifiedUnacknowledged);
    ecs(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
    EXPECT_TRUE(alarm->isRemoved());
    EXPECT_TRUE(ukc->waterLevelTimer()->isActive());
}

TEST_F(UkcTest, WaterLevelDurationIsBounded)
{
    ukc->initialize();
    struct Case
    {
        int minutes;
        quint64 bounded;
        bool logged;
    };
    // The period's row: 1 to 120 min.
    const Case cases[] = {{0, 1, true},      {-5, 1, true},    {30, 30, false},
                          {120, 120, false}, {121, 120, true}, {100000, 120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        env.logger->clear();
        ecs(EcsSettings::WATER_LEVEL_DURATION, c.minutes);
        EXPECT_EQ(ukc->getWlControlTimeRemainigMin(), c.bounded);
        EXPECT_EQ(env.logged("out of range"), c.logged);
    }
}

// The console's own clocks, as the manager has them unless a test gives its own: the timer waits
// for the whole period, not for a check interval.
TEST(UKCManagerTest, WithoutATestClockTheTimerWaitsForTheWholePeriod)
{
    testsupport::HostEnv env;
    env.initializeCore();
    testsupport::takeQtWarnings();
    UKCManager ukc;
    ukc.initialize();
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::WATER_LEVEL_DURATION, 90);
    const int interval = ukc.waterLevelTimer()->interval();
    EXPECT_GT(interval, 89 * 60000);
    EXPECT_LE(interval, 90 * 60000);
    EXPECT_EQ(ukc.getWlControlTimeRemainigMin(), 90u);
}

TEST(UKCManagerTest, InitializeEndsAtTheFirstMissingPart)
{
    {
        testsupport::HostEnv env(false);
        UKCManager ukc;
        ukc.initialize();
        EXPECT_TRUE(env.logged("alerts manager in nullptr"));
        EXPECT_TRUE(env.logged("settings in nullptr"));
        EXPECT_FALSE(env.logged("ownship in nullptr")) << "nothing after the settings";
    }
    testsupport::HostEnv env;
    env.initializeCore();
    UKCManager ukc;
    ukc.initialize();
    EXPECT_EQ(env.alerts->count("createKey", 3025), 1u);
    EXPECT_EQ(env.alerts->count("createKey", 3024), 1u);
    EXPECT_FALSE(env.logged("alerts manager in nullptr"));
    EXPECT_FALSE(env.logged("ownship in nullptr"));
}

// A stored value changes (and is signalled) only when it really differs.
TEST(UKCManagerTest, SettersSignalRealChangesOnly)
{
    struct Case
    {
        double stored, value;
        bool signalled;
    };
    const Case cases[] = {
        {0.0, 0.0, false},  {0.0, 1e-13, true}, {10.0, 10.0 + 1e-12, false},
        {10.0, 10.5, true}, {kNaN, kNaN, true}, {5.0, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.value);
        UKCManager ukc;
        ukc.setSafetyDepth(c.stored);
        QSignalSpy changed(&ukc, &UKCManager::safetyDepthChanged);
        ukc.setSafetyDepth(c.value);
        EXPECT_EQ(changed.count(), c.signalled ? 1 : 0);
    }
}

TEST(UKCManagerTest, OnlyAnEcdisMaySwitchUkcManagement)
{
    using korvel::ecs::App;
    for (const auto& [type, may] : {std::pair{App::Zintra_VARUVO, false}, std::pair{App::Zintra_ECDIS, true}}) {
        SCOPED_TRACE(int(type));
        testsupport::HostEnv env;
        env.app->Initialize(type, env.paths.getApplicationPaths());
        testsupport::takeQtWarnings();
        EXPECT_EQ(env.app->ukcManager()->canSwitchUKCEnabled(), may);
    }
}

}  // namespace
