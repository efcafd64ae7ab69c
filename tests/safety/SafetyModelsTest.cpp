// Alert list, echo-sounder depth alerts and person overboard.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "plugin/EventProcessor.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/payloads/EventPayloads.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/SARModel.h"
#include "settings/EchoSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::EcsSettings;
using namespace viewmodels_test;

TEST(AlertModelTest, RebuildsTheListOnEveryChange)
{
    HostEnv env;
    AlertModel model;
    model.initialize();
    EXPECT_EQ(model.rowCount(), 0);

    const auto depth = env.alerts->createKey("", "Depth", 3001);
    const auto pob = env.alerts->createKey("", "POB", 3097);
    env.alerts->raise(depth, korvel::bam::Warning, korvel::bam::CategoryB, L"D", L"Shallow water", L"Shallow water");
    env.alerts->raise(pob, korvel::bam::Alarm, korvel::bam::CategoryB, L"POB", L"Person over board", L"");
    model.onAlertsChanged({korvel::bam::ReasonRaised, env.alerts->findAlert(pob)});
    ASSERT_EQ(model.rowCount(), 2);
    QStringList titles;
    for (const auto& row : model.rows())
        titles << row.value("title").toString();
    EXPECT_TRUE(titles.contains("Depth"));
    EXPECT_TRUE(titles.contains("POB"));

    env.alerts->terminate(depth);
    model.onAlertsChanged({korvel::bam::ReasonRemoved, {}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).value("id").toInt(), 3097);
    EXPECT_EQ(model.rows().at(0).value("message").toString(), "Person over board");
}

TEST(AlertModelTest, WithoutAlertManagerTheListStays)
{
    HostEnv env(false);
    AlertModel model;
    model.onAlertsChanged({});
    EXPECT_TRUE(env.logged("alerts manager is nullptr"));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(EchoSounderDiagramModelTest, DepthAlertsEndWithTheLastEnabledEchoSounder)
{
    struct Case
    {
        const char* what;
        SensorType deleted;
        std::vector<SensorConfig> remaining;
        bool ended;
    };
    const Case cases[] = {
        {"no echo sounder left", SensorType::Echo, {sensor("g1", SensorType::Position)}, true},
        {"only a disabled one left", SensorType::Echo, {sensor("e2", SensorType::Echo, true, false)}, true},
        {"another one still enabled", SensorType::Echo, {sensor("e2", SensorType::Echo, false, true)}, false},
        {"another type deleted", SensorType::Position, {}, false},
    };
    for (const Case& c : cases) {
        HostEnv env;
        env.sensorManager->setConfigs(c.remaining);
        const auto key = env.alerts->createKey("", "Depth below keel", 3010);
        env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"D", L"Depth", L"Depth");
        EchoSounderDiagramModel model;
        model.addDepthAlert(key);
        QSignalSpy ended(&model, &EchoSounderDiagramModel::depthAlertsEnded);
        model.onSensorDeleted(c.deleted);
        EXPECT_EQ(ended.count(), c.ended ? 1 : 0) << c.what;
        EXPECT_EQ(env.alerts->count("rectify", 3010), c.ended ? 1u : 0u) << c.what;
        EXPECT_EQ(model.depthAlertCount(), c.ended ? 0u : 1u) << c.what;
    }
}

TEST(EchoSounderDiagramModelTest, ReadsAndFollowsTheEchoSettings)
{
    HostEnv env;
    env.initializeCore();
    EchoSounderDiagramModel model;
    model.initialize();
    EXPECT_TRUE(model.echoSettings().contains("ALARMS_DEPTH_SAFETY_DEPTH"));
    EXPECT_FALSE(model.echoSettings().contains("ECHOSOUNDERS_PARAMS"));

    QSignalSpy spy(&model, &EchoSounderDiagramModel::echoSettingsChanged);
    auto* echo = env.app->GetSettings()->echoSettings();
    const double next = model.echoSettings().value("ALARMS_DEPTH_SAFETY_DEPTH").toDouble() + 1.5;
    echo->setSetting(EchoSettings::ALARMS_DEPTH_SAFETY_DEPTH, next);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(model.echoSettings().value("ALARMS_DEPTH_SAFETY_DEPTH").toDouble(), next);
}

struct SARModelTest : EcsSettingsTest
{
    std::vector<sim::FakeEventDispatcher::Posted> mobEvents() const { return env.dispatcher->posted(65); }
};

TEST_F(SARModelTest, MarkFromAnotherStationRaisesTheAlarmAndIsStoredWithoutEvent)
{
    SARModel model;
    QSignalSpy spy(&model, &SARModel::isMOBActiveChanged);
    model.activateMOB(59.91, 10.75);
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(model.mobLatitude(), 59.91);
    EXPECT_TRUE(ecs->getSetting(EcsSettings::MOB_ACTIVE).toBool());
    EXPECT_DOUBLE_EQ(ecs->getSetting(EcsSettings::MOB_LAT).toDouble(), 59.91);
    EXPECT_DOUBLE_EQ(ecs->getSetting(EcsSettings::MOB_LON).toDouble(), 10.75);
    EXPECT_EQ(env.alerts->count("raise", SARModel::kMobAlertId), 1u);
    const auto journal = env.alerts->journal();
    const auto raise = std::find_if(journal.begin(), journal.end(), [](const auto& c) { return c.op == "raise"; });
    ASSERT_NE(raise, journal.end());
    EXPECT_EQ(raise->title, "POB");
    EXPECT_EQ(raise->priority, korvel::bam::Alarm);
    EXPECT_EQ(raise->description, L"Person over board");
    EXPECT_TRUE(mobEvents().empty());
}

TEST_F(SARModelTest, SwitchingOffTellsTheBridgeAndRectifiesOnce)
{
    SARModel model;
    model.deactivateMOB();  // nothing active: nothing happens
    EXPECT_TRUE(mobEvents().empty());
    EXPECT_EQ(env.alerts->count("rectify", SARModel::kMobAlertId), 0u);

    model.activateMOB(1.0, 2.0);
    model.deactivateMOB();
    EXPECT_FALSE(model.isMOBActive());
    EXPECT_FALSE(ecs->getSetting(EcsSettings::MOB_ACTIVE).toBool());
    EXPECT_EQ(env.alerts->count("rectify", SARModel::kMobAlertId), 1u);
    const auto events = mobEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto* payload = std::any_cast<MobEvent>(&events[0].payload);
    ASSERT_NE(payload, nullptr);
    EXPECT_FALSE(payload->active);
    EXPECT_EQ(events[0].identity.sender, korvel::ecs::kManOverboardSenderName);  // our echo is recognised

    model.deactivateMOB();
    EXPECT_EQ(mobEvents().size(), 1u);
}

TEST_F(SARModelTest, InitializeRestoresAMarkLeftActive)
{
    ecs->setSetting(EcsSettings::MOB_ACTIVE, true, false);
    ecs->setSetting(EcsSettings::MOB_LAT, 58.5, false);
    ecs->setSetting(EcsSettings::MOB_LON, 5.5, false);
    SARModel model;
    model.initialize();
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_DOUBLE_EQ(model.mobLongitude(), 5.5);
    EXPECT_EQ(env.alerts->count("raise", SARModel::kMobAlertId), 1u);

    SARModel idle;
    ecs->setSetting(EcsSettings::MOB_ACTIVE, false, false);
    idle.initialize();
    EXPECT_FALSE(idle.isMOBActive());
}

TEST(SARModelAlarmTest, AlarmFailuresAreLogged)
{
    HostEnv env(false);  // no alert manager, no settings
    SARModel model;
    model.activateMOB(1, 2);
    EXPECT_TRUE(model.isMOBActive());
    EXPECT_TRUE(env.logged("failed to raise mob alarm"));
    model.deactivateMOB();
    EXPECT_TRUE(env.logged("failed to rectify mob alarm"));
}

}  // namespace
