// Own ship's anchor watch: the circle on the main scene, its settings, the restore after a start
// and the "Anchor watch" alert on every position.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <limits>

#include "SceneFBO.h"
#include "SensorRoadFixture.h"
#include "chart/TolvekWindow.h"
#include "gui/GuiBase.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::settings::VesselSettings;
using korvel::ecs::vessel::OwnShip;
using road_test::RoadEnv;

namespace {

using testsupport::kNaN;
constexpr double kLat = 54.4890;
constexpr double kLon = 2.9390;

// A core whose main window holds only the "main" scene (none with `scene` false), and own ship
// bound at a position with a heading.
struct AnchorEnv : RoadEnv
{
    sim::SceneFBO* main = nullptr;

    // With `scene` false, main stays null. With `bind` false, own ship is neither initialised nor
    // given a heading or position, so a test can prepare settings or leave an input out before it
    // calls initialize().
    explicit AnchorEnv(bool scene = true, bool bind = true) : RoadEnv(Bare)
    {
        main = initializeWithMainScene(scene);
        // The engine judges the alarm from the circle on this scene.
        if (main)
            sdk->fakeOwnShipManager().setScenes({main->sdkScene()});
        if (bind) {
            ownShip()->initialize();
            ownShip()->setHdg(90, 0);
            ownShip()->SetPosition(kLat, kLon, 0, 0, 0, 0);
        }
        logger->clear();
        alerts->clearJournal();
    }

    VesselSettings* vessel() const { return app->GetSettings()->vesselSettings(); }
    QVariant stored(VesselSettings::E_VesselSettings key) const { return vessel()->getSetting(key); }
    // The anchor-watch parameters the scene received, in order.
    std::vector<std::pair<int, QVariant>> circleWrites() const
    {
        std::vector<std::pair<int, QVariant>> writes;
        // Reads through main, so it needs an environment built with a scene. Repeated writes of a
        // parameter are all kept, which lets a test check the exact sequence.
        for (const auto& p : main->fakeScene()->portrayalParameters())
            if ((p.first >= 1041 && p.first <= 1044) || p.first == 1061)
                writes.push_back(p);
        return writes;
    }
    // Warnings and errors logged; routine lines (settings saved) are not counted.
    std::vector<std::string> complaints() const
    {
        std::vector<std::string> found;
        for (const auto& line : logger->lines())
            if (line.severity >= 3)
                found.push_back(line.text);
        return found;
    }
    bool hasMessage(const QString& text) const { return app->GetGui()->messagesModel()->messageTexts().contains(text); }
};

// Solves the inverse geodesic on WGS84. The optional azimuth is the direction at the first point
// towards the second, in degrees clockwise from north, between -180 and 180.
double metresBetween(double lat1, double lon1, double lat2, double lon2, double* azimuth = nullptr)
{
    double metres = 0, azi1 = 0, azi2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres, azi1, azi2);
    if (azimuth)
        *azimuth = azi1;
    return metres;
}

// Places the ship on the geodesic that leaves the start point due east. The distance counts from
// kLat, kLon and not from where she is now, so calls with 50 and then 150 leave her 150 m out, not
// 200 m.
void positionAt(OwnShip* ownShip, double metresEast)
{
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(kLat, kLon, 90, metresEast, lat, lon);
    ownShip->SetPosition(lat, lon, 0, 0, 0, 0);
}

}  // namespace

TEST(AnchorWatchTest, StartingStoresTheAnchorAndDrawsTheCircle)
{
    struct Case
    {
        const char* name;
        double anchorX;
        double anchorY;
        double metres;  // from own ship to the anchor
        double azimuth;  // of the anchor seen from own ship (heading 90)
    };
    // At heading 90 the bow points east and starboard south, hence azimuths 90 and 180. The 0.3 m
    // tolerance is tight enough to tell 50 m from 50.7 m, so the second case proves that the
    // fraction is dropped.
    const Case cases[] = {
        {"anchor at the reference point", 0, 0, 0, 0},
        {"50.7 m ahead counts whole metres", 50.7, 0, 50, 90},
        {"to starboard", 0, 20, 20, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnchorEnv env;
        env.vessel()->setSetting(VesselSettings::ANCHOR_X, c.anchorX, false);
        env.vessel()->setSetting(VesselSettings::ANCHOR_Y, c.anchorY, false);
        QSignalSpy enabled(env.ownShip(), &OwnShip::anchorWatchEnabledChanged);
        const int refreshes = env.main->fakeScene()->refreshCount();

        ASSERT_TRUE(env.ownShip()->activateAnchorWatch(200));

        const double lat = env.stored(VesselSettings::ANCHOR_WATCH_LAT).toDouble();
        const double lon = env.stored(VesselSettings::ANCHOR_WATCH_LON).toDouble();
        double azimuth = 0;
        // The offset is flat-earth arithmetic: good to a few decimetres at this range.
        EXPECT_NEAR(metresBetween(kLat, kLon, lat, lon, &azimuth), c.metres, 0.3);
        // With the anchor at the reference point the distance is about zero and the azimuth has no
        // meaning, so it is checked only for a real offset.
        if (c.metres > 0) {
            // Brings the azimuth into 0 to 360 first: due south may come back as -179.9, which
            // becomes 180.1 and passes, where the raw value would miss 180 by almost 360.
            EXPECT_NEAR(std::fmod(azimuth + 360, 360), c.azimuth, 0.5);
        }
        EXPECT_EQ(env.stored(VesselSettings::ANCHOR_WATCH_RADIUS).toDouble(), 200.0);
        EXPECT_TRUE(env.stored(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());
        // The comparison covers order as well as values: 1061 goes off first, radius, latitude and
        // longitude follow, and 1041 comes last, so the circle is switched on only once its
        // geometry is set.
        const std::vector<std::pair<int, QVariant>> expected = {
            {1061, false}, {1042, 200.0}, {1044, lat}, {1043, lon}, {1041, true}};
        EXPECT_EQ(env.circleWrites(), expected);
        EXPECT_EQ(env.main->fakeScene()->refreshCount(), refreshes + 1);
        ASSERT_EQ(enabled.count(), 1);
        EXPECT_EQ(enabled.at(0), (QList<QVariant>{true, true}));
        EXPECT_EQ(env.complaints(), std::vector<std::string>());
    }
}

TEST(AnchorWatchTest, RefusedStartsStoreAndDrawNothing)
{
    struct Case
    {
        const char* name;
        double radius;
        bool heading;
        bool position;
    };
    // Each row spoils one input and leaves the others good. NaN and infinity need rows of their
    // own, since a plain test for a radius of zero or less is false for both.
    const Case cases[] = {
        {"no heading", 200, false, true},
        {"no position", 200, true, false},
        {"radius 0", 0, true, true},
        {"negative radius", -5, true, true},
        {"radius not a number", kNaN, true, true},
        {"infinite radius", std::numeric_limits<double>::infinity(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is there, so a refusal can only come from the heading, position or radius.
        AnchorEnv env(true, false);
        OwnShip* ownShip = env.ownShip();
        ownShip->initialize();
        if (c.heading)
            ownShip->setHdg(90, 0);
        if (c.position)
            ownShip->SetPosition(kLat, kLon, 0, 0, 0, 0);
        else
            ownShip->setNoPosition();
        QSignalSpy enabled(ownShip, &OwnShip::anchorWatchEnabledChanged);
        QSignalSpy changed(env.vessel(), &VesselSettings::settingChanged);

        EXPECT_FALSE(ownShip->activateAnchorWatch(c.radius));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_TRUE(env.circleWrites().empty());
        EXPECT_EQ(enabled.count(), 0);
        EXPECT_FALSE(env.stored(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());
    }
}

TEST(AnchorWatchTest, WithoutTheMainSceneTheWatchStaysOff)
{
    // Two ways to have no scene: false builds no scene item at all, true builds one and then takes
    // away the engine scene behind it. Own ship must treat both alike.
    for (bool engineScene : {false, true}) {
        SCOPED_TRACE(engineScene ? "item without engine scene" : "no scene item");
        AnchorEnv env(engineScene);
        if (engineScene)
            env.main->setSdkSceneAbsent(true);
        QSignalSpy enabled(env.ownShip(), &OwnShip::anchorWatchEnabledChanged);
        EXPECT_FALSE(env.ownShip()->activateAnchorWatch(300));
        EXPECT_TRUE(env.logged("main scene is nullptr"));
        // The anchor is stored for a later start; the watch is not on.
        EXPECT_EQ(env.stored(VesselSettings::ANCHOR_WATCH_RADIUS).toDouble(), 300.0);
        EXPECT_FALSE(env.stored(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());
        EXPECT_EQ(enabled.count(), 0);
        // Switching off writes to the scene as well, so it too reports failure without one.
        EXPECT_FALSE(env.ownShip()->deactivateAnchorWatch());
    }
}

TEST(AnchorWatchTest, DrawingNeedsTheGuiRoot)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    EXPECT_FALSE(ownShip.startAnchorWatch(kLat, kLon, 100));
    EXPECT_TRUE(env.logged("gui is nullptr"));
    // Without settings the switch-off stops at them; without the engine it says nothing.
    env.logger->clear();
    EXPECT_FALSE(ownShip.deactivateAnchorWatch());
    EXPECT_TRUE(env.logged("settings is nullptr"));
    env.logger->clear();
    env.app->setSdkManager({});
    // Settings are still missing at this point, yet nothing is logged, so the engine is looked up
    // before the settings.
    EXPECT_FALSE(ownShip.deactivateAnchorWatch());
    EXPECT_TRUE(env.logger->lines().empty());
}

// A stop does the same work whether or not a watch was running: it switches the stored flag and
// the circle off, ends both alerts and signals once.
TEST(AnchorWatchTest, StoppingEndsBothAlertsAndKeepsTheAnchor)
{
    for (bool started : {true, false}) {
        SCOPED_TRACE(started ? "after a start" : "never started");
        AnchorEnv env;
        if (started) {
            ASSERT_TRUE(env.ownShip()->activateAnchorWatch(150));
        }
        const QVariant lat = env.stored(VesselSettings::ANCHOR_WATCH_LAT);
        env.alerts->clearJournal();
        QSignalSpy enabled(env.ownShip(), &OwnShip::anchorWatchEnabledChanged);
        const int refreshes = env.main->fakeScene()->refreshCount();

        EXPECT_TRUE(env.ownShip()->deactivateAnchorWatch());

        EXPECT_FALSE(env.stored(VesselSettings::ANCHOR_WATCH_ENABLED).toBool());
        EXPECT_EQ(env.stored(VesselSettings::ANCHOR_WATCH_LAT), lat);
        EXPECT_EQ(env.main->fakeScene()->portrayalParameter(1041), QVariant(false));
        EXPECT_EQ(env.main->fakeScene()->refreshCount(), refreshes + 1);
        std::vector<unsigned> terminated;
        for (const auto& call : env.alerts->journal())
            if (call.op == "terminate")
                terminated.push_back(call.alertId);
        // Order counts: 3032 is ended before 3031, the alert that 3032 names as its follow-up when
        // it is raised.
        EXPECT_EQ(terminated, (std::vector<unsigned>{3032, 3031}));
        ASSERT_EQ(enabled.count(), 1);
        EXPECT_EQ(enabled.at(0), (QList<QVariant>{false, false}));
    }
}

// Leaving the circle raises the alert once; coming back rectifies it; leaving again raises it
// again. The engine judges the alarm from the circle it was given.
TEST(AnchorWatchTest, LeavingTheCircleRaisesTheAlertOnce)
{
    AnchorEnv env;
    OwnShip* ownShip = env.ownShip();
    ASSERT_TRUE(ownShip->activateAnchorWatch(100));
    // Another active alert does not stand for the anchor alert.
    env.alerts->preload("HDOP", 3056, 1);
    env.alerts->clearJournal();

    // The radius is 100 m, so 50 lies inside and 150, 160 and 170 outside: three alarm positions
    // in a row must give one raise, because the alert is already active for the second and third.
    for (double metres : {50.0, 150.0, 160.0, 170.0})
        positionAt(ownShip, metres);
    EXPECT_EQ(env.alerts->count("raiseWithEscalation", 3032), 1u);
    // One copy is kept, since the iterators below must all belong to the same container.
    const auto journal = env.alerts->journal();
    const auto raised =
        std::find_if(journal.begin(), journal.end(), [](const auto& call) { return call.op == "raiseWithEscalation"; });
    ASSERT_NE(raised, journal.end());
    ASSERT_NE(raised, journal.begin());
    EXPECT_EQ(std::prev(raised)->op, "terminate");
    EXPECT_EQ(std::prev(raised)->alertId, 3031u);
    EXPECT_EQ(raised->title, "Anchor watch");
    EXPECT_EQ(raised->priority, 1);
    EXPECT_EQ(raised->category, 0);
    EXPECT_EQ(raised->shortText, L"Anchor watch");
    EXPECT_EQ(raised->description, L"Anchor watch");
    EXPECT_EQ(raised->escalationMs, 120000);
    EXPECT_EQ(raised->followUpId, 3031u);
    EXPECT_TRUE(env.alerts->alert("Anchor watch", 3032)->isActive());
    EXPECT_TRUE(env.logged("anchor watch: own ship is outside the circle", 2));

    positionAt(ownShip, 20);
    EXPECT_FALSE(env.alerts->alert("Anchor watch", 3032)->isActive());
    // Rectifying at 20 m made the alert inactive, so this second crossing counts as a new one and
    // brings the raises to two.
    positionAt(ownShip, 200);
    EXPECT_EQ(env.alerts->count("raiseWithEscalation", 3032), 2u);
    EXPECT_EQ(env.alerts->count("createKey", 3032), 0u);  // made once, before the journal was cleared
}

TEST(AnchorWatchTest, WithoutTheAlarmBothAlertsAreRectifiedOnEveryPosition)
{
    AnchorEnv env;
    env.engineShip()->setAnchorWatchAlarm(false);
    // 0, 1 and 2 m east: three positions give three rectify calls for each alert, although this
    // test raised neither.
    for (int i = 0; i < 3; ++i)
        positionAt(env.ownShip(), i);
    EXPECT_EQ(env.alerts->count("rectify", 3032), 3u);
    EXPECT_EQ(env.alerts->count("rectify", 3031), 3u);

    // Without the alert manager a position does nothing more.
    env.app->setAlertManager({});
    // The alarm is switched on, so the missing manager is the only thing that keeps an alert from
    // being raised.
    env.engineShip()->setAnchorWatchAlarm(true);
    QSignalSpy position(env.ownShip(), &OwnShip::positionChanged);
    positionAt(env.ownShip(), 10);
    EXPECT_EQ(position.count(), 1);
    EXPECT_EQ(env.alerts->count("raiseWithEscalation", 3032), 0u);
}

TEST(AnchorWatchTest, RestoreAfterTheStartRedrawsTheStoredWatch)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool scene;
        double lat;
        double radius;
        bool drawn;
    };
    // Only the first row holds an enabled watch, a ready scene and valid numbers. The latitude of
    // 95 lies outside the range of -90 to 90.
    const Case cases[] = {
        {"stored watch", true, true, kLat, 300, true},
        {"watch off", false, true, kLat, 300, false},
        {"main scene not ready", true, false, kLat, 300, false},
        {"radius 0 in the file", true, true, kLat, 0, false},
        {"radius not a number", true, true, kLat, kNaN, false},
        {"latitude beyond the pole", true, true, 95, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Own ship stays unbound while the settings are written, because initialize() is what
        // schedules the restore from them. No heading or position is given either: the restore
        // draws from the stored anchor, not from own ship.
        AnchorEnv env(c.scene, false);
        env.vessel()->setSetting(VesselSettings::ANCHOR_WATCH_ENABLED, c.enabled, false);
        env.vessel()->setSetting(VesselSettings::ANCHOR_WATCH_LAT, c.lat, false);
        env.vessel()->setSetting(VesselSettings::ANCHOR_WATCH_LON, kLon, false);
        env.vessel()->setSetting(VesselSettings::ANCHOR_WATCH_RADIUS, c.radius, false);
        OwnShip* ownShip = env.ownShip();
        ownShip->setAnchorRestoreDelay(std::chrono::milliseconds(20));
        QSignalSpy enabled(ownShip, &OwnShip::anchorWatchEnabledChanged);
        ownShip->initialize();
        // The restore runs later, after the 20 ms delay set above, so nothing may be signalled
        // yet.
        EXPECT_EQ(enabled.count(), 0);

        if (!c.enabled) {
            QTest::qWait(100);
            EXPECT_EQ(enabled.count(), 0);
            EXPECT_TRUE(env.circleWrites().empty());
            continue;
        }
        ASSERT_TRUE(enabled.wait(testsupport::scaled(2000)));
        // A failed restore still signals once, with false as the first argument, so that listeners
        // learn the watch is off.
        EXPECT_EQ(enabled.at(0), (QList<QVariant>{c.drawn, true}));
        // A failure clears the stored flag as well; otherwise the next start would try the same
        // stored watch again.
        EXPECT_EQ(env.stored(VesselSettings::ANCHOR_WATCH_ENABLED).toBool(), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(env.main->fakeScene()->portrayalParameter(1041), QVariant(true));
            EXPECT_EQ(env.main->fakeScene()->portrayalParameter(1042), QVariant(300.0));
            EXPECT_EQ(env.complaints(), std::vector<std::string>());
            continue;
        }
        if (env.main) {
            EXPECT_TRUE(env.circleWrites().empty());
        } else {
            EXPECT_TRUE(env.logged("main scene is nullptr"));
        }
        EXPECT_TRUE(env.logged("failed to restore anchor watch"));
        EXPECT_TRUE(env.hasMessage("The anchor watch could not be restored and is off"));
        // Once only.
        QTest::qWait(100);
        EXPECT_EQ(enabled.count(), 1);
    }
}
