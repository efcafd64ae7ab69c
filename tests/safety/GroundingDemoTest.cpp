// The demonstration logs against the demonstration charts with the default settings (UKC
// management on: a 30 m safety contour): the voyage through the sound raises no grounding
// alert; the log that heads for the north shore raises the contour alarm and the hazard and
// rectifies both before its end; meanwhile the alert panel, the grounding-check strip and the
// echo-sounder depth alerts show it.
#include "GroundingFixture.h"

#include <QSignalSpy>
#include <QTextStream>

#include <functional>

#include "ChartData.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/GroundCheckWidgetModel.h"
#include "settings/EchoSettings.h"
#include "settings/VesselSettings.h"

namespace {

using namespace groundingtest;

double degrees(const QString& value, const QString& hemisphere, int degreeDigits)
{
    const double d = value.left(degreeDigits).toDouble() + value.mid(degreeDigits).toDouble() / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -d : d;
}

class GroundingDemo : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        if (HasFatalFailure())
            return;
        env.app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::UKC_MANAGEMENT_ENABLED,
                                                          true);
        ASSERT_DOUBLE_EQ(env.app->ukcManager()->safetyContour(), 30.0);
        const auto store = sim::ChartStore::load(testsupport::sourceDir() + "/data/charts");
        ASSERT_FALSE(store->cellsByScale().empty());
        engine().setChartStoreSource([store] { return store; });
    }

    struct Span
    {
        int raised = -1;  // s into the log
        int gone = -1;  // the first second after the alert was rectified or removed
    };

    // Plays the log one position at a time, each check awaited; when each alert stood. `each`
    // is told every second with its depth, after the check.
    std::map<std::string, Span> play(const QString& name, std::function<void(int second, double depth)> each = {})
    {
        std::map<std::string, Span> spans;
        QFile file(testsupport::sourceDir() + "/data/nmea/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QTextStream in(&file);
        double lat = qQNaN(), lon = qQNaN();
        int second = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QStringList f = line.left(line.indexOf('*')).split(',');
            if (f[0] == "$GPRMC") {
                lat = degrees(f[3], f[4], 2);
                lon = degrees(f[5], f[6], 3);
                ship->setSog(f[7].toDouble());
                ship->setCog(f[8].toDouble());
            } else if (f[0] == "$HEHDT") {
                ship->setHdg(f[1].toDouble(), 0.0);
            } else if (f[0] == "$SDDPT") {
                EXPECT_TRUE(moveTo(QGeoCoordinate(lat, lon))) << second;
                for (const char* title : {"Cross fasety contour", "Navigational hazard"}) {
                    const auto alert = env.alerts->alert(title, title[0] == 'C' ? 3031 : 3035);
                    const bool standing = alert && alert->state() != korvel::bam::RectifiedUnacknowledged;
                    Span& span = spans[title];
                    if (standing && span.raised < 0)
                        span.raised = second;
                    if (!standing && span.raised >= 0 && span.gone < 0)
                        span.gone = second;
                }
                EXPECT_EQ(status(), QString()) << "second " << second;
                for (const auto& object : check->alertObjects()) {
                    int code = 0;
                    rockSeen = rockSeen || (object->getFeatureClass(code) && code == 153);
                }
                if (each)
                    each(second, f[1].toDouble());
                ++second;
            }
        }
        played = second;
        return spans;
    }

    bool rockSeen = false;
    int played = 0;  // seconds of the last log played
};

TEST_F(GroundingDemo, TheVoyageThroughTheSoundRaisesNoGroundingAlert)
{
    const auto spans = play("default.nmea");
    for (const auto& [title, span] : spans)
        EXPECT_EQ(span.raised, -1) << title;
    EXPECT_GT(engine().runs().size(), 800u);
}

TEST_F(GroundingDemo, HeadingForTheNorthShoreRaisesBothAndTurningAwayRectifiesThem)
{
    auto spans = play("grounding.nmea");
    for (const char* title : {"Cross fasety contour", "Navigational hazard"}) {
        SCOPED_TRACE(title);
        EXPECT_GT(spans[title].raised, 20) << "not on the fairway";
        EXPECT_GT(spans[title].gone, spans[title].raised);
        EXPECT_LT(spans[title].gone, played) << "before the end";
    }
    EXPECT_TRUE(rockSeen) << "the rock itself was among the hazards on the way in";
    RecordProperty("contourAlarm", std::to_string(spans["Cross fasety contour"].raised) + "-" +
                                       std::to_string(spans["Cross fasety contour"].gone));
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
        if (contourFirst < 0 && most.value(2) == "Cross fasety contour") {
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
// the way in it lists what the check found, and once the hazard warning is rectified it lists
// nothing, without the officer pressing "Refresh".
TEST_F(GroundingDemo, TheHazardsListFollowsTheCheckUntilRectified)
{
    korvel::ecs::gui::AlertModel alerts;
    alerts.initialize();
    QVariantList shown;
    QObject::connect(&alerts, &korvel::ecs::gui::AlertModel::hazardsChanged, [&] { shown = alerts.getAlertHazards(); });
    QSignalSpy changes(&alerts, &korvel::ecs::gui::AlertModel::hazardsChanged);
    int listedWhileStanding = 0, standingSeconds = 0, goneAt = -1;
    bool wasStanding = false, changedWhenGone = false;
    play("grounding.nmea", [&](int second, double) {
        const int before = changes.count();
        QCoreApplication::sendPostedEvents(&alerts, QEvent::MetaCall);
        const auto alert = env.alerts->alert("Navigational hazard", 3035);
        const bool standing = alert && alert->state() != korvel::bam::RectifiedUnacknowledged;
        if (standing) {
            ++standingSeconds;
            listedWhileStanding += shown.isEmpty() ? 0 : 1;
        }
        if (wasStanding && !standing && goneAt < 0) {
            goneAt = second;
            changedWhenGone = changes.count() != before;
            EXPECT_TRUE(shown.isEmpty()) << "second " << second;
        }
        wasStanding = standing;
    });
    ASSERT_GT(standingSeconds, 0);
    EXPECT_EQ(listedWhileStanding, standingSeconds) << "every second the warning stood the list named its hazards";
    ASSERT_GE(goneAt, 0);
    EXPECT_TRUE(changedWhenGone) << "the list was re-read when the warning went";
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(alerts.getAlertHazards().isEmpty());
}

}  // namespace
