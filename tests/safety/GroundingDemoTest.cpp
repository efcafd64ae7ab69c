// The demonstration logs against the demonstration charts with the default settings (UKC
// management on: a 30 m safety contour): the voyage through the sound raises no grounding
// alert; the log that heads for the north shore raises the contour alarm and the hazard and
// rectifies both before its end; meanwhile the alert panel, the grounding-check strip and the
// echo-sounder depth alerts show it.
#include "GroundingDemoFixture.h"

#include <QSignalSpy>

#include <functional>

#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/GroundCheckWidgetModel.h"
#include "settings/EchoSettings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace groundingtest;

TEST_F(GroundingDemo, TheVoyageThroughTheSoundRaisesNoGroundingAlert)
{
    const auto spans = play("default.nmea");
    for (const auto& [title, span] : spans)
        EXPECT_EQ(span.raised, -1) << title;
    EXPECT_GT(engine().checksAnswered().second, 800u);
}

TEST_F(GroundingDemo, HeadingForTheNorthShoreRaisesBothAndTurningAwayRectifiesThem)
{
    auto spans = play("grounding.nmea");
    for (const char* title : {"Crossing safety contour", "Navigational hazard"}) {
        SCOPED_TRACE(title);
        EXPECT_GT(spans[title].raised, 20) << "not on the fairway";
        EXPECT_GT(spans[title].gone, spans[title].raised);
        EXPECT_LT(spans[title].gone, played) << "before the end";
    }
    EXPECT_TRUE(rockSeen) << "the rock itself was among the hazards on the way in";
    RecordProperty("contourAlarm", std::to_string(spans["Crossing safety contour"].raised) + "-" +
                                       std::to_string(spans["Crossing safety contour"].gone));
    RecordProperty("hazard", std::to_string(spans["Navigational hazard"].raised) + "-" +
                                 std::to_string(spans["Navigational hazard"].gone));
}

// What the officer sees on the way in: the contour alarm as the most dangerous alert, marks in
// the strip, and the echo sounder's clearance warning as the depth falls. The log's depths fall
// from 60 m to 49 m, never near the 23 m clearance: an approach margin of 27 m stands in for a
// shallower bottom, without moving the safety values the grounding check works with.
TEST_F(GroundingDemo, ThePanelTheStripAndTheEchoSounderShowTheShoal)
{
    using korvel::ecs::settings::EchoSettings;
    using korvel::ecs::settings::VesselSettings;
    env.sensorManager->setConfigs({testsupport::sensor("SD", korvel::sensors::SensorType::Echo)});
    auto* echoSettings = env.app->GetSettings()->echoSettings();
    echoSettings->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE, true);
    echoSettings->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH, true);
    echoSettings->setSetting(EchoSettings::ALARMS_DEPTH_CLEARENCE_APPROACH_DEPTH, 27.0);
    const double clearance =
        env.app->GetSettings()->vesselSettings()->getSetting(VesselSettings::VESSEL_CLEARENCE).toDouble();
    korvel::ecs::gui::AlertModel alerts;
    alerts.initialize();
    korvel::ecs::gui::GroundCheckWidgetModel strip;
    strip.initialize();
    korvel::ecs::gui::EchoSounderDiagramModel echo;
    echo.initialize();

    int contourFirst = -1, hazardFirst = -1, marksFirst = -1, clearanceFirst = -1;
    double clearanceDepth = qQNaN();
    play("grounding.nmea", [&](int second, double depth) {
        QCoreApplication::sendPostedEvents(&strip, QEvent::MetaCall);
        const QStringList most = alerts.getMostDangerousInfo();
        if (contourFirst < 0 && most.value(2) == "Crossing safety contour") {
            contourFirst = second;
            EXPECT_EQ(most.value(1), "Crossing safety contour");
            EXPECT_EQ(most.value(3), "2") << "an alarm";
        }
        // The hazards page lists the objects behind the hazard warning, by their priorities.
        if (hazardFirst < 0 && env.alerts->alert("Navigational hazard", 3035)) {
            hazardFirst = second;
            const QVariantList hazards = alerts.getAlertHazards();
            EXPECT_FALSE(hazards.isEmpty());
            for (int i = 1; i < hazards.size(); ++i)
                EXPECT_LE(hazards[i - 1].value<korvel::ecs::gui::AlertHazard>().alertPriority,
                          hazards[i].value<korvel::ecs::gui::AlertHazard>().alertPriority);
        }
        if (marksFirst < 0 && !strip.hazards().empty())
            marksFirst = second;
        echo.addDptPoint(depth, 0.0, 100);
        if (clearanceFirst < 0 && env.alerts->alert("EchoSounder_Danger_clearance", 3025)) {
            clearanceFirst = second;
            clearanceDepth = depth;
        }
    });
    EXPECT_GT(contourFirst, 20);
    EXPECT_GT(hazardFirst, 20);
    EXPECT_GE(marksFirst, 0);
    EXPECT_LE(marksFirst, contourFirst) << "the strip marks the hazards by the time the alarm stands";
    EXPECT_GT(clearanceFirst, contourFirst);
    EXPECT_LE(clearanceDepth, clearance + 27.0);
    EXPECT_FALSE(env.alerts->alert("EchoSounder_Minimal_clearance", 3024)) << "never within the clearance itself";
    RecordProperty("echoClearanceAlarm", std::to_string(clearanceFirst));
}

// The hazards page re-reads the list whenever the model says the check's hazards changed: on
// the way in it lists what the check found behind each grounding alert (the crossed depth areas
// with the contour alarm, before any hazard warning), and once every grounding alert is
// rectified it lists nothing, without the officer pressing "Refresh".
TEST_F(GroundingDemo, TheHazardsListFollowsTheCheckUntilRectified)
{
    korvel::ecs::gui::AlertModel alerts;
    alerts.initialize();
    QVariantList shown;
    QObject::connect(&alerts, &korvel::ecs::gui::AlertModel::hazardsChanged, [&] { shown = alerts.getAlertHazards(); });
    QSignalSpy changes(&alerts, &korvel::ecs::gui::AlertModel::hazardsChanged);
    const auto standing = [&](const char* title, int id) {
        const auto alert = env.alerts->alert(title, id);
        return alert && alert->state() != korvel::bam::RectifiedUnacknowledged;
    };
    const auto listsClass = [&](int classCode) {
        for (const QVariant& row : shown) {
            int code = 0;
            const auto object = row.value<korvel::ecs::gui::AlertHazard>().object;
            if (object && object->getFeatureClass(code) && code == classCode)
                return true;
        }
        return false;
    };
    int standingSeconds = 0, listedWhileStanding = 0, contourSeconds = 0, depthAreaListed = 0, goneAt = -1;
    int contourBeforeHazard = 0;
    bool wasStanding = false, changedWhenGone = false;
    play("grounding.nmea", [&](int second, double) {
        const int before = changes.count();
        QCoreApplication::sendPostedEvents(&alerts, QEvent::MetaCall);
        const bool contour = standing("Crossing safety contour", 3031);
        const bool hazard = standing("Navigational hazard", 3035);
        if (contour) {
            ++contourSeconds;
            depthAreaListed += listsClass(42) ? 1 : 0;
            contourBeforeHazard += hazard ? 0 : 1;
        }
        if (contour || hazard) {
            ++standingSeconds;
            listedWhileStanding += shown.isEmpty() ? 0 : 1;
        }
        if (wasStanding && !(contour || hazard) && goneAt < 0) {
            goneAt = second;
            changedWhenGone = changes.count() != before;
            EXPECT_TRUE(shown.isEmpty()) << "second " << second;
        }
        wasStanding = contour || hazard;
        // What the page lists is what "Refresh" gives.
        EXPECT_EQ(shown.size(), alerts.getAlertHazards().size()) << "second " << second;
    });
    ASSERT_GT(standingSeconds, 0);
    EXPECT_GT(contourBeforeHazard, 0) << "the log raises the contour alarm before the hazard warning";
    EXPECT_EQ(listedWhileStanding, standingSeconds) << "every second an alert stood the list named what is behind it";
    EXPECT_EQ(depthAreaListed, contourSeconds) << "the crossed depth areas are listed with the contour alarm";
    ASSERT_GE(goneAt, 0);
    EXPECT_TRUE(changedWhenGone) << "the list was re-read when the last alert went";
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(alerts.getAlertHazards().isEmpty());
}

// On the way in and out the chart marks as dangers exactly what the Hazards list holds, from
// the same check: nothing before the first alert, nothing once they are over, although the zone
// ahead still finds the shoal.
TEST_F(GroundingDemo, TheChartMarksWhatTheHazardsListHolds)
{
    int listedSeconds = 0, foundUnlisted = 0;
    std::vector<std::string> differing;
    play("grounding.nmea", [&](int second, double) {
        const GroundingCheck::Objects listed = check->hazardObjects();
        const auto marked = main->snapshot().grounding.hazards;
        const bool same =
            listed.size() == marked.size() && std::all_of(marked.begin(), marked.end(), [&](const auto& m) {
                return std::any_of(listed.begin(), listed.end(),
                                   [&](const IChartObjectSP& l) { return m->isEqual(l); });
            });
        if (!same)
            differing.push_back("second " + std::to_string(second) + ": " + std::to_string(marked.size()) +
                                " marked, " + std::to_string(listed.size()) + " listed");
        listedSeconds += listed.empty() ? 0 : 1;
        const auto results = std::dynamic_pointer_cast<sim::FakeGroundingCheckResults>(main->groundingResults());
        foundUnlisted += results && results->hazards().size() > listed.size() ? 1 : 0;
    });
    EXPECT_GT(listedSeconds, 60);
    EXPECT_GT(foundUnlisted, 0) << "the zone ahead finds more than the alerts stand for";
    EXPECT_TRUE(differing.empty()) << differing.size() << " seconds, first " << differing.front();
}

}  // namespace
