// The standard display switch: the standard state in memory, the lost-target alerts, the
// operator's files untouched while it is on, and the way back.
#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "StandardDisplayFixture.h"
#include "ScenePainter.h"
#include "gui/display/StandardDisplay.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/TargetsSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::StandardDisplay;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::CommonData;
using korvel::ecs::settings::EcsSettings;
using korvel::ecs::settings::GroundingCheckSettings;
using korvel::ecs::settings::TargetsSettings;

namespace {

// Adds the switch under test and a saved operator state to the core environment. The accessors go
// through settings() at each call, so they are usable only between SetUp() and TearDown().
class StandardDisplayTest : public displaytest::StandardDisplayEnv
{
protected:
    void SetUp() override
    {
        StandardDisplayEnv::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone. Without this check
        // the code below would go on with a core or scenes that may be null.
        if (HasFatalFailure())
            return;
        // Keeps the application's real links and replaces just the two objects that the core of
        // this test does not provide. The functions return addresses of fixture members, which
        // therefore have to outlive the switch.
        StandardDisplay::Links links = StandardDisplay::appLinks();
        links.chartWindow = [this] { return &m_window; };
        links.radarSettingsModel = [this] { return &m_radar; };
        m_std = std::make_unique<StandardDisplay>(nullptr, links);

        // The operator's own state, saved: values the pages take, other than the standard ones.
        ASSERT_TRUE(chart()->loadPreset("Night"));
        // Each value is saved and differs from its standard one, for example COLOR_MODE 0 against
        // 1 and a track length of 3600 against 43200. UNITS_HEIGHT is the exception: the standard
        // state does not touch it, so its 1 must survive.
        chart()->setSetting(ChartSettings::COLOR_MODE, 0, true);
        chart()->setSetting(ChartSettings::OWNSHIP_PAST_TRACK_LENGTH, 3600, true);
        ecs()->setSetting(EcsSettings::UNITS_DISTANCE, 1, true);
        ecs()->setSetting(EcsSettings::CHART_ORIENTATION, 1, true);
        ecs()->setSetting(EcsSettings::UNITS_HEIGHT, 1, true);
        targets()->setSetting(TargetsSettings::AIS_CPA, 1.5, true);
        gc()->setSetting(GroundingCheckSettings::ALERT_PRIORITY, 0, true);
        // Drops the scene calls and log lines made by this preparation, so that the tests see what
        // the switch itself does.
        mainScene().journal().clear();
        overviewScene().journal().clear();
        m_logger->clear();
    }
    void TearDown() override
    {
        // The switch goes first because its links lead into the core, which the base TearDown()
        // releases.
        m_std.reset();
        StandardDisplayEnv::TearDown();
    }

    ChartSettings* chart() const { return settings()->chartSettings(); }
    EcsSettings* ecs() const { return settings()->ecsSettings(); }
    TargetsSettings* targets() const { return settings()->targetsSettings(); }
    GroundingCheckSettings* gc() const { return settings()->groundingCheckSettings(); }
    CommonData* common() const { return settings()->commonData(); }
    // The stored flag, read past the switch, so a test can compare it with what
    // getSTDDisplayEnabled() reports.
    QVariant flag() const { return common()->getCommonData(CommonData::STANDART_DISPLAY_ENABLED); }
    QVariant previous() const { return common()->getCommonData(CommonData::PREVIOUS_PRESET); }
    // Asks the scene, not the settings, and so shows that a preset really reached the display. If
    // the scene gives no value the result is 0, which matches neither the 1 of "Standard" nor the
    // 3 of "Night".
    int displayMode() const
    {
        QVariant mode;
        mainScene().getSceneParameter(SP_DisplayMode, mode);
        return mode.toInt();
    }
    // Turns each visibility call into one word, in call order: ("texts.11", true) becomes
    // "texts.11+", and a hidden group ends in "-". Comparing the lists thus checks order,
    // repetition and unexpected calls as well.
    QStringList groupCalls(const sim::FakeSDKScene& scene) const
    {
        QStringList out;
        for (const auto& e : scene.journal().entries("ISDKScene::setDisplayGroupVisible"))
            out << e.args.at(0).toString() + (e.args.at(1).toBool() ? "+" : "-");
        return out;
    }

    displaytest::FakeChartWindow m_window;
    displaytest::FakeRadarModel m_radar;
    std::unique_ptr<StandardDisplay> m_std;
};

// A value of the standard state: the object, the key, the value with its type.
struct Expected
{
    const char* object;
    // A plain int, since the keys come from four different enums; valueOf() casts it back
    // according to the object name.
    int key;
    QVariant value;
};

// Names other than "chart", "ecs" and "targets" end at the grounding check settings. A misspelt
// name in a table would therefore read a key of the wrong object instead of failing.
QVariant valueOf(korvel::ecs::settings::Settings* s, const Expected& e)
{
    const QString object = e.object;
    if (object == "chart")
        return s->chartSettings()->getSetting(ChartSettings::E_ChartSettings(e.key));
    if (object == "ecs")
        return s->ecsSettings()->getSetting(EcsSettings::E_EcsSettings(e.key));
    if (object == "targets")
        return s->targetsSettings()->getSetting(TargetsSettings::E_TargetsSettings(e.key));
    return s->groundingCheckSettings()->getSetting(GroundingCheckSettings::E_GroundingCheckSettings(e.key));
}

TEST_F(StandardDisplayTest, SwitchingOnSetsTheStandardStateInMemoryOnly)
{
    // Two open alerts and an acknowledged one share the lost-target id, and one alert has another
    // id, so the test can tell ending by id from ending by state or ending everything.
    m_alerts->preload("Lost target 1", StandardDisplay::kLostTargetAlertId, 2);
    m_alerts->preload("Lost target 2", StandardDisplay::kLostTargetAlertId, 2);
    m_alerts->preload("Lost target 3", StandardDisplay::kLostTargetAlertId, 1, korvel::bam::Acknowledged);
    m_alerts->preload("Anchor watch", 3031, 2);
    // Taken after the operator's values were saved and before the switch, as the reference for
    // changedFiles() at the end.
    const QMap<QString, QByteArray> before = settingsFiles();
    // Guards against an empty snapshot: with no files before and none after, the final comparison
    // would pass without having compared anything.
    ASSERT_GE(before.size(), 4);
    QSignalSpy changed(m_std.get(), &StandardDisplay::stdDisplayEnabledChanged);

    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));

    EXPECT_EQ(previous(), QVariant("Night"));
    EXPECT_EQ(flag(), QVariant(true));
    EXPECT_TRUE(m_std->getSTDDisplayEnabled());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), QVariant(true));

    using C = ChartSettings;
    using E = EcsSettings;
    using T = TargetsSettings;
    // The literals are typed on purpose: 12.0 is a double and 1440 an int, and the loop below
    // checks the type as well as the value.
    const Expected expected[] = {
        {"chart", C::CHART_OBJECTS_CURRENT_PRESET, QString("Standard")},
        {"gc", GroundingCheckSettings::ALERT_PRIORITY, 1},
        {"targets", T::ARPA_TargetsAssociationEnabled, true},
        {"targets", T::AIS_LOST_TARGET_RADIUS, 12.0},
        {"targets", T::AIS_TCPA, 1440},
        {"targets", T::AIS_CPA, 4.0},
        {"ecs", E::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0},
        {"ecs", E::SYSTEM_DISPLAY_BRIGHT_DUSK, 0.5},
        {"ecs", E::SYSTEM_DISPLAY_BRIGHT_NIGHT, 0.2},
        {"chart", C::CHART_OBJECTS_VIEW_TYPE, 0},
        {"chart", C::LAT_LON_GRID, false},
        {"chart", C::SCAMIN, false},
        {"chart", C::SHALLOW_PATTERN, false},
        {"chart", C::FULL_LIGHT_LINES, false},
        {"chart", C::DANGER_SYMBOL, true},
        {"chart", C::COLOR_MODE, 1},
        {"chart", C::PAPER_CHART_SYMBOLS, 1},
        {"chart", C::SYMBOLIZED_BOUNDARIES, 0},
        {"ecs", E::CHART_ORIENTATION, 0},
        {"ecs", E::MOTION_MODE, 0},
        {"ecs", E::RESET_DISPLAY_EDGE_PERCENT, 10},
        {"chart", C::OWNSHIP_PAST_TRACK, true},
        {"chart", C::OWNSHIP_PAST_TRACK_LENGTH, 43200},
        {"chart", C::OWNSHIP_PAST_TRACK_TIME_LABELS, false},
        {"chart", C::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP, 1800},
        {"chart", C::OWNSHIP_VELOCITY_VECTOR_LENGTH, 360},
        {"chart", C::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, true},
        {"chart", C::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, false},
        {"chart", C::AIS_PAST_TRACK, false},
        {"chart", C::ARPA_PAST_TRACK, false},
        {"chart", C::AIS_TRUE_SCALE_OUTLINE, false},
        {"chart", C::OWNSHIP_TRUE_SCALE_OUTLINE, false},
        {"ecs", E::USER_CHART_OBJECTS_VISIBLE, true},
        {"targets", T::ARPA_Show, true},
        {"targets", T::AIS_SHOW, true},
        {"ecs", E::RUVANTA_TARGETS_SHOW, true},
        {"ecs", E::UNITS_DISTANCE, 0},
        {"ecs", E::UNITS_VESSEL_SPEED, 1},
        {"ecs", E::UNITS_COURSE_SPEED, 1},
        {"ecs", E::UNITS_WIND_SPEED, 0},
        {"ecs", E::UNITS_SMALL_DISTANCE, 1},
        {"ecs", E::UNITS_HORIZONTAL_MEASUREMENTS, 0},
        {"ecs", E::UNITS_VERTICAL_MEASUREMENTS, 0},
        {"ecs", E::UNITS_DEPTH, 0},
        {"ecs", E::UNITS_HEIGHT, 1},  // left as it was
    };
    for (const Expected& e : expected) {
        const QVariant value = valueOf(settings(), e);
        EXPECT_EQ(value, e.value) << e.object << " " << e.key;
        // QVariant treats an int 1 and a double 1.0 as equal, so the comparison above would miss a
        // value stored with the wrong type.
        EXPECT_EQ(value.userType(), e.value.userType()) << e.object << " " << e.key;
    }

    // The fixture's "Standard" file has display mode 1 and "Night" has 3, so this proves that the
    // preset was loaded, not merely named in the settings.
    EXPECT_EQ(displayMode(), 1);  // the "Standard" preset
    EXPECT_EQ(
        groupCalls(mainScene()),
        (QStringList{"viewing_group.31010-", "viewing_group.31011-", "viewing_group.31030-", "viewing_group.31031-",
                     "viewing_group.31032-", "viewing_group.31033-", "viewing_group.21010+", "viewing_group.33022-",
                     "texts.11+", "texts.50+", "viewing_group.101000-", "viewing_group.101010-",
                     "viewing_group.101020-", "viewing_group.101030-", "viewing_group.101040-"}));
    // The overview gets the text groups but none of the viewing-group changes made in the main
    // scene.
    EXPECT_EQ(groupCalls(overviewScene()), (QStringList{"texts.11+", "texts.50+"}));

    // Every lost-target alert ended, acknowledged or not; the other alert stands.
    EXPECT_EQ(m_alerts->count("terminate", StandardDisplay::kLostTargetAlertId), 3u);
    EXPECT_EQ(m_alerts->count("terminate", 3031), 0u);
    EXPECT_FALSE(m_alerts->alert("Anchor watch", 3031)->isRemoved());

    EXPECT_EQ(m_window.states, std::vector<int>{1});
    EXPECT_FALSE(m_radar.isRadarLayerOn());

    // The flag and the previous preset have changed, but they belong to the common data, whose
    // file settingsFiles() skips. Every other file must be the same byte for byte.
    EXPECT_EQ(changedFiles(before), "");
}

TEST_F(StandardDisplayTest, SwitchingOnAgainKeepsTheOperatorsPresetAndSavedChanges)
{
    // Saves the value that the standard state also uses. The later true is then a real change by
    // the operator, made while the display is on.
    chart()->setSetting(ChartSettings::SCAMIN, false, true);
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));
    chart()->setSetting(ChartSettings::COLOR_MODE, 0, false);
    chart()->setSetting(ChartSettings::SCAMIN, true, true);  // the operator's, saved while on
    // The current preset is "Standard" by now. Recording it again as the previous one would lose
    // the way back to "Night", which the next check rules out.
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));
    EXPECT_EQ(previous(), QVariant("Night"));
    EXPECT_EQ(chart()->getSetting(ChartSettings::COLOR_MODE), QVariant(1));  // re-applied
    // In memory the standard value wins again, although true was saved a moment ago; the file is
    // checked separately below.
    EXPECT_EQ(chart()->getSetting(ChartSettings::SCAMIN), QVariant(false));
    EXPECT_EQ(m_window.states, (std::vector<int>{1, 1}));
    // A later save keeps the operator's saved value, not the re-applied standard one.
    chart()->setSetting(ChartSettings::FIX_CHART_SCALE, 50000, true);
    // Memory holds false at this moment and the file must hold true, so a save cannot simply write
    // out what is in memory.
    EXPECT_EQ(fileObject("chart.json").value("SCAMIN"), QVariant(true));
    // A change made while on goes with the next save, as it would with the display off; the
    // re-applied standard value does not.
    EXPECT_EQ(fileObject("chart.json").value("COLOR_MODE"), QVariant(0));
    // The same rule for a key nobody touched while on: memory has 43200, the file keeps the
    // operator's 3600.
    EXPECT_EQ(fileObject("chart.json").value("OWNSHIP_PAST_TRACK_LENGTH"), QVariant(3600));

    // Going back must work after two switches on in a row, both in the settings and in the scene's
    // display mode.
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(false));
    EXPECT_EQ(chart()->getSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET), QVariant("Night"));
    EXPECT_EQ(displayMode(), 3);
}

TEST_F(StandardDisplayTest, SavesWhileOnWriteOnlyTheChangedKey)
{
    // Whole files are kept as the reference, so the checks below cover every key, not just the
    // ones a test names.
    const QVariantMap chartBefore = fileObject("chart.json");
    const QVariantMap ecsBefore = fileObject("ecs.json");
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));

    // Saving changes while it is on: each file takes the changed key and nothing else.
    chart()->setSetting(ChartSettings::FIX_CHART_SCALE, 50000, true);
    chart()->setSetting(ChartSettings::SCAMIN, true, true);
    ecs()->setSetting(EcsSettings::UNITS_DEPTH, 1, true);
    // The expected file is the old one plus the two saved keys. A standard value slipping into the
    // save, such as COLOR_MODE 1, makes the maps differ.
    QVariantMap chartExpected = chartBefore;
    chartExpected.insert("FIX_CHART_SCALE", 50000);
    chartExpected.insert("SCAMIN", true);
    EXPECT_EQ(fileObject("chart.json"), chartExpected)
        << "COLOR_MODE in the file: " << fileObject("chart.json").value("COLOR_MODE").toString().toStdString();
    QVariantMap ecsExpected = ecsBefore;
    ecsExpected.insert("UNITS_DEPTH", 1);
    EXPECT_EQ(fileObject("ecs.json"), ecsExpected);

    // Off: the operator's values come back, chart settings included, with the changes made
    // while it was on.
    QSignalSpy changed(m_std.get(), &StandardDisplay::stdDisplayEnabledChanged);
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(false));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), QVariant(false));
    EXPECT_EQ(flag(), QVariant(false));
    // Mixes values saved before the switch with SCAMIN, FIX_CHART_SCALE and UNITS_DEPTH, which
    // were saved while it was on. Restoring a plain copy taken at the start would lose those
    // three.
    const Expected restored[] = {
        {"chart", ChartSettings::CHART_OBJECTS_CURRENT_PRESET, QString("Night")},
        {"chart", ChartSettings::COLOR_MODE, 0},
        {"chart", ChartSettings::OWNSHIP_PAST_TRACK_LENGTH, 3600},
        {"chart", ChartSettings::SCAMIN, true},
        {"chart", ChartSettings::FIX_CHART_SCALE, 50000},
        {"ecs", EcsSettings::UNITS_DISTANCE, 1},
        {"ecs", EcsSettings::CHART_ORIENTATION, 1},
        {"ecs", EcsSettings::UNITS_DEPTH, 1},
        {"targets", TargetsSettings::AIS_CPA, 1.5},
        {"gc", GroundingCheckSettings::ALERT_PRIORITY, 0},
    };
    for (const Expected& e : restored)
        EXPECT_EQ(valueOf(settings(), e), e.value) << e.object << " " << e.key;
    EXPECT_EQ(displayMode(), 3);

    // Saves are whole again once it is off.
    ecs()->setSetting(EcsSettings::MOTION_MODE, 1, false);
    ecs()->setSetting(EcsSettings::UNITS_WIND_SPEED, 1, true);
    EXPECT_EQ(fileObject("ecs.json").value("MOTION_MODE"), QVariant(1));
}

// What the officer sees: two depth contours of the "Other" group, the 10 m one the safety
// contour. The operator showed the group by hand (no preset says so). The standard display hides
// the group but keeps the safety contour; switching it off brings the other contour back.
TEST_F(StandardDisplayTest, SafetyContourStaysAndTheDisplayBeforeComesBack)
{
    QString error;
    sim::FakeSDKScene& scene = mainScene();
    auto store = std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{});
    {
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = "Test";
        // One depth area fills the cell from 10.0 to 10.1 north. Two contours cross it, 10 m deep
        // at latitude 10.03 and 20 m deep at 10.07, both in viewing group 33020, so hiding that
        // group affects both alike.
        auto cell = sim::ChartStore::readCell(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ9CONT1", "edition": 1, "update": 0, "compilationScale": 20000,
           "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1}},
  "features": [
    {"type": "Feature", "id": 1, "properties": {"class": "DEPARE", "DRVAL1": 0.0, "DRVAL2": 30.0, "_viewingGroup": 13030},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.0],[20.1,10.0],[20.1,10.1],[20.0,10.1],[20.0,10.0]]]}},
    {"type": "Feature", "id": 2, "properties": {"class": "DEPCNT", "VALDCO": 10.0, "_viewingGroup": 33020},
     "geometry": {"type": "LineString", "coordinates": [[20.0,10.03],[20.1,10.03]]}},
    {"type": "Feature", "id": 3, "properties": {"class": "DEPCNT", "VALDCO": 20.0, "_viewingGroup": 33020},
     "geometry": {"type": "LineString", "coordinates": [[20.0,10.07],[20.1,10.07]]}}
  ]})",
                                              "Test", &error);
        ASSERT_TRUE(cell) << error.toStdString();
        dataset->cells.push_back(cell);
        store = std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
    }
    scene.setChartStore(store);
    scene.setViewSize(400, 400);
    // The middle of the cell, so both contours and the reference point at 10.09 are looked for on
    // either side of the view's centre.
    ASSERT_TRUE(scene.setCenter(QGeoCoordinate(10.05, 20.05)));
    ASSERT_TRUE(scene.setScale(100000));
    // Equals the VALDCO of the contour at 10.03, which makes that line the safety contour and
    // leaves the one at 10.07 an ordinary member of the group.
    scene.setPortrayalParameter(PP_SafetyContour, 10.0);
    // The standard preset as the platform has it: the "Other" groups off.
    displaytest::writeBytes(presetPath("Standard"), R"({"version": 1, "display_mode": 1,
        "display_groups": {"Other": {"viewing_group.33020": {"visible": false}}}})");
    // This choice is in no preset: the fixture's "Night" file lists no groups. Loading "Night"
    // again could not bring it back, so the switch has to remember the display itself.
    ASSERT_TRUE(chart()->setDisplayGroupVisibility("viewing_group.33020", true));

    // A line at that latitude: pixels that differ from the depth area's fill beside it.
    const auto drawn = [&](double lat) {
        QImage image(400, 400, QImage::Format_RGB32);
        {
            // The inner block ends the painter before any pixel of the image is read.
            QPainter painter(&image);
            sim::paintScene(painter, scene.snapshot());
        }
        QPointF at, clear;
        EXPECT_TRUE(scene.convertPoint(ISDKScene::GeoToItem, QPointF(20.05, lat), at));
        // The reference at 10.09 lies inside the depth area and north of both contours, so it
        // shows the plain fill in the same picture, whatever the palette.
        EXPECT_TRUE(scene.convertPoint(ISDKScene::GeoToItem, QPointF(20.05, 10.09), clear));
        const QColor fill = image.pixelColor(clear.toPoint());
        // Looks two pixels up and down, since the converted point is rounded and the line need not
        // fall exactly on it.
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = image.pixelColor(at.toPoint() + QPoint(0, dy));
            // Adds the differences of the three channels: 20, 15 and 10 give 45 and count as a
            // line, while 10, 10 and 10 give 30 and do not.
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) >
                40)
                return true;
        }
        return false;
    };
    // Both lines must be visible first; otherwise the missing contour later on could just mean
    // that it was never drawn.
    EXPECT_TRUE(drawn(10.03));
    EXPECT_TRUE(drawn(10.07));

    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));
    EXPECT_TRUE(drawn(10.03)) << "the safety contour is display base";
    // The group is hidden for this contour, while the check before it shows that the safety
    // contour in the same group is still painted.
    EXPECT_FALSE(drawn(10.07));

    ASSERT_TRUE(m_std->setSTDDisplayEnabled(false));
    EXPECT_TRUE(drawn(10.03));
    EXPECT_TRUE(drawn(10.07)) << "the display before, not the previous preset";
    // The display comes back as it was, and the preset name and display mode return to "Night"
    // along with it.
    EXPECT_EQ(chart()->getSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET), QVariant("Night"));
    EXPECT_EQ(displayMode(), 3);
}

TEST_F(StandardDisplayTest, AMissingPreviousPresetKeepsItOn)
{
    // Stores the flag and "Night" in the common data, which outlives the switch object replaced
    // next.
    ASSERT_TRUE(m_std->setSTDDisplayEnabled(true));
    // Switched on before a restart: the new switch has only the preset to go back to.
    m_std = std::make_unique<StandardDisplay>(nullptr, StandardDisplay::appLinks());
    // The new object has not seen the display before, so the deleted file was its one way back and
    // switching off has to fail.
    ASSERT_TRUE(QFile::remove(presetPath("Night")));
    QSignalSpy changed(m_std.get(), &StandardDisplay::stdDisplayEnabledChanged);
    EXPECT_FALSE(m_std->setSTDDisplayEnabled(false));
    EXPECT_TRUE(logged("failed to load prev preset", 4));
    // A failed return leaves the flag on and sends no signal, so the stored state still agrees
    // with what is displayed.
    EXPECT_EQ(flag(), QVariant(true));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(StandardDisplayTest, ASwitchThatFailsStoresNothing)
{
    // The callback takes the place of the real work and reports failure. The flag and the signal
    // must follow its result, not the request.
    m_std->setSwitch([](bool) { return false; });
    QSignalSpy changed(m_std.get(), &StandardDisplay::stdDisplayEnabledChanged);
    EXPECT_FALSE(m_std->setSTDDisplayEnabled(true));
    EXPECT_EQ(flag(), QVariant(false));
    EXPECT_EQ(changed.count(), 0);

    // The GUI root's own switch is the one used.
    std::vector<bool> asked;
    // Records the requests and reports success; the list is captured by reference and read after
    // both calls.
    m_std->setSwitch([&asked](bool on) {
        asked.push_back(on);
        return true;
    });
    EXPECT_TRUE(m_std->setSTDDisplayEnabled(true));
    EXPECT_TRUE(m_std->setSTDDisplayEnabled(false));
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    // The spy has been attached since the refused attempt, so two signals mean that one came from
    // each successful call and none from the failure.
    EXPECT_EQ(changed.count(), 2);
}

// Calls for the two scenes alternate, so a call that replaced the whole map instead of its own
// entry would lose the other scene.
TEST_F(StandardDisplayTest, SceneScaleAndCentreAreKeptPerScene)
{
    m_std->sceneScaleChanged("main", 25000.5);
    m_std->sceneScaleChanged("overview", 1e6);
    m_std->scenePositionChanged("main", QGeoCoordinate(10.0, -20.0));
    m_std->scenePositionChanged("overview", QGeoCoordinate(59.93456, 30.33549));
    EXPECT_EQ(common()->getCommonData(CommonData::SCENES_SCALES).toMap(),
              (QVariantMap{{"main", 25000.5}, {"overview", 1e6}}));
    // Positions are stored as text with three decimals, rounded and joined by a semicolon:
    // 59.93456 becomes 59.935 and 30.33549 becomes 30.335. Scales, in contrast, remain numbers.
    EXPECT_EQ(common()->getCommonData(CommonData::SCENES_POSITION).toMap(),
              (QVariantMap{{"main", "10.000;-20.000"}, {"overview", "59.935;30.335"}}));
}

}  // namespace

// Without the settings aggregator every operation refuses with its own line.
TEST(StandardDisplayWithoutSettings, EveryOperationRefuses)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    korvel::logger::LOG::setLogger(logger);
    StandardDisplay::Links links;
    // The other links stay unset. An operation has to refuse before it uses one of them, as
    // calling an empty std::function throws.
    links.settings = [] { return nullptr; };
    // The variable may be called std: in front of "::" the language looks only for namespaces and
    // types, so std::function below still means the library.
    StandardDisplay std(nullptr, links);
    QSignalSpy changed(&std, &StandardDisplay::stdDisplayEnabledChanged);
    const struct
    {
        const char* name;
        // Brings all operations to one form. The two that return nothing are wrapped to return
        // false, so the loop can expect false from each case.
        std::function<bool()> call;
        const char* line;
    } cases[] = {
        {"on", [&] { return std.setSTDDisplayEnabled(true); }, "settings is nullptr"},
        {"off", [&] { return std.setSTDDisplayEnabled(false); }, "settings is nullptr"},
        {"get", [&] { return std.getSTDDisplayEnabled(); }, "settings is nullptr"},
        {"activate", [&] { return std.activateSTDDisplay(); }, "settings nullptr"},
        {"deactivate", [&] { return std.deactivateSTDDisplay(); }, "settings is nullptr"},
        {"scale",
         [&] {
             std.sceneScaleChanged("main", 1);
             return false;
         },
         "settings is nullptr"},
        {"position",
         [&] {
             std.scenePositionChanged("main", {});
             return false;
         },
         "settings is nullptr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger->clear();
        EXPECT_FALSE(c.call());
        // Exactly one line per refusal, so an operation that calls another must not report the
        // same problem twice. Being an ASSERT, it also keeps front() from being called on an empty
        // list.
        ASSERT_EQ(logger->lines().size(), 1u);
        const std::string text = logger->lines().front().text;
        // Compares what follows the last "() " of the line: from "f() settings is nullptr" the
        // three characters are skipped and "settings is nullptr" remains.
        EXPECT_EQ(text.substr(text.rfind("() ") + 3), c.line);
        EXPECT_EQ(static_cast<int>(logger->lines().front().severity), 4);
    }
    EXPECT_EQ(changed.count(), 0);
    // The logger is global to the process, so it is taken out again and later tests do not write
    // into this one.
    korvel::logger::LOG::setLogger({});
}
