/*
 * Runs the radar mode manager inside a started chart window with a fake scene, and checks how
 * ranges, display state and transmission react. A call on the manager, a mode switch or a wheel
 * event goes in; the outcome is read back from the fake scene, the stored settings or the radar's
 * own settings model, which all tests on the fixture share through one environment per instance.
 * The fixture's constructor may stop early, so a test asserts ready() before using its pointers.
 * Pure table and latitude arithmetic is checked without the window.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QSignalSpy>

#include "ChartFixture.h"
#include "FakeEventDispatcher.h"
#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "chart/StateMachine.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "targets/RadarSensorSettingsModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::AppModeManager;
using korvel::ecs::RadarModeManager;
using korvel::ecs::gui::RadarSensorSettingsModel;
using korvel::ecs::gui::StateType;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;

namespace {

// A started window over the shipped chart with the radar mode manager, radar 0 current with
// the ranges "0.25" … "4" NM.
struct Radar
{
    ChartEnv env;
    // These pointers refer to objects reached through env and are not deleted here. They start
    // null so that ready() can tell a constructor that stopped early or a cast that failed.
    sim::SceneFBO* main = nullptr;
    RadarModeManager* radar = nullptr;
    RadarSensorSettingsModel* model = nullptr;
    EcsSettings* ecs = nullptr;
    // The radar's values go out to the radar component through the host's dispatcher.
    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();

    // The dispatcher is installed before loading and start-up, so it is in place when the radar
    // values are set below. If loading fails, the constructor returns with main, radar and model
    // still null.
    explicit Radar(QStringList ranges = {"0.25", "0.5", "1", "2", "4"})
    {
        env.app->setEventDispatcher(dispatcher);
        ecs = env.app->GetSettings()->ecsSettings();
        if (!env.load())
            return;
        main = env.item("main");
        env.startUp();
        // On the equator the scale equals the reference scale, so a test can expect 49500 for 3 NM
        // without a latitude correction.
        main->fakeScene()->setCenter(QGeoCoordinate(0.0, 3.0));
        radar = dynamic_cast<RadarModeManager*>(env.app->GetAppModeManager()->getManager(AppModeManager::Radar));
        model = dynamic_cast<RadarSensorSettingsModel*>(env.app->GetGui()->radarOverlay());
        // The range index starts at 4, the "4" entry of the default list. With a shorter list it
        // lies past the end, which makes an untouched index easy to recognise later.
        if (model)
            model->setSettingsMap({{RadarSensorSettingsModel::kGlobalEntry, {{"RadarCurrentId", 0}}},
                                   {0, {{"RangeNm_list", ranges}, {"RangeNm_id", 4}, {"ONWA_transmit", false}}}});
    }

    bool ready() const { return main && radar && model; }

    double scale() const
    {
        double s = 0;
        main->fakeScene()->getScale(s);
        return s;
    }

    QVariant radarSetting(int key) const { return model->getSetting(0, key); }
};

}  // namespace

TEST(RadarRangeTest, ReferenceScalesAndTheirLatitude)
{
    RadarModeManager radar;
    const struct
    {
        double range;
        int refScale;
    } table[] = {{0.125, 2062}, {0.25, 4125}, {0.5, 8250},  {0.75, 12320}, {1.5, 24640}, {3, 49500},
                 {6, 99000},    {12, 198000}, {24, 396000}, {2.9, 0},      {0, 0}};
    // The scales are not one factor times the range: 16500 per NM fits 0.5 and 3 NM, but would
    // give 12375 for 0.75 where 12320 is expected. A range outside the table, such as 2.9 or 0,
    // yields 0.
    for (const auto& t : table)
        EXPECT_EQ(radar.getRefScale(t.range), t.refScale) << t.range;
    EXPECT_EQ(RadarModeManager::refScaleToScale(49500, 0), 49500);
    // Dividing 49500 by cos 60° gives 99000 on paper. The expected 98999 fits a quotient just
    // below that, cut to an integer, so rounding instead would break this check and the scene
    // scale checked at 60° later.
    EXPECT_EQ(RadarModeManager::refScaleToScale(49500, 60), 98999);
    EXPECT_EQ(RadarModeManager::refScaleToScale(49500, -60), 98999);
    // Near the poles the scale is held at that of 85°, never an overflow.
    const int at85 = RadarModeManager::refScaleToScale(396000, 85);
    for (double latitude : {89.9999, 90.0, -90.0})
        EXPECT_EQ(RadarModeManager::refScaleToScale(396000, latitude), at85) << latitude;
    // 80° is below the 85° limit, so holding the latitude does not help here: dividing by cos 80°
    // makes the value more than five times larger, and the result must stop at INT_MAX.
    EXPECT_EQ(RadarModeManager::refScaleToScale(INT_MAX, 80), INT_MAX);
}

TEST(RadarRangeTest, SettingARangeScalesTheMainScene)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    QSignalSpy changed(r.radar, &RadarModeManager::rangeChanged);
    r.radar->setRange(3, false);
    EXPECT_EQ(r.scale(), 49500);
    EXPECT_EQ(r.radar->range(), 3.0);
    r.main->fakeScene()->setCenter(QGeoCoordinate(60.0, 3.0));
    // The same range is set again after the centre moved to 60° north. The call must still
    // recompute the scale and signal, which is why two changes are counted although the range
    // stayed 3.
    r.radar->setRange(3, true);
    EXPECT_EQ(r.scale(), 98999);
    EXPECT_EQ(r.ecs->getSetting(EcsSettings::RADAR_MODE_RANGE).toDouble(), 3.0);
    EXPECT_EQ(changed.count(), 2);

    // Zero is ignored without a signal, so the count stays at 2.
    r.radar->setRange(0, true);
    EXPECT_EQ(changed.count(), 2);
    // A range off the table (a hand-edited file) snaps to the nearest table range.
    r.radar->setRange(5.0, false);
    // 6 is 1 NM away from 5 and 3 is 2 NM away, so 6 wins.
    EXPECT_EQ(r.radar->range(), 6.0);
    EXPECT_EQ(r.scale(), RadarModeManager::refScaleToScale(99000, 60));
    EXPECT_TRUE(r.env.logged("5 NM is not in the table", 3));
}

TEST(RadarRangeTest, SteppingFollowsTheTableAndTheRadarsOwnRanges)
{
    const struct
    {
        const char* name;
        QStringList radarRanges;
        double from;
        // True steps to the smaller range, false to the larger one.
        bool next;
        double to;
        int rangeId;  // the radar's range index afterwards (4 before)
    } cases[] = {
        {"smaller, radar has the one below", {"0.25", "0.5", "1", "2", "4"}, 1.5, true, 0.75, 1},
        {"smaller, radar below", {"0.25", "0.5", "1", "2", "4"}, 3, true, 1.5, 2},
        {"larger", {"0.25", "0.5", "1", "2", "4", "6"}, 3, false, 6, 5},
        {"larger than every radar range", {"0.25", "0.5", "1", "2", "4"}, 3, false, 6, 4},
        {"equal range", {"0.5", "0.75", "1.5"}, 1.5, true, 0.75, 1},
        {"entries not numbers are skipped", {"x", "0.5", "", "1"}, 1.5, true, 0.75, 1},
        {"smallest bound", {"0.25", "0.5"}, 0.25, true, 0.25, 4},
        {"largest bound", {"0.25", "0.5"}, 24, false, 24, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case puts the radar's index back to 4. In the two bound cases it must
        // still be 4 afterwards: neither setRange with false nor a step that cannot move writes
        // it. Stepping down stops at 0.25 although the table also holds 0.125.
        Radar r(c.radarRanges);
        ASSERT_TRUE(r.ready());
        r.radar->setRange(c.from, false);
        r.radar->setRangeStep(c.next);
        EXPECT_EQ(r.radar->range(), c.to);
        // The expected index is that of the largest radar range not above the new one: for 0.75
        // the list 0.25, 0.5, 1 gives index 1. Unreadable entries are passed over but still count
        // as positions.
        EXPECT_EQ(r.radarSetting(RadarSensorSettingsModel::RangeNm_id).toInt(), c.rangeId);
    }
}

TEST(RadarRangeTest, TheRangeListPicksATableRange)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    r.radar->setRangeIndex(5);
    EXPECT_EQ(r.radar->range(), 3.0);
    // The radar has no 3 NM entry, so it gets index 3, its 2 NM range, and not the larger 4.
    EXPECT_EQ(r.radarSetting(RadarSensorSettingsModel::RangeNm_id).toInt(), 3);
    EXPECT_EQ(r.ecs->getSetting(EcsSettings::RADAR_MODE_RANGE).toDouble(), 3.0);
    // One index below the list and one just past its nine entries; both leave the range as it was.
    for (int outside : {-1, 9}) {
        r.radar->setRangeIndex(outside);
        EXPECT_EQ(r.radar->range(), 3.0);
    }
    EXPECT_EQ(r.radar->ranges().size(), 9);
}

TEST(RadarModeTest, EnteringAndLeavingSetAndRestoreTheDisplay)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    ChartSettings* chart = r.env.app->GetSettings()->chartSettings();
    // Palette, fixing offset, position and active state are set to values that entering or leaving
    // the mode must visibly change.
    r.ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2, false);
    r.ecs->setSetting(EcsSettings::FIXING_POSITION_X, 40, false);
    r.env.app->GetOwnShip()->SetPosition(54.52, 3.05, 0, 0, 0, 0);
    AppModeManager* modes = r.env.app->GetAppModeManager();
    ASSERT_TRUE(r.env.window->activateState(StateType::ERBL));

    ASSERT_TRUE(modes->activateMode(AppModeManager::Radar));
    EXPECT_TRUE(r.radar->isRadarModeOn());
    // The scene shows 1 although the palette setting is 2, so the mode overrides the setting.
    EXPECT_EQ(r.main->fakeScene()->sceneParameter(1), QVariant(1));
    EXPECT_TRUE(chart->getSetting(ChartSettings::OWNSHIP_HDG_LINE).toBool());
    EXPECT_FALSE(r.main->fakeScene()->layer(CLT_RadarChart)->isVisible());
    EXPECT_FALSE(r.radar->isChartVisible());
    EXPECT_FALSE(r.radar->isRRVisible());
    EXPECT_EQ(r.radar->range(), 3.0);
    EXPECT_EQ(r.ecs->getSetting(EcsSettings::FIXING_POSITION_X).toInt(), 0);
    QGeoCoordinate centre;
    r.main->fakeScene()->getCenter(centre);
    EXPECT_EQ(centre, QGeoCoordinate(54.52, 3.05));

    // A palette chosen meanwhile stays off the main scene until the mode is left.
    r.ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 0, false);
    EXPECT_EQ(r.main->fakeScene()->sceneParameter(1), QVariant(1));
    r.radar->setRange(6, false);

    ASSERT_TRUE(modes->activateMode(AppModeManager::ECS));
    EXPECT_FALSE(r.radar->isRadarModeOn());
    // Leaving applies the palette setting as it is now, 0, and not the 2 that held on entry.
    EXPECT_EQ(r.main->fakeScene()->sceneParameter(1), QVariant(0));
    EXPECT_EQ(r.env.window->getCurrentStateType(), StateType::Viewing);
    EXPECT_EQ(r.radar->range(), 6.0);
    r.ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2, false);
    EXPECT_EQ(r.main->fakeScene()->sceneParameter(1), QVariant(2));
}

TEST(RadarModeTest, ChartLayerAndRangeRingsFollowTheirSwitches)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    r.ecs->setSetting(EcsSettings::RADAR_MODE_CHART_VISIBLE, true, false);
    r.ecs->setSetting(EcsSettings::RADAR_MODE_SHOW_RANGES, true, false);
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    EXPECT_TRUE(r.main->fakeScene()->layer(CLT_RadarChart)->isVisible());
    EXPECT_TRUE(r.radar->isRRVisible());

    QSignalSpy rings(r.radar, &RadarModeManager::isRRVisibleChanged);
    // The rings are already on, so setting the same value must not signal.
    r.radar->setIsRRVisible(true);
    EXPECT_EQ(rings.count(), 0);
    r.radar->setIsRRVisible(false);
    EXPECT_EQ(rings.count(), 1);
    EXPECT_FALSE(r.ecs->getSetting(EcsSettings::RADAR_MODE_SHOW_RANGES).toBool());

    r.radar->setIsChartVisible(false);
    EXPECT_FALSE(r.main->fakeScene()->layer(CLT_RadarChart)->isVisible());
    r.radar->setIsChartVisible(true);
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::ECS));
    // Off on leaving; the setting keeps the officer's choice for the next time.
    EXPECT_FALSE(r.main->fakeScene()->layer(CLT_RadarChart)->isVisible());
    EXPECT_TRUE(r.ecs->getSetting(EcsSettings::RADAR_MODE_CHART_VISIBLE).toBool());
}

TEST(RadarModeTest, TransmissionGoesThroughTheCurrentRadar)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    QSignalSpy transmit(r.radar, &RadarModeManager::isTransmitEnabledChanged);
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    // Entering twice keeps one set of reactions.
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    EXPECT_FALSE(r.radar->isTransmitEnabled());
    r.radar->setIsTransmitEnabled(true);
    EXPECT_TRUE(r.radarSetting(RadarSensorSettingsModel::ONWA_transmit).toBool());
    EXPECT_TRUE(r.radar->isTransmitEnabled());
    // Both the repeated mode entry and the switch are covered by this count: a second connection
    // would make it 2.
    EXPECT_EQ(transmit.count(), 1);
    // Another radar's or another key's save says nothing.
    r.model->setSetting(1, RadarSensorSettingsModel::ONWA_transmit, false);
    r.model->setSetting(0, RadarSensorSettingsModel::RangeNm_id, 1);
    EXPECT_EQ(transmit.count(), 1);

    // No current radar: off, and nothing is stored.
    r.model->setSettingsMap({{RadarSensorSettingsModel::kGlobalEntry, {}}, {0, {{"ONWA_transmit", true}}}});
    EXPECT_FALSE(r.radar->isTransmitEnabled());
    // The stored value is true and the call asks for false, so a write that slipped through
    // without a current radar would show.
    r.radar->setIsTransmitEnabled(false);
    EXPECT_TRUE(r.model->getSetting(0, RadarSensorSettingsModel::ONWA_transmit).toBool());

    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::ECS));
    // The count is taken after leaving, so that a signal from the switch itself does not matter.
    // The model change that follows must then go unheard.
    const int before = transmit.count();
    r.model->setSettingsMap({{RadarSensorSettingsModel::kGlobalEntry, {{"RadarCurrentId", 0}}}});
    EXPECT_EQ(transmit.count(), before);
}

TEST(RadarModeTest, TheWheelOnTheMainSceneStepsTheRange)
{
    Radar r;
    ASSERT_TRUE(r.ready());
    r.env.window->stateMachine()->initialize();
    ASSERT_TRUE(r.env.app->GetAppModeManager()->activateMode(AppModeManager::Radar));
    ASSERT_EQ(r.radar->range(), 3.0);
    charttest::wheel(r.main, {300, 300}, {0, 120});
    EXPECT_EQ(r.radar->range(), 1.5);
    // Two notches back from 1.5 go through 3 to 6, one table step per wheel event.
    charttest::wheel(r.main, {300, 300}, {0, -120});
    charttest::wheel(r.main, {300, 300}, {0, -120});
    EXPECT_EQ(r.radar->range(), 6.0);
    // The overview zooms as ever.
    double before = 0;
    r.env.item("overview")->fakeScene()->getScale(before);
    charttest::wheel(r.env.item("overview"), {100, 100}, {0, 120});
    double after = 0;
    r.env.item("overview")->fakeScene()->getScale(after);
    EXPECT_NE(before, after);
    EXPECT_EQ(r.radar->range(), 6.0);
}
