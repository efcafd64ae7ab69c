// Settings records in the host logbook: start-up, change and daily records and their fields.
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "FakeEventDispatcher.h"
#include "FakeSensorManager.h"
#include "StoreFixture.h"
#include "common/TestSupport.h"
#include "routes/VoyageProcessor.h"
#include "safety/UKCManager.h"
#include "sensors/SensorsListModel.h"
#include "settings/SettingsRecord.h"
#include "targets/RadarSensorSettingsModel.h"

// Drives the settings object against a fake logbook and checks when start-up, change and daily
// records are written and what each field holds. The usual path is to fix the clock and delays,
// open the settings, alter a setting or call a handler, and read the record from the fake book or
// from a direct snapshot. Timer delays run in real time, while time stamps and the daily schedule
// come from the clock the fixture hands in. That clock and the logbook are shared by fixture and
// settings object, so a test sets the clock before opening the settings and can move it later.
ECS_STARTS_THREADS;

using korvel::ecs::gui::RadarSensorSettingsModel;
using korvel::ecs::gui::SensorsListModel;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::CommonData;
using korvel::ecs::settings::EchoSettings;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;
using korvel::ecs::settings::TargetsSettings;
using korvel::ecs::settings::VesselSettings;
using korvel::sensors::SensorConfig;
using storetest::Settings;

namespace {

// Builds the id from type and priority, so type 0 with priority 2 gives "s0-2". Two sensors with
// the same type and priority would share an id.
SensorConfig sensor(int type, uint64_t priority, bool active, float along, float across)
{
    SensorConfig c;
    c.type = type;
    c.id = "s" + std::to_string(type) + "-" + std::to_string(priority);
    c.priority = priority;
    c.active = active;
    c.posX = along;
    c.posY = across;
    return c;
}

// Uses one string for the first two fields of the group, so the expected lists can be compared
// with a single name whichever of the two is read.
DisplayGroup group(const std::wstring& name, bool visible, std::vector<DisplayGroup> children = {})
{
    return DisplayGroup{name, name, visible, std::move(children)};
}

// Puts the given groups under an invisible root. The expected lists further down never contain
// "root", so the root itself must not be reported as an excluded group.
DisplayGroupsTree tree(std::vector<DisplayGroup> top)
{
    DisplayGroupsTree t;
    t.root = group(L"root", false, std::move(top));
    return t;
}

// Fixture for the tests that need the application core. GoogleTest builds a new instance for each
// test, so the fake logbook starts empty and its record counts begin at zero.
class Records : public storetest::CoreStoreFixture
{
protected:
    void SetUp() override
    {
        CoreStoreFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a core that is not set up.
        if (HasFatalFailure())
            return;
        m_app->setLogBook(m_book);
        m_app->setSensorManager(m_sensorManager);
        // The radar settings reach the radar component before they are stored.
        m_app->setEventDispatcher(m_dispatcher);
        auto* gui = m_app->GetGui();
        // Takes the model the gui already holds and creates one only if there is none, so that the
        // tests act on the same instance that others find under the gui. A created model has the
        // gui as its parent, which deletes it.
        m_sensors = gui->findChild<SensorsListModel*>();
        if (!m_sensors)
            m_sensors = new SensorsListModel(gui);
        m_radar = gui->findChild<RadarSensorSettingsModel*>();
        if (!m_radar)
            m_radar = new RadarSensorSettingsModel(gui);
        // Noon UTC is a fixed start far from midnight and gives an offset of 0. Tests about the
        // daily schedule replace it.
        m_clock = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    }

    // Gives the settings object its two delays in milliseconds and its clock.
    Settings::RecordTiming timing(int startupMs, int changeMs)
    {
        Settings::RecordTiming t;
        t.startupDelayMs = startupMs;
        t.changeDelayMs = changeMs;
        // Reads m_clock at every call, so assigning the member moves time for a settings object
        // that is already open. The lambda holds the fixture's this pointer and must not outlive
        // it.
        t.clock = [this] { return m_clock; };
        return t;
    }
    // An aggregator whose start-up record has been written and whose triggers are connected.
    Settings& started(int changeMs = 60)
    {
        Settings& s = open(timing(0, changeMs));
        EXPECT_TRUE(testsupport::waitFor([this] { return m_book->settingsActual().size() == 1; }, 2000));
        return s;
    }
    // Fills a record straight from the current settings, without timers or the logbook. The
    // settings must have been opened first, since m_settings is dereferenced.
    LogRecordSettingsActual snapshot()
    {
        LogRecordSettingsActual r;
        m_settings->getCurrentSettings(&r);
        return r;
    }
    // Changing the manager alone is not enough: the model has to read the configurations again
    // before they can show up in a record.
    void setSensors(std::vector<SensorConfig> configs)
    {
        m_sensorManager->setConfigs(std::move(configs));
        m_sensors->readSensors();
    }
    // Waits until the change-log timer is idle, then tells whether `change` started it.
    bool startsRecord(const std::function<void()>& change)
    {
        EXPECT_TRUE(testsupport::waitFor([this] { return !m_settings->changeLogTimer().isActive(); }, 2000));
        change();
        return m_settings->changeLogTimer().isActive();
    }

    // Shared with the application, so a test can read the records after they have been handed
    // over.
    std::shared_ptr<sim::FakeLogBook> m_book = std::make_shared<sim::FakeLogBook>();
    std::shared_ptr<sim::FakeSensorManager> m_sensorManager = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeEventDispatcher> m_dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    // Both models belong to the gui's object tree; the fixture only borrows the pointers.
    SensorsListModel* m_sensors = nullptr;
    RadarSensorSettingsModel* m_radar = nullptr;
    QDateTime m_clock;
};

TEST_F(Records, StartupRecordFollowsTheDelayWithTheRadarImageState)
{
    // The key -1 stands for all radars. Radar 0 counts as a chosen radar, and together with the
    // overlay switched on it gives the radarImage value of true expected below.
    m_radar->setSettingsMap({{-1,
                              {{RadarSensorSettingsModel::key(RadarSensorSettingsModel::RadarCurrentId), 0},
                               {RadarSensorSettingsModel::key(RadarSensorSettingsModel::OverlayOn), true}}}});
    // The start-up delay of 30 ms leaves room to change a setting before the record is due. That
    // draught of 3.0 starts no change record but is still found in the start-up record.
    Settings& s = open(timing(30, 60));
    // Changes during the first seconds, the loads among them, start no record.
    s.vesselSettings()->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3.0);
    EXPECT_FALSE(s.changeLogTimer().isActive());
    EXPECT_TRUE(m_book->settingsActual().empty());

    ASSERT_TRUE(testsupport::waitFor([this] { return !m_book->settingsActual().empty(); }, 2000));
    EXPECT_FALSE(s.changeLogTimer().isActive()) << "no change record on its way";
    EXPECT_TRUE(m_book->settingsChanged().empty());
    const auto actual = m_book->settingsActual();
    ASSERT_EQ(actual.size(), 1u);
    EXPECT_EQ(actual[0].type, LogRecordType::SettingsActual);
    EXPECT_EQ(actual[0].time, m_clock.toMSecsSinceEpoch());
    EXPECT_EQ(actual[0].utcOffset, 0);
    EXPECT_EQ(actual[0].radarImage, true);
    EXPECT_EQ(actual[0].currentDraught, 3.0);
    EXPECT_TRUE(logged("Current settings recorded in the logbook", 2));
    // The change delay is already in place although the timer is not running.
    EXPECT_EQ(s.changeLogTimer().interval(), 60);
}

TEST_F(Records, ABurstOfChangesGivesOneRecordAfterTheLast)
{
    // A delay well above the gaps of the burst: a loaded machine may stretch a 40 ms wait.
    Settings& s = started(1000);
    VesselSettings* vessel = s.vesselSettings();
    GroundingCheckSettings* gc = s.groundingCheckSettings();

    // Not watched: recorded with the next record of any cause.
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_MAX, 9.0);
    // The value is multiplied by 60 on its way into the record: 6.5 becomes the 390 checked at the
    // end. It starts no timer itself and travels with the record the draught causes.
    gc->setSetting(GroundingCheckSettings::DISTANCE_TIME_VALUE, 6.5);
    EXPECT_FALSE(s.changeLogTimer().isActive());

    // Three changes with 40 ms waits between them take about 120 ms, far less than the delay of
    // 1000 ms, so no record may exist when the loop ends. The single record then carries the last
    // value, 7.3.
    for (double d : {7.1, 7.2, 7.3}) {
        vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, d);
        QTest::qWait(40);
    }
    EXPECT_TRUE(m_book->settingsChanged().empty());
    ASSERT_TRUE(testsupport::waitFor([this] { return !m_book->settingsChanged().empty(); }, 5000));
    EXPECT_FALSE(s.changeLogTimer().isActive()) << "no second record on its way";
    const auto changed = m_book->settingsChanged();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].type, LogRecordType::SettingsChanged);
    EXPECT_EQ(changed[0].currentDraught, 7.3);
    EXPECT_EQ(changed[0].hazardDetectionTime, 390);
    EXPECT_FALSE(s.changeLogTimer().isActive());
}

TEST_F(Records, OnlyTheWatchedKeysStartARecord)
{
    // A short delay of 20 ms, because each case that starts the timer makes the next one wait
    // until it has run out.
    Settings& s = started(20);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool starts;
    };
    EcsSettings* ecs = s.ecsSettings();
    ChartSettings* chart = s.chartSettings();
    VesselSettings* vessel = s.vesselSettings();
    GroundingCheckSettings* gc = s.groundingCheckSettings();
    TargetsSettings* targets = s.targetsSettings();
    // The cases run in order on one settings object and each touches one key or signal. The false
    // entries are neighbours of watched keys in the same settings group, which shows that the
    // trigger depends on the key and not on the group.
    const std::vector<Case> cases = {
        {"palette", [&] { ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2); }, true},
        {"sound", [&] { ecs->setSetting(EcsSettings::SYSTEM_SOUND, true); }, true},
        {"orientation", [&] { ecs->setSetting(EcsSettings::CHART_ORIENTATION, 1); }, true},
        {"motion", [&] { ecs->setSetting(EcsSettings::MOTION_MODE, 1); }, true},
        {"units", [&] { ecs->setSetting(EcsSettings::UNITS_DEPTH, 1); }, false},
        {"safety contour", [&] { chart->setSetting(ChartSettings::SAFETY_CONTOUR, 11.0); }, true},
        {"safety depth", [&] { chart->setSetting(ChartSettings::SAFETY_DEPTH, 12.0); }, true},
        {"scamin", [&] { chart->setSetting(ChartSettings::SCAMIN, true); }, true},
        {"preset", [&] { chart->setSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET, "Full"); }, true},
        {"view type", [&] { chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 1); }, true},
        {"grid", [&] { chart->setSetting(ChartSettings::LAT_LON_GRID, true); }, false},
        {"ccrp a", [&] { vessel->setSetting(VesselSettings::VESSEL_CCRP_A, 11); }, true},
        {"ccrp d", [&] { vessel->setSetting(VesselSettings::VESSEL_CCRP_D, 4); }, true},
        {"height", [&] { vessel->setSetting(VesselSettings::VESSEL_HEIGHT_MAX, 30); }, true},
        {"clearance", [&] { vessel->setSetting(VesselSettings::VESSEL_CLEARENCE, 2.5); }, true},
        {"cwl", [&] { vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 6); }, true},
        {"draught max", [&] { vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_MAX, 8); }, false},
        {"catzoc manual", [&] { gc->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT, true); }, true},
        {"catzoc value", [&] { gc->setSetting(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE, 50); }, true},
        {"distance", [&] { gc->setSetting(GroundingCheckSettings::DISTANCE_LENGTH_VALUE, 2); }, false},
        {"ais show", [&] { targets->setSetting(TargetsSettings::AIS_SHOW, false); }, true},
        {"activation radius", [&] { targets->setSetting(TargetsSettings::AIS_AUTOACTIVATION_RADIUS, 4.0); }, true},
        {"cpa", [&] { targets->setSetting(TargetsSettings::AIS_CPA, 1.0); }, false},
        {"sensor edited", [&] { emit m_sensors->sensorParametersChanged(); }, true},
    };
    for (const Case& c : cases) {
        // The lambda gives no hint in a failure message, so the case name is added to it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startsRecord(c.change), c.starts);
    }
}

// The image counts as shown when, under -1, both a current radar and the overlay are set. A record
// is started only when that combined state flips, not whenever one of the two settings changes.
TEST_F(Records, RadarImageCountsOnlyForAllRadarsAndTheTwoSettings)
{
    Settings& s = started(20);
    ASSERT_FALSE(s.radarImage());
    // The overlay alone shows no radar image.
    EXPECT_FALSE(startsRecord([&] { m_radar->setSetting(-1, RadarSensorSettingsModel::OverlayOn, true); }));
    // Index 0 addresses a single radar, so this value does not count towards the state for all
    // radars.
    EXPECT_FALSE(startsRecord([&] { m_radar->setSetting(0, RadarSensorSettingsModel::RadarCurrentId, 0); }));
    EXPECT_FALSE(startsRecord([&] { m_radar->setSetting(-1, 1003, 0); }));
    // The overlay was switched on above, so choosing a radar completes the pair and the state goes
    // from false to true.
    EXPECT_TRUE(startsRecord([&] { m_radar->setSetting(-1, RadarSensorSettingsModel::RadarCurrentId, 0); }));
    EXPECT_TRUE(s.radarImage());
    // Moving from radar 0 to radar 1 leaves the image shown, so the state stays true and nothing
    // is recorded.
    EXPECT_FALSE(startsRecord([&] { m_radar->setSetting(-1, RadarSensorSettingsModel::RadarCurrentId, 1); }));
    // An invalid QVariant counts as overlay off, which takes the state back to false and causes
    // the second record.
    EXPECT_TRUE(startsRecord([&] { m_radar->setSetting(-1, RadarSensorSettingsModel::OverlayOn, QVariant()); }));
    EXPECT_FALSE(s.radarImage());
    // Five of the changes above would add records if the trigger were too wide or too narrow;
    // exactly two, one for each flip, are expected.
    ASSERT_TRUE(testsupport::waitFor([this] { return m_book->settingsChanged().size() == 2; }, 2000));
    EXPECT_EQ(m_book->settingsChanged()[0].radarImage, true);
    EXPECT_EQ(m_book->settingsChanged()[1].radarImage, false);
}

// The trigger follows the "ze" value of the echo sounder named as current, here "b". Other
// parameters and other echo sounders may change without a record.
TEST_F(Records, EchoTriggerWatchesTheOffsetOfTheCurrentEchoSounder)
{
    Settings& s = started(20);
    EchoSettings* echo = s.echoSettings();
    const QVariantMap params{{"ze", 0.0}, {"zk", 0.0}};
    echo->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "b");
    QVariantMap all{{"a", params}, {"b", params}};
    // Writes the whole map back with one value replaced, as the setting holds the parameters of
    // all echo sounders together. `all` keeps earlier edits, so each step differs from the last
    // only in the given key.
    const auto set = [&](const QString& id, const char* key, double value) {
        QVariantMap p = all.value(id).toMap();
        p.insert(key, value);
        all.insert(id, p);
        echo->setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, all);
    };
    EXPECT_FALSE(startsRecord([&] { set("b", "zk", 1.0); }));
    EXPECT_FALSE(startsRecord([&] { set("a", "ze", 2.0); }));  // not the current one
    EXPECT_TRUE(startsRecord([&] { set("b", "ze", 1.5); }));
    // The two doubles are not equal, yet a difference of 1e-15 has to count as no change.
    EXPECT_FALSE(startsRecord([&] { set("b", "ze", 1.5 + 1e-15); }));
    // Removing all parameters leaves no offset to compare and starts no record. The record with
    // 1.5 has been written by then, because startsRecord first waits for the timer to run out.
    EXPECT_FALSE(startsRecord([&] { echo->setSetting(EchoSettings::ECHOSOUNDERS_PARAMS, QVariantMap()); }));
    ASSERT_TRUE(testsupport::waitFor([this] { return m_book->settingsChanged().size() == 1; }, 2000));
    EXPECT_EQ(m_book->settingsChanged()[0].transducerOffset, 1.5);
}

TEST_F(Records, FieldsComeFromTheirSources)
{
    // A start-up delay of an hour keeps that record out of the test; the fields are read through
    // snapshot instead.
    Settings& s = open(timing(3600000, 5000));
    VesselSettings* vessel = s.vesselSettings();
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 6.5);
    vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 6.0);
    vessel->setSetting(VesselSettings::VESSEL_CLEARENCE, 1.5);
    vessel->setSetting(VesselSettings::VESSEL_HEIGHT_MAX, 25.0);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_A, 80.0);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_B, 20.0);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_C, 7.0);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_D, 8.0);
    vessel->setSetting(VesselSettings::RMS_FROM_SENSOR, true);
    korvel::ecs::UKCManager* ukc = m_app->ukcManager();
    ASSERT_NE(ukc, nullptr);
    // Water level, safety contour and safety depth are read from the UKC manager, so they are set
    // there and not in the chart settings.
    ukc->setWaterLevel(0.4);
    ukc->setSafetyContour(10.0);
    ukc->setSafetyDepth(12.0);
    s.chartSettings()->setSetting(ChartSettings::SCAMIN, true, false);
    s.chartSettings()->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 2, false);
    s.targetsSettings()->setSetting(TargetsSettings::AIS_SHOW, false);
    s.targetsSettings()->setSetting(TargetsSettings::AIS_AUTOACTIVATION_RADIUS, 2.0);
    s.ecsSettings()->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 2);
    s.ecsSettings()->setSetting(EcsSettings::CHART_ORIENTATION, 3);
    s.ecsSettings()->setSetting(EcsSettings::MOTION_MODE, 1);
    s.ecsSettings()->setSetting(EcsSettings::SYSTEM_SOUND, false);
    // Only the entry "main" is used and its fraction is cut off: 25000.9 is recorded as 25000, not
    // rounded to 25001.
    s.commonData()->setCommonData(CommonData::SCENES_SCALES, QVariantMap{{"main", 25000.9}, {"overview", 3.0}});
    GroundingCheckSettings* gc = s.groundingCheckSettings();
    gc->setSetting(GroundingCheckSettings::DISTANCE_LENGTH_VALUE, 1.0);
    gc->setSetting(GroundingCheckSettings::DISTANCE_TIME_VALUE, 6.5);
    gc->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT, true);
    gc->setSetting(GroundingCheckSettings::ALERT_CATZOC_MANUAL_INPUT_VALUE, 42);
    s.echoSettings()->setSetting(EchoSettings::CURRENT_ECHOSOUNDER, "e2");
    s.echoSettings()->modifyParameters("e2", {{"ze", 0.75}});
    // Type 0 feeds the GPS fields, type 4 the radar fields and type 3 the transducer. The inactive
    // GPS has the best priority and must still lose its place, while the type 1 sensor with 99
    // must not turn up in any of them.
    setSensors({sensor(0, 2, true, 1, 2), sensor(0, 0, false, 9, 9), sensor(0, 1, true, 3, 4), sensor(4, 5, true, 5, 6),
                sensor(3, 1, false, 7, 8), sensor(1, 0, true, 99, 99)});

    const LogRecordSettingsActual r = snapshot();
    EXPECT_EQ(r.currentDraught, 6.5);
    EXPECT_EQ(r.draughtByCwl, 6.0);
    EXPECT_EQ(r.underKeelAllowance, 1.5);
    EXPECT_EQ(r.verticalDimension, 25.0);
    EXPECT_EQ(r.waterLevelCorrection, 0.4);
    EXPECT_EQ(r.safetyContour, 10.0);
    EXPECT_EQ(r.safetyDepth, 12.0);
    EXPECT_FALSE(r.permissibleDistance.has_value());  // no active route
    EXPECT_FALSE(r.activatedRoute.has_value());
    // A voyage held: its route's minimum distance to hazards and its name.
    auto route = std::make_shared<Route>();
    route->name = L"Skarvel \u00d8st";
    route->checkSettings.minDist = 370;
    // The first snapshot `r` was taken before this call and stays as it was, so the checks on `r`
    // further down still describe the state without a voyage.
    ASSERT_TRUE(m_app->GetVoyageProcessor()->activateVoyage(route, 0));
    const LogRecordSettingsActual held = snapshot();
    // The route's minimum distance is passed on unchanged, unlike the two distance settings below,
    // which are converted.
    EXPECT_EQ(held.permissibleDistance, 370.0);
    EXPECT_EQ(held.activatedRoute, "Skarvel \u00d8st");
    // One nautical mile is 1.852 km, so the setting of 1.0 gives 1.852 and the activation radius
    // of 2.0 gives 3.704. The results are floating-point products, hence the comparison with a
    // tolerance.
    EXPECT_DOUBLE_EQ(*r.hazardDetectionDistance, 1.852);
    EXPECT_EQ(r.hazardDetectionTime, 390);
    EXPECT_DOUBLE_EQ(*r.targetActivationDistance, 3.704);
    EXPECT_EQ(r.scale, 25000);
    EXPECT_EQ(r.orientation, 3);
    EXPECT_EQ(r.trueMotion, false);
    EXPECT_EQ(r.palette, 2);
    EXPECT_EQ(r.sound, true);  // whatever the setting says
    EXPECT_EQ(r.ais, false);
    EXPECT_EQ(r.conditionalTime, true);
    EXPECT_EQ(r.scaminEnabled, true);
    EXPECT_FALSE(r.riverMode.has_value());
    EXPECT_EQ(r.ccrpToBow, 80.0);
    EXPECT_EQ(r.ccrpToStern, 20.0);
    EXPECT_EQ(r.ccrpToPort, 7.0);
    EXPECT_EQ(r.ccrpToStarboard, 8.0);
    // Active first, then by priority.
    EXPECT_EQ(r.gps1Along, 3.0);
    EXPECT_EQ(r.gps1Across, 4.0);
    EXPECT_EQ(r.gps2Along, 1.0);
    EXPECT_EQ(r.gps2Across, 2.0);
    EXPECT_EQ(r.radar1Along, 5.0);
    // There is one sensor of type 4, so the second radar stays absent instead of being recorded at
    // position 0.
    EXPECT_FALSE(r.radar2Along.has_value());
    // An inactive sensor is still used when it is the only one of its type.
    EXPECT_EQ(r.transducerAlong, 7.0);
    EXPECT_EQ(r.transducerAcross, 8.0);
    EXPECT_EQ(r.transducerOffset, 0.75);
    EXPECT_EQ(r.rmsInputMode, 'a');
    EXPECT_EQ(r.catzocInputMode, 'm');
    EXPECT_EQ(r.catzoc, 42.0);
    EXPECT_EQ(r.radarImage, false);

    vessel->setSetting(VesselSettings::RMS_FROM_SENSOR, false);
    gc->setSetting(GroundingCheckSettings::ALERT_USE_CATZOC_MANUAL_INPUT, false);
    // Settings that hold no number give 0.
    gc->setSetting(GroundingCheckSettings::DISTANCE_TIME_VALUE, "soon");
    // The scene name is matched with its case, so "Main" does not stand in for "main" and the
    // scale is absent rather than 0.
    s.commonData()->setCommonData(CommonData::SCENES_SCALES, QVariantMap{{"Main", 1.0}});
    const LogRecordSettingsActual again = snapshot();
    EXPECT_EQ(again.rmsInputMode, 'm');
    EXPECT_EQ(again.catzocInputMode, 'a');
    // The manual value of 42 is still stored, but it is recorded only while manual input is
    // switched on.
    EXPECT_FALSE(again.catzoc.has_value());
    EXPECT_EQ(again.hazardDetectionTime, 0);
    EXPECT_FALSE(again.scale.has_value());
}

// Excluded names are the invisible groups of the first tree and of any fourth one, with children
// listed after their parent. Added names are the visible groups of the second tree. The third tree
// adds to neither list, so neither third.1 nor third.2 is expected.
TEST_F(Records, DisplayGroupListsFollowTheTrees)
{
    open(timing(3600000, 5000));
    const DisplayGroupsTree standard =
        tree({group(L"std.1", true), group(L"std.2", false, {group(L"std.2.1", false)})});
    const DisplayGroupsTree other = tree({group(L"oth.1", true), group(L"oth.2", false)});
    const DisplayGroupsTree third = tree({group(L"third.1", false), group(L"third.2", true)});
    const DisplayGroupsTree fourth = tree({group(L"four.1", false)});
    using Names = std::vector<std::string>;
    struct Case
    {
        std::vector<DisplayGroupsTree> trees;
        Names excluded;
        Names added;
        bool warns;
    };
    // With fewer than three trees a warning is logged, but the lists are still filled from what is
    // there. With no trees they are present and empty, which differs from the absent lists of a
    // failed call at the end.
    const std::vector<Case> cases = {
        {{standard, other, third}, {"std.2", "std.2.1"}, {"oth.1"}, false},
        {{standard, other}, {"std.2", "std.2.1"}, {"oth.1"}, true},
        {{standard, other, third, fourth}, {"std.2", "std.2.1", "four.1"}, {"oth.1"}, false},
        {{}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trees.size());
        // Clears the messages of the previous case, whose warning would otherwise satisfy the
        // check for this one.
        m_logger->clear();
        mainScene().setDisplayGroupsTrees(c.trees);
        const LogRecordSettingsActual r = snapshot();
        EXPECT_EQ(r.excludedDisplayGroups, c.excluded);
        EXPECT_EQ(r.addedDisplayGroups, c.added);
        EXPECT_EQ(logged("getDisplayGroupsTrees retured less than three display group trees!", 3), c.warns);
    }

    // A name that is no Unicode is replaced, not dropped.
    mainScene().setDisplayGroupsTrees(
        {tree({group(std::wstring(L"bad") + static_cast<wchar_t>(0xD800), false), group(L"Глубины", false)}), other,
         third});
    // A lone surrogate becomes U+FFFD, the bytes EF BF BD in UTF-8. The Cyrillic name is spelled
    // out as its UTF-8 bytes, two for each letter.
    EXPECT_EQ(snapshot().excludedDisplayGroups,
              (Names{"bad\xEF\xBF\xBD", "\xD0\x93\xD0\xBB\xD1\x83\xD0\xB1\xD0\xB8\xD0\xBD\xD1\x8B"}));

    // When the trees cannot be fetched the lists are absent, so a reader of the record can tell
    // "unknown" from "no groups".
    mainScene().setDisplayGroupsTreesFail(true);
    const LogRecordSettingsActual failed = snapshot();
    EXPECT_FALSE(failed.excludedDisplayGroups.has_value());
    EXPECT_FALSE(failed.addedDisplayGroups.has_value());
}

TEST_F(Records, TheLogbookDecidesWhetherTheRecordIsKept)
{
    Settings& s = open(timing(3600000, 5000));
    m_book->setWriteResult(false);
    // Calls the handler directly, so the outcome does not depend on the change delay of 5000 ms.
    s.onSettingsChanged();
    EXPECT_TRUE(logged("Current settings not recorded in the logbook", 4));
    EXPECT_EQ(m_book->settingsChanged().size(), 1u);  // handed over all the same

    // No logbook: nothing is built and nothing logged.
    m_app->setLogBook({});
    m_logger->clear();
    s.onPlannedSettingsLogging();
    s.onSettingsChanged();
    EXPECT_TRUE(m_logger->texts().empty());

    // A logbook that comes later gets the next record.
    auto later = std::make_shared<sim::FakeLogBook>();
    // The settings object was opened with another logbook. That the record lands here shows the
    // logbook is looked up for each record and not kept from the start.
    m_app->setLogBook(later);
    s.onPlannedSettingsLogging();
    EXPECT_EQ(later->settingsActual().size(), 1u);
    EXPECT_TRUE(logged("Current settings recorded in the logbook", 2));
}

// The interval runs from now to three seconds past the next local midnight. The target is taken
// from the calendar of the zone and not by adding 24 hours.
TEST_F(Records, DailyRecordFallsThreeSecondsAfterLocalMidnight)
{
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid())
        GTEST_SKIP() << "no time zone data";
    struct Case
    {
        QDateTime now;
        int interval;
    };
    // At 23:59:59 one second remains to midnight, and three more give 4000 ms. At 00:00:01 the
    // moment two seconds ahead is not used: the plan goes to the next day, 86400 - 1 + 3 = 86402
    // s. At 00:00:03 a full day follows, which on 29 March is 23 hours, or 82800 s.
    const std::vector<Case> cases = {
        {QDateTime(QDate(2026, 7, 1), QTime(0, 0, 3), berlin), 86400000},
        {QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59), berlin), 4000},
        {QDateTime(QDate(2026, 7, 1), QTime(0, 0, 1), berlin), 86402000},
        // The spring day has 23 hours.
        {QDateTime(QDate(2026, 3, 29), QTime(0, 0, 3), berlin), 82800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // Must come before open, because the daily timer is planned while the settings are being
        // opened.
        m_clock = c.now;
        Settings& s = open(timing(3600000, 5000));
        EXPECT_EQ(s.dailyLogTimer().interval(), c.interval);
        EXPECT_TRUE(s.dailyLogTimer().isActive());
    }

    // The offset in force, daylight saving included.
    m_clock = QDateTime(QDate(2026, 7, 1), QTime(12, 0), berlin);
    Settings& s = open(timing(3600000, 5000));
    s.onPlannedSettingsLogging();
    ASSERT_EQ(m_book->settingsActual().size(), 1u);
    // The offset is in minutes: Berlin is two hours ahead of UTC in July.
    EXPECT_EQ(m_book->settingsActual()[0].utcOffset, 120);
    EXPECT_EQ(m_book->settingsActual()[0].time, m_clock.toMSecsSinceEpoch());
}

TEST_F(Records, DailyScheduleFollowsClockAndZoneChanges)
{
    m_clock = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    Settings& s = open(timing(3600000, 5000));
    // From 12:00 to midnight are 12 hours, plus the three seconds. The test reads the planned
    // interval and not the remaining time, which would shrink as the test runs.
    EXPECT_EQ(s.dailyLogTimer().interval(), 12 * 3600000 + 3000);

    // Nothing moved: the schedule stays.
    s.checkClock();
    EXPECT_EQ(s.dailyLogTimer().interval(), 12 * 3600000 + 3000);

    // The clock is set two hours forward.
    m_clock = m_clock.addSecs(2 * 3600);
    s.checkClock();
    EXPECT_EQ(s.dailyLogTimer().interval(), 10 * 3600000 + 3000);

    // The zone changes: the same instant is an hour later locally.
    m_clock = m_clock.toOffsetFromUtc(4 * 3600);
    // 14:00 at +3 becomes 15:00 at +4, which leaves nine hours although the instant has not moved.
    // Comparing UTC times alone would miss this change.
    s.checkClock();
    EXPECT_EQ(s.dailyLogTimer().interval(), 9 * 3600000 + 3000);
    EXPECT_TRUE(m_book->settingsActual().empty());

    // Set past midnight: the day's record is written at once and the next day planned.
    m_clock = QDateTime(QDate(2026, 7, 2), QTime(0, 10), Qt::OffsetFromUTC, 4 * 3600);
    s.checkClock();
    EXPECT_EQ(m_book->settingsActual().size(), 1u);
    // From 00:10 to the next 00:00:03 are 23 h 50 min 3 s, or 85803000 ms.
    EXPECT_EQ(s.dailyLogTimer().interval(), (23 * 3600 + 50 * 60 + 3) * 1000);
}

// In the sensors of type 0, posX repeats the priority, so the resulting order can be read as a
// list of priorities: the active 1 and 2, then the inactive 0 and 3. The sensor of type 3 is
// filtered out.
TEST(RecordPieces, SensorsAreRankedActiveFirstThenByPriority)
{
    const std::vector<SensorConfig> all = {sensor(0, 2, true, 2, 0), sensor(0, 0, false, 0, 0),
                                           sensor(0, 1, true, 1, 0), sensor(3, 0, true, 5, 0),
                                           sensor(0, 3, false, 3, 0)};
    std::vector<float> order;
    for (const auto& s : korvel::ecs::settings::record::sensorsByRank(all, 0))
        order.push_back(s.posX);
    EXPECT_EQ(order, (std::vector<float>{1, 2, 0, 3}));
    EXPECT_TRUE(korvel::ecs::settings::record::sensorsByRank(all, 4).empty());
}

// Builds on the plain store fixture, so none of the fakes and models set up by Records are put in
// place here.
class RecordsWithoutScenes : public storetest::StoreFixture
{
};

TEST_F(RecordsWithoutScenes, MissingGuiLeavesTheDisplayGroupsAbsent)
{
    // Comes before open so that the settings find neither gui nor UKC manager, as the two messages
    // below confirm.
    storetest::releaseCore();
    Settings& s = open();
    LogRecordSettingsActual r;
    s.getCurrentSettings(&r);
    EXPECT_TRUE(logged("gui is nullptr", 4));
    EXPECT_TRUE(logged("ukc manager is nullptr", 4));
    EXPECT_FALSE(r.excludedDisplayGroups.has_value());
    EXPECT_FALSE(r.safetyContour.has_value());
    EXPECT_FALSE(r.waterLevelCorrection.has_value());
    // Fields that come from the settings themselves are still filled when the gui and the manager
    // are absent.
    EXPECT_EQ(r.currentDraught, 7.0);
    // A null target has to be accepted without a crash.
    s.getCurrentSettings(nullptr);
    storetest::releaseCore();
}

}  // namespace
