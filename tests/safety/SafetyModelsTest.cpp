// Person overboard.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "plugin/EventProcessor.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/payloads/EventPayloads.h"
#include "safety/SARModel.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using korvel::ecs::settings::EcsSettings;
using namespace viewmodels_test;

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
