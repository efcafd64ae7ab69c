/*
 * Checks how own ship passes sensor values and vessel settings to the chart engine's object, and
 * what it keeps itself. Values such as heading and speed are written under numeric attribute codes
 * and signalled only once the engine accepts them, while RMS, HDOP, mode indicators and the datum
 * record need no engine. initialize binds the object, replays the settings and restores a valid
 * last position, so it has to run before writes can arrive. Later setting changes go on to the
 * outline and the safety depth and height. RoadEnv supplies the engine, settings, alerts and log,
 * and the tests take away one part at a time.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <GeographicLib/Geodesic.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "SensorRoadFixture.h"
#include "common/ModuleIntake.h"
#include "nmea/NmeaFeeder.h"
#include "sensors/Odometer.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::vessel::OwnShip;
using korvel::sensors::GnssModeIndicator;
using road_test::RoadEnv;

namespace {

using testsupport::kNaN;

// Binds own ship at once, which also replays the vessel settings and restores a stored position.
// Settings meant to be found at the start have to be made before this call, and a spy attached
// after it misses those first signals. A null result is passed on for the caller to assert.
OwnShip* boundOwnShip(RoadEnv& env)
{
    OwnShip* ownShip = env.ownShip();
    if (ownShip)
        ownShip->initialize();
    return ownShip;
}

// NaN means "no value" for everything read from the engine; a position without one is an invalid
// coordinate.
void expectNoEngineValues(const OwnShip& ownShip)
{
    for (double value :
         {ownShip.cog(), ownShip.ctw(), ownShip.hdg(), ownShip.sog(), ownShip.stw(), ownShip.rot(), ownShip.ccrpA(),
          ownShip.ccrpB(), ownShip.ccrpC(), ownShip.ccrpD(), ownShip.safetyHeight(), ownShip.safetyDepth()})
        EXPECT_TRUE(std::isnan(value));
    EXPECT_FALSE(ownShip.position().isValid());
}

// Every writer once; returns how many signals came out.
int writeEverything(OwnShip& ownShip)
{
    // With the engine object present the sum would be 5, since setting and clearing the position
    // both signal. A result of 0 therefore covers all the writers called here.
    QSignalSpy position(&ownShip, &OwnShip::positionChanged);
    QSignalSpy cog(&ownShip, &OwnShip::cogChanged);
    QSignalSpy hdg(&ownShip, &OwnShip::hdgChanged);
    QSignalSpy stw(&ownShip, &OwnShip::stwChanged);
    ownShip.SetPosition(54.0, 10.0, 0, 0, 0.1, 0.2);
    ownShip.setNoPosition();
    ownShip.setCog(10);
    ownShip.setHdg(20, 1.5);
    ownShip.setStw(5, 0.5);
    return position.count() + cog.count() + hdg.count() + stw.count();
}

}  // namespace

// Before initialize, and after the engine object went away mid-run.
TEST(OwnShipTest, WithoutTheEngineObjectReadersGiveNoValueAndWritersDoNothing)
{
    for (bool vanished : {false, true}) {
        SCOPED_TRACE(vanished ? "object vanished" : "not initialised");
        RoadEnv env;
        OwnShip* ownShip = env.ownShip();
        ASSERT_TRUE(ownShip);
        if (vanished) {
            ownShip->initialize();
            ownShip->setHdg(90, 0);
            // Proves that the binding worked, so that the missing values further down come from
            // the loss of the object.
            ASSERT_EQ(ownShip->hdg(), 90);
            env.sdk->fakeOwnShipManager().destroyOwnShip(0);
        }
        expectNoEngineValues(*ownShip);
        EXPECT_EQ(writeEverything(*ownShip), 0);
        // HDOP and the antenna offsets use 99999 as their mark for "no value", where values read
        // from the engine use NaN.
        EXPECT_EQ(ownShip->hdop(), 99999.0);
        EXPECT_EQ(ownShip->offsetX(), 99999.0f);
        EXPECT_EQ(ownShip->offsetY(), 99999.0f);
        EXPECT_EQ(ownShip->rms(), 0.0);
        // The writers were given deltas of 0.1, 0.2, 1.5 and 0.5. Zeros here show that a dropped
        // write does not leave its delta behind.
        for (double delta : {ownShip->deltaLat(), ownShip->deltaLon(), ownShip->deltaHeading(), ownShip->deltaStw()})
            EXPECT_EQ(delta, 0.0);
    }
}

TEST(OwnShipTest, WritersSignalOnlyWhatTheEngineAccepted)
{
    // One row for each value: the engine's attribute code, a writer, a reader and the signal. The
    // signals share one signature, so a member pointer can stand for each of them.
    struct Case
    {
        const char* name;
        int code;
        std::function<void(OwnShip&, double)> write;
        std::function<double(const OwnShip&)> read;
        void (OwnShip::*signal)(double);
        std::function<double(const OwnShip&)> delta;  // kept with the value, when any
    };
    const Case cases[] = {
        {"cog", 52002, [](OwnShip& o, double v) { o.setCog(v); }, [](const OwnShip& o) { return o.cog(); },
         &OwnShip::cogChanged, nullptr},
        {"ctw", 52003, [](OwnShip& o, double v) { o.setCtw(v); }, [](const OwnShip& o) { return o.ctw(); },
         &OwnShip::ctwChanged, nullptr},
        {"hdg", 52004, [](OwnShip& o, double v) { o.setHdg(v, 1.25); }, [](const OwnShip& o) { return o.hdg(); },
         &OwnShip::hdgChanged, [](const OwnShip& o) { return o.deltaHeading(); }},
        {"sog", 52006, [](OwnShip& o, double v) { o.setSog(v); }, [](const OwnShip& o) { return o.sog(); },
         &OwnShip::sogChanged, nullptr},
        {"stw", 52007, [](OwnShip& o, double v) { o.setStw(v, 1.25); }, [](const OwnShip& o) { return o.stw(); },
         &OwnShip::stwChanged, [](const OwnShip& o) { return o.deltaStw(); }},
        {"rot", 52010, [](OwnShip& o, double v) { o.setRot(v); }, [](const OwnShip& o) { return o.rot(); },
         &OwnShip::rotChanged, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        QSignalSpy spy(ownShip, c.signal);

        // The refusal comes first, on a fresh engine. NaN afterwards then means that nothing was
        // stored, neither in the engine nor as a copy in own ship.
        env.engineShip()->refuseAttribute(c.code, true);
        c.write(*ownShip, 12.5);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(std::isnan(c.read(*ownShip)));
        if (c.delta) {
            // The delta is kept only together with an accepted value, so the two cannot come from
            // different messages.
            EXPECT_EQ(c.delta(*ownShip), 0.0);
        }

        env.engineShip()->refuseAttribute(c.code, false);
        // The same value as before. The refused write must not have been remembered as current, or
        // this one would pass without a signal.
        c.write(*ownShip, 12.5);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toDouble(), 12.5);
        EXPECT_EQ(env.engineShip()->attribute(c.code)->toDouble(), 12.5);
        EXPECT_EQ(c.read(*ownShip), 12.5);
        if (c.delta) {
            EXPECT_EQ(c.delta(*ownShip), 1.25);
        }
    }
}

TEST(OwnShipTest, ReadersConvertWhatTheEngineHolds)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    auto engine = env.engineShip();
    // The attributes are set on the engine directly, past own ship's writers, to reach types those
    // would not send. Text that holds no number converts to 0, whereas a type with no conversion
    // to a number gives NaN.
    engine->setAttribute(52030, QVariant(QStringLiteral("12.5")));  // convertible text
    engine->setAttribute(52031, QVariant(QStringLiteral("aft")));  // convertible type, bad text
    engine->setAttribute(52034, QVariant::fromValue(QPointF(1, 2)));  // not convertible
    engine->setAttribute(52035, QVariant(7));
    EXPECT_EQ(ownShip->ccrpA(), 12.5);
    EXPECT_EQ(ownShip->ccrpB(), 0.0);
    EXPECT_TRUE(std::isnan(ownShip->safetyHeight()));
    EXPECT_EQ(ownShip->safetyDepth(), 7.0);
    EXPECT_TRUE(std::isnan(ownShip->ctw()));  // never written
}

// The position moves from the antenna to the ship's reference point.
TEST(OwnShipTest, PositionIsCorrectedForTheAntennaOffset)
{
    struct Case
    {
        const char* name;
        double heading;  // NaN: no heading in the engine
        double lat;
        float offsetX;
        float offsetY;
        double metres;  // expected move
        double azimuth;  // of the move, degrees
    };
    const float nanOffset = std::numeric_limits<float>::quiet_NaN();
    // At heading 90 an antenna 10 m ahead sits east of the reference point, so the position moves
    // 10 m west, azimuth 270. Offsets lose their fraction towards zero: 10.9 becomes 10 and -10.9
    // becomes -10. A missing heading, one above 360, or an offset that is NaN or as large as 99999
    // in either direction leaves the position as received.
    const Case cases[] = {
        {"no offset", 90, 54.3, 0, 0, 0, 0},
        {"ahead at heading 90 goes west", 90, 54.3, 10, 0, 10, 270},
        {"fraction truncated", 90, 54.3, 10.9f, 0, 10, 270},
        {"astern at heading 0 goes north", 0, 54.3, -10.9f, 0, 10, 0},
        {"starboard at heading 0 goes west", 0, 54.3, 0, 5, 5, 270},
        {"no heading", kNaN, 54.3, 10, 0, 0, 0},
        {"heading above 360", 361, 54.3, 10, 0, 0, 0},
        {"offset not a number", 90, 54.3, nanOffset, 0, 0, 0},
        {"offset is the no-value marker", 90, 54.3, 99999.0f, 99999.0f, 0, 0},
        {"offset beyond the marker", 90, 54.3, -150000.0f, 0, 0, 0},
    };
    const auto& geod = GeographicLib::Geodesic::WGS84();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        // For a NaN heading nothing is written, so the engine holds no heading at all.
        if (!std::isnan(c.heading))
            ownShip->setHdg(c.heading, 0);
        QSignalSpy position(ownShip, &OwnShip::positionChanged);

        ownShip->SetPosition(c.lat, 10.0, c.offsetX, c.offsetY, 0.001, -0.002);

        ASSERT_EQ(position.count(), 1);
        const double lat = position.at(0).at(0).toDouble();
        const double lon = position.at(0).at(1).toDouble();
        const QGeoCoordinate written = ownShip->position();
        // The signal and the engine have to carry the same corrected position, hence the exact
        // comparison.
        EXPECT_EQ(written.latitude(), lat);
        EXPECT_EQ(written.longitude(), lon);
        double metres = 0, azi1 = 0, azi2 = 0;
        // Measures the move from the raw position with an independent geodesic. The 5 cm tolerance
        // leaves room for a simpler formula, yet is far below the 0.9 m that an untruncated 10.9
        // would add.
        geod.Inverse(c.lat, 10.0, lat, lon, metres, azi1, azi2);
        EXPECT_NEAR(metres, c.metres, 0.05);
        if (c.metres > 0) {
            // Inverse gives azimuths from -180 to 180, so west arrives as -90 and is turned into
            // 270. A move of zero has no direction and is left out.
            EXPECT_NEAR(std::fmod(azi1 + 360.0, 360.0), c.azimuth, 0.5);
        }
        // The offsets are kept as received.
        EXPECT_TRUE(ownShip->offsetX() == c.offsetX || (std::isnan(c.offsetX) && std::isnan(ownShip->offsetX())));
        EXPECT_EQ(ownShip->offsetY(), c.offsetY);
        EXPECT_EQ(ownShip->deltaLat(), 0.001);
        EXPECT_EQ(ownShip->deltaLon(), -0.002);
    }
}

TEST(OwnShipTest, AtThePoleThereIsNoLongitudeStep)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    ownShip->setHdg(0, 0);
    QSignalSpy position(ownShip, &OwnShip::positionChanged);
    // Heading 0 with an offset to starboard makes the correction purely east-west. At the pole a
    // degree of longitude has no length, so metres cannot be turned into degrees there.
    ownShip->SetPosition(90.0, 10.0, 0, 10, 0, 0);
    ASSERT_EQ(position.count(), 1);
    EXPECT_EQ(position.at(0).at(1).toDouble(), 10.0);
    EXPECT_TRUE(std::isfinite(position.at(0).at(0).toDouble()));
}

TEST(OwnShipTest, NoPositionClearsTheEngineAndSignalsNaN)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    ownShip->SetPosition(54.0, 10.0, 3, 4, 0.5, 0.25);
    QSignalSpy position(ownShip, &OwnShip::positionChanged);
    ownShip->setNoPosition();
    ASSERT_EQ(position.count(), 1);
    // Losing the position is announced like any other change, with NaN for both coordinates.
    // Listeners have to expect that.
    EXPECT_TRUE(std::isnan(position.at(0).at(0).toDouble()));
    EXPECT_TRUE(std::isnan(position.at(0).at(1).toDouble()));
    EXPECT_FALSE(ownShip->position().isValid());
    // The offsets belonged to the lost position and return to their mark, 3 and 4 becoming 99999.
    EXPECT_EQ(ownShip->offsetX(), 99999.0f);
    EXPECT_EQ(ownShip->offsetY(), 99999.0f);
    EXPECT_EQ(ownShip->deltaLat(), 0.5);  // the deltas stay
}

TEST(OwnShipTest, KeptValuesSignalOnlyWhenTheyChange)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;  // no engine needed

    QSignalSpy rms(&ownShip, &OwnShip::rmsChanged);
    ownShip.setRMS(0.0);  // equals the initial value
    ownShip.setRMS(2.5);
    ownShip.setRMS(2.5 * (1 + 1e-14));  // within the fuzzy tolerance
    ownShip.setRMS(2.6);
    // Of the four calls only 2.5 and 2.6 signal: the first repeats the initial 0, and the third
    // differs from 2.5 by far less than the comparison can tell.
    EXPECT_EQ(rms.count(), 2);
    EXPECT_EQ(ownShip.rms(), 2.6);

    ownShip.setHdop(1.2);
    // NaN replaces the 1.2 and is not ignored, so a lost HDOP cannot leave an old one standing.
    ownShip.setHdop(kNaN);
    EXPECT_TRUE(std::isnan(ownShip.hdop()));

    QSignalSpy gnss(&ownShip, &OwnShip::gnssModeIndicatorChanged);
    QSignalSpy compass(&ownShip, &OwnShip::compassModeIndicatorChanged);
    QSignalSpy magnetic(&ownShip, &OwnShip::isHdgMagneticChanged);
    QSignalSpy talker(&ownShip, &OwnShip::talkerChanged);
    // The second round repeats every value and has to stay silent. The magnetic flag reaches two
    // signals only through the change back to false below.
    for (int i = 0; i < 2; ++i) {
        ownShip.setGnssModeIndicator(GnssModeIndicator::Differential);
        ownShip.setCompassModeIndicator(GnssModeIndicator::Autonomous);
        ownShip.setIsHdgMagnetic(true);
        ownShip.setTalker("GP");
    }
    ownShip.setIsHdgMagnetic(false);
    EXPECT_EQ(gnss.count(), 1);
    EXPECT_EQ(compass.count(), 1);
    EXPECT_EQ(magnetic.count(), 2);
    EXPECT_EQ(talker.count(), 1);
    EXPECT_EQ(ownShip.gnssModeIndicator(), GnssModeIndicator::Differential);
    EXPECT_EQ(ownShip.getCompassModeIndicator(), GnssModeIndicator::Autonomous);
    EXPECT_EQ(ownShip.talker(), "GP");
}

TEST(OwnShipTest, DatumRecordIsKeptOncePerRecordObject)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    QSignalSpy changed(&ownShip, &OwnShip::gnssDataChanged);
    auto record = std::make_shared<korvel::sensors::GnssDatumData>();
    // Records are compared by object and not by content. The same pointer passes unnoticed even if
    // its fields have changed, so a new reading needs a new record. Null after a record is a
    // change; null after null is not.
    ownShip.setDatumData(record, "GPS 1");
    ownShip.setDatumData(record, "GPS 1");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ownShip.getDatumData(), record);
    ownShip.setDatumData(nullptr, "");
    EXPECT_EQ(changed.count(), 2);
    ownShip.setDatumData(nullptr, "");
    EXPECT_EQ(changed.count(), 2);
}

TEST(OwnShipTest, PastTrackResetReachesBothEngineObjects)
{
    struct Case
    {
        const char* name;
        bool secondObject;
        bool manager;
        std::vector<int> reset;  // indices of the objects reset
        const char* log;
    };
    const Case cases[] = {
        {"both objects", true, true, {0, 1}, nullptr},
        {"only object 0", false, true, {0}, "sdk second ownship is nullptr"},
        {"own-ship manager gone", true, false, {0}, "ownShipManager is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        if (!c.secondObject)
            env.sdk->fakeOwnShipManager().destroyOwnShip(1);
        // Object 0 was bound by initialize and is still reached without the manager. Object 1 is
        // looked up through the manager at the reset, so it is skipped with a log line.
        env.sdk->setOwnShipManagerPresent(c.manager);
        // Drops the calls journalled while binding, so that only this reset is counted.
        env.sdk->journal().clear();
        ownShip->resetPastTrack();
        std::vector<int> reset;
        // The first argument of each journal entry is the index of the object, which gives both
        // the set of objects and their order.
        for (const auto& entry : env.sdk->journal().entries("ISdkOwnShip::resetTrack"))
            reset.push_back(entry.args.at(0).toInt());
        EXPECT_EQ(reset, c.reset);
        if (c.log) {
            EXPECT_TRUE(env.logged(c.log));
        } else {
            EXPECT_TRUE(env.logger->lines().empty());
        }
    }
}

TEST(OwnShipTest, DistanceResetsBeforeTheOdometerRunsAreRefused)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    ASSERT_NE(ownShip.odometer(), nullptr);
    // The odometer exists from construction on, as a child of own ship, and is deleted with it. It
    // just refuses to work before initialize.
    EXPECT_EQ(ownShip.odometer()->parent(), &ownShip);
    EXPECT_FALSE(ownShip.resetTripDistance());
    EXPECT_FALSE(ownShip.resetTotalDistance());
    EXPECT_EQ(env.logger->lines().size(), 2u);
    EXPECT_TRUE(env.logged("odometer is uninitialized"));
}

TEST(OwnShipTest, InitializeStopsAtAMissingEnginePart)
{
    struct Case
    {
        const char* name;
        std::function<void(RoadEnv&)> breakIt;
        const char* log;  // nullptr: silent
    };
    const Case cases[] = {
        {"no chart engine", [](RoadEnv& env) { env.app->setSdkManager({}); }, nullptr},
        {"no own-ship manager", [](RoadEnv& env) { env.sdk->setOwnShipManagerPresent(false); },
         "ownShipManager is nullptr"},
        {"no own-ship object", [](RoadEnv& env) { env.sdk->fakeOwnShipManager().destroyOwnShip(0); },
         "sdk ownship is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        auto* common = env.app->GetSettings()->commonData();
        // A valid position is stored on purpose. Without it, no signal below could also mean that
        // there was nothing to restore.
        common->setCommonData(korvel::ecs::settings::CommonData::VESSEL_LAST_LAT, 54.5);
        common->setCommonData(korvel::ecs::settings::CommonData::VESSEL_LAST_LON, 10.25);
        // Runs after the environment is complete but before initialize, so that initialize itself
        // meets the missing part.
        c.breakIt(env);
        OwnShip* ownShip = env.ownShip();
        QSignalSpy position(ownShip, &OwnShip::positionChanged);
        ownShip->initialize();
        EXPECT_EQ(position.count(), 0);
        if (c.log) {
            EXPECT_TRUE(env.logged(c.log));
        } else {
            EXPECT_TRUE(env.logger->lines().empty());
        }
        // Unbound: writes go nowhere.
        ownShip->setHdg(10, 0);
        EXPECT_TRUE(std::isnan(ownShip->hdg()));
    }
}

TEST(OwnShipTest, InitializeRestoresOnlyAValidLastPosition)
{
    using korvel::ecs::settings::CommonData;
    struct Case
    {
        const char* name;
        QVariant lat;
        QVariant lon;
        bool restored;
    };
    const Case cases[] = {
        {"stored position", 54.5, 10.25, true},
        {"stored as text", QStringLiteral("54.5"), QStringLiteral("10.25"), true},
        {"latitude missing", QVariant(), 10.25, false},
        {"longitude missing", 54.5, QVariant(), false},
        {"not a number", QStringLiteral("north"), 10.25, false},
        {"latitude out of range", 95.0, 10.25, false},
        {"longitude out of range", 54.5, 181.0, false},
        {"no-value marker", 99999.0, 99999.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        auto* common = env.app->GetSettings()->commonData();
        // An empty QVariant stands for a value that was never stored. The values have to be in
        // place before initialize, which looks at them once.
        common->setCommonData(CommonData::VESSEL_LAST_LAT, c.lat);
        common->setCommonData(CommonData::VESSEL_LAST_LON, c.lon);
        OwnShip* ownShip = env.ownShip();
        QSignalSpy position(ownShip, &OwnShip::positionChanged);
        ownShip->initialize();
        // A position that cannot be used is skipped without a log line. Both halves have to be
        // valid: a good latitude does not get through with a longitude of 181.
        EXPECT_TRUE(env.logger->lines().empty());
        if (!c.restored) {
            EXPECT_EQ(position.count(), 0);
            EXPECT_FALSE(ownShip->position().isValid());
            continue;
        }
        ASSERT_EQ(position.count(), 1);
        EXPECT_EQ(position.at(0).at(0).toDouble(), 54.5);
        EXPECT_EQ(position.at(0).at(1).toDouble(), 10.25);
        // Numbers and convertible text lead to the same position, so the way the values were
        // stored makes no difference.
        EXPECT_EQ(ownShip->position(), QGeoCoordinate(54.5, 10.25));
    }
}

// The console went off far from where the demo voyage starts (the stored position is the
// default one, some 1 000 NM east). Played as the host plays it, the voyage's first fix ends
// the stored position's standing: the wake holds fixes only, so no line runs from the ship to
// where it once was, and the position counts as a fix from then on.
TEST(OwnShipTest, TheWakeBeginsAtTheFirstFixNotAtTheStoredPosition)
{
    using korvel::ecs::settings::CommonData;
    const QString voyage = testsupport::sourceDir() + "/data/nmea/default.nmea";
    if (!QFileInfo::exists(voyage))
        GTEST_SKIP() << "no demo voyage in " << voyage.toStdString();
    RoadEnv env;
    auto* common = env.app->GetSettings()->commonData();
    const QGeoCoordinate stored(56.2667, 37.5167);
    common->setCommonData(CommonData::VESSEL_LAST_LAT, stored.latitude());
    common->setCommonData(CommonData::VESSEL_LAST_LON, stored.longitude());
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    // The stored position is shown at once, but hasFix stays false until a position arrives from
    // the sensors. Code that needs a real fix has to ask hasFix, since position() is valid in both
    // cases.
    EXPECT_EQ(ownShip->position(), stored) << "shown where it was";
    EXPECT_FALSE(ownShip->hasFix()) << "but not as a fix";
    QSignalSpy fix(ownShip, &OwnShip::hasFixChanged);

    testsupport::ModuleIntake intake;
    // The feeder hands over id, payload and identity, while the intake takes the identity second.
    // The lambda only swaps them, and the sentences then take the intake's path to own ship.
    sim::NmeaFeeder feeder(
        [&intake](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity) {
            intake.onEvent(id, identity, payload);
        });
    ASSERT_TRUE(feeder.start(voyage, 20.0));
    const auto ship = env.engineShip(0);
    // Waits for five points in the wake, not for the first fix, so that a line drawn back to the
    // stored position would have shown up.
    const bool played = testsupport::waitFor([&] { return ship->track().size() >= 5; }, 60000);
    // Stopped before the assertion, which could otherwise leave the test with the feeder still
    // playing.
    feeder.stop();
    testsupport::takeQtWarnings();  // the voyage's one corrupt sentence, on purpose
    ASSERT_TRUE(played) << feeder.played() << " sentences played";

    EXPECT_TRUE(ownShip->hasFix());
    // Only the change from no fix to fix is signalled; the fixes that follow bring no further
    // signal.
    ASSERT_EQ(fix.count(), 1);
    EXPECT_TRUE(fix.at(0).at(0).toBool());
    const QGeoCoordinate start(54.489, 2.939);  // the voyage's first fix
    // The stored position is hundreds of miles away, so a single point taken from it would break
    // the 5 km limit.
    for (const auto& [time, position] : ship->track())
        EXPECT_LT(position.distanceTo(start), 5000.0) << position.toString().toStdString();
    EXPECT_EQ(ship->pastTrack(3 * 3600, 0).size(), 1u);

    // A lost position is no fix either; the next fix is.
    ownShip->setNoPosition();
    // Losing the position takes the fix away and signals once more, now with false. This makes the
    // second signal of the run.
    EXPECT_FALSE(ownShip->hasFix());
    ASSERT_EQ(fix.count(), 2);
    EXPECT_FALSE(fix.at(1).at(0).toBool());
}

TEST(OwnShipTest, InitializeWithoutSettingsBindsButRestoresNothing)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    QSignalSpy position(&ownShip, &OwnShip::positionChanged);
    ownShip.initialize();
    EXPECT_TRUE(env.logged("settings are nullptr"));
    EXPECT_EQ(position.count(), 0);
    // The missing settings stop only the restoring. The binding itself has worked, as the course
    // reaches the engine and can be read back.
    ownShip.setCog(33);
    EXPECT_EQ(ownShip.cog(), 33);
}

// Worker threads read while the intake writes on the main thread (meant for the race checker).
TEST(OwnShipTest, ReadersOnAWorkerThreadSeeWholeValues)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    // Atomic because both threads use them. The assertion above has to come before the thread
    // starts, as leaving the test with a joinable thread would end the program.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const float x = ownShip->offsetX();
            // The values the writer can leave: the 99999 mark before the first write, then 1 or 2.
            // For the heading these are NaN, 10 and 20. Anything else would be a value read
            // halfway through a write.
            if (x != 99999.0f && x != 1.0f && x != 2.0f)
                ++torn;
            const double h = ownShip->hdg();
            if (!std::isnan(h) && h != 10.0 && h != 20.0)
                ++torn;
            (void)ownShip->position();
            (void)ownShip->hdop();
            (void)ownShip->deltaHeading();
            (void)ownShip->gnssModeIndicator();
        }
    });
    // Alternating between two values makes each round a real change, so the reader keeps meeting
    // writes in progress.
    for (int i = 0; i < 2000; ++i) {
        const bool odd = i % 2;
        ownShip->setHdg(odd ? 10.0 : 20.0, i);
        ownShip->SetPosition(54.0, 10.0, odd ? 1.0f : 2.0f, 0, 0, 0);
        ownShip->setHdop(i);
        ownShip->setGnssModeIndicator(odd ? GnssModeIndicator::Autonomous : GnssModeIndicator::Differential);
    }
    stop = true;
    // The thread has to end before own ship and the environment are destroyed, and before torn is
    // read for the verdict.
    reader.join();
    EXPECT_EQ(torn, 0);
}

namespace {

using korvel::ecs::settings::VesselSettings;

VesselSettings* vesselOf(RoadEnv& env)
{
    return env.app->GetSettings()->vesselSettings();
}

// A missing attribute gives NaN, which equals nothing. EXPECT_EQ on the result then fails, where a
// default of 0 might pass.
double engineValue(RoadEnv& env, int code)
{
    const auto value = env.engineShip()->attribute(code);
    return value ? value->toDouble() : kNaN;
}

}  // namespace

TEST(OwnShipTest, ManoeuvringSettingsReachTheEngineAsStored)
{
    RoadEnv env;
    VesselSettings* vessel = vesselOf(env);
    // Stored before the binding, so these two reach the engine through the replay in initialize.
    // The port deviation further down is changed afterwards and has to arrive at once.
    vessel->setSetting(VesselSettings::TURN_RADIUS, 0.35, false);
    vessel->setSetting(VesselSettings::MAX_DRIFT_ANGLE, 12, false);
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    // The replay at the start writes all five.
    for (int code : {52038, 52039, 52051, 52052, 52450})
        EXPECT_TRUE(env.engineShip()->attribute(code)) << code;
    EXPECT_EQ(engineValue(env, 52038), 0.35);
    EXPECT_EQ(engineValue(env, 52450), 12.0);

    vessel->setSetting(VesselSettings::DEVIATION_PORT, 7.5, false);
    EXPECT_EQ(engineValue(env, 52052), 7.5);
    EXPECT_TRUE(env.logger->lines().empty());

    env.engineShip()->refuseAttribute(52038, true);
    vessel->setSetting(VesselSettings::TURN_RADIUS, 0.5, false);
    // The setting now holds 0.5 but the engine refused it and keeps 0.35. The difference is
    // logged, not hidden.
    EXPECT_EQ(engineValue(env, 52038), 0.35);
    EXPECT_TRUE(env.logged("failed to set ownship attribute:0"));
}

TEST(OwnShipTest, BargeWidensOrLengthensTheOutline)
{
    struct Case
    {
        const char* name;
        bool barge;
        int position;  // 0 left, 1 right, 2 ahead, 3 astern
        double length;
        double width;
        double a, b, c, d;  // expected CCRP distances
    };
    // The ship: A 10, B 20, C 3, D 4 (30 m long, 7 m wide).
    const Case cases[] = {
        {"no barge", false, 0, 50, 5, 10, 20, 3, 4},
        {"left, shorter than the ship", true, 0, 20, 5, 10, 20, 8, 4},
        {"left, longer than the ship", true, 0, 50, 5, 20, 30, 8, 4},
        {"right, longer than the ship", true, 1, 50, 5, 20, 30, 3, 9},
        {"ahead, narrower than the ship", true, 2, 40, 5, 50, 20, 3, 4},
        {"ahead, wider than the ship", true, 2, 40, 17, 50, 20, 8, 9},
        {"astern", true, 3, 40, 5, 10, 60, 3, 4},
        {"unknown place", true, 7, 40, 5, 10, 20, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        VesselSettings* vessel = vesselOf(env);
        vessel->setSetting(VesselSettings::VESSEL_CCRP_A, 10, false);
        vessel->setSetting(VesselSettings::VESSEL_CCRP_B, 20, false);
        vessel->setSetting(VesselSettings::VESSEL_CCRP_C, 3, false);
        vessel->setSetting(VesselSettings::VESSEL_CCRP_D, 4, false);
        vessel->setSetting(VesselSettings::BARGE_LENGTH, c.length, false);
        vessel->setSetting(VesselSettings::BARGE_WIDTH, c.width, false);
        vessel->setSetting(VesselSettings::BARGE_POSITION, c.position, false);
        QSignalSpy changed(ownShip, &OwnShip::dimensionsChanged);
        // Written last, after the spy is attached, so that exactly one signal is expected. It
        // comes even when the switch is written as false.
        vessel->setSetting(VesselSettings::BARGE_IS_EXIST, c.barge, false);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(ownShip->ccrpA(), c.a);
        EXPECT_EQ(ownShip->ccrpB(), c.b);
        EXPECT_EQ(ownShip->ccrpC(), c.c);
        EXPECT_EQ(ownShip->ccrpD(), c.d);
    }
}

// Moving the barge to the other side moves the outline with it at once.
TEST(OwnShipTest, BargePositionAloneRecomputesTheOutline)
{
    RoadEnv env;
    VesselSettings* vessel = vesselOf(env);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_C, 3, false);
    vessel->setSetting(VesselSettings::VESSEL_CCRP_D, 4, false);
    vessel->setSetting(VesselSettings::BARGE_WIDTH, 5, false);
    vessel->setSetting(VesselSettings::BARGE_POSITION, 0, false);
    vessel->setSetting(VesselSettings::BARGE_IS_EXIST, true, false);
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    // The barge lies on the left, so its width of 5 is added to the 3 on that side.
    EXPECT_EQ(ownShip->ccrpC(), 8.0);
    QSignalSpy changed(ownShip, &OwnShip::dimensionsChanged);
    QSignalSpy vertical(ownShip, &OwnShip::verticalDimensionsChanged);
    vessel->setSetting(VesselSettings::BARGE_POSITION, 1, false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(vertical.count(), 0);
    // Both sides have to change together: the left falls back to the ship's 3 and the right grows
    // to 4 + 5 = 9. The outline is worked out from the settings again, not from the previous
    // result.
    EXPECT_EQ(ownShip->ccrpC(), 3.0);
    EXPECT_EQ(ownShip->ccrpD(), 9.0);
}

TEST(OwnShipTest, VerticalDimensionsTakeTheDeeperAndTallerOfShipAndBarge)
{
    struct Case
    {
        const char* name;
        bool barge;
        double bargeDraught, bargeClearance, bargeHeight, bargeWaterline;
        double draught, depth, height;  // expected
    };
    // The ship: draught 3, clearance 1, height 20 above a design waterline of 2.
    const Case cases[] = {
        {"no barge", false, 9, 9, 99, 9, 3, 4, 19},
        {"deeper barge", true, 4, 0.5, 10, 1, 4, 4.5, 19},
        {"taller barge", true, 2, 0.5, 30, 1, 3, 4, 29},
        {"barge values not numbers", true, kNaN, 0.5, kNaN, 1, 3, 4, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        VesselSettings* vessel = vesselOf(env);
        vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_CURRENT, 3, false);
        vessel->setSetting(VesselSettings::VESSEL_CLEARENCE, 1, false);
        vessel->setSetting(VesselSettings::VESSEL_HEIGHT_MAX, 20, false);
        vessel->setSetting(VesselSettings::VESSEL_DRAUGHT_DESIGNED_WATERLINE, 2, false);
        vessel->setSetting(VesselSettings::BARGE_DRAUGHT_CURRENT, c.bargeDraught, false);
        vessel->setSetting(VesselSettings::BARGE_CLEARENCE, c.bargeClearance, false);
        vessel->setSetting(VesselSettings::BARGE_HEIGHT_MAX, c.bargeHeight, false);
        vessel->setSetting(VesselSettings::BARGE_DRAUGHT_DESIGNED_WATERLINE, c.bargeWaterline, false);
        QSignalSpy changed(ownShip, &OwnShip::verticalDimensionsChanged);
        QSignalSpy horizontal(ownShip, &OwnShip::dimensionsChanged);
        vessel->setSetting(VesselSettings::BARGE_IS_EXIST, c.barge, false);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(horizontal.count(), 1);  // the barge switch moves both
        // The draught goes to the engine without the clearance; the safety depth below includes
        // it.
        EXPECT_EQ(engineValue(env, 52036), c.draught);
        EXPECT_EQ(ownShip->safetyDepth(), c.depth);
        EXPECT_EQ(ownShip->safetyHeight(), c.height);
    }
}

TEST(OwnShipTest, DimensionsNeedTheEngineObject)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    env.sdk->fakeOwnShipManager().destroyOwnShip(0);
    QSignalSpy horizontal(ownShip, &OwnShip::dimensionsChanged);
    QSignalSpy vertical(ownShip, &OwnShip::verticalDimensionsChanged);
    // Called directly, as there is no setting change here to trigger them. With the object gone
    // both return without a signal or a log line.
    ownShip->updateVesselDimensions();
    ownShip->updateVesselVerticalDimensions();
    EXPECT_EQ(horizontal.count() + vertical.count(), 0);
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST(OwnShipTest, ManoeuvringZoneFromCourseSpeedAndOutline)
{
    struct Case
    {
        const char* name;
        double heading, cog, sog, stw;
        int accuracy;
        bool known;
        double drift;  // degrees, when known
        double speed;  // knots used
    };
    // Drift is the angle between course and heading, taken across north (350 and 10 give 20) and
    // folded at 90, so that 120 counts as 60. If either is missing the drift is 0, but with both
    // missing there is no zone. Speed over ground comes first, and speed through the water steps
    // in for it.
    const Case cases[] = {
        {"heading and course agree", 30, 30, 10, 8, 5, true, 0, 10},
        {"no heading: no drift", kNaN, 30, 10, 8, 5, true, 0, 10},
        {"no course over ground: the heading", 30, kNaN, 10, 8, 5, true, 0, 10},
        {"course 120 off the heading", 0, 120, 10, 8, 5, true, 60, 10},
        {"across north", 350, 10, 10, 8, 5, true, 20, 10},
        {"no speed over ground: through water", 30, 30, kNaN, 8, 5, true, 0, 8},
        {"accuracy beyond a 32-bit square", 30, 30, 10, 8, 50000, true, 0, 10},
        {"no speed", 30, 30, kNaN, kNaN, 5, false, 0, 0},
        {"no course and no heading", kNaN, kNaN, 10, 8, 5, false, 0, 0},
    };
    const double a = 30, b = 10, c = 4, d = 6, rms = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        auto engine = env.engineShip();
        // Set on the engine directly, since the zone is worked out from the outline held there and
        // not from the vessel settings.
        engine->setAttribute(52030, a);
        engine->setAttribute(52031, b);
        engine->setAttribute(52032, c);
        engine->setAttribute(52033, d);
        const std::pair<int, double> values[] = {{52004, k.heading}, {52002, k.cog}, {52006, k.sog}, {52007, k.stw}};
        for (const auto& [code, value] : values) {
            // Unknown values are left out of the engine and not written as NaN, as on a ship whose
            // sensor never reported.
            if (!std::isnan(value))
                engine->setAttribute(code, value);
        }
        ownShip->setRMS(rms);

        // A marker no real zone could produce. It shows that the output is left untouched when the
        // function returns false.
        double width = -1;
        double length = -1;
        EXPECT_EQ(ownShip->getManeurZoneWidth(k.accuracy, width), k.known);
        EXPECT_EQ(ownShip->getManeurZoneLength(k.accuracy, length), k.known);
        if (!k.known) {
            EXPECT_EQ(width, -1);
            EXPECT_EQ(length, -1);
            continue;
        }
        const double drift = k.drift * M_PI / 180;
        // 0.514444 turns knots into metres per second. For 10 knots, accuracy 5 and RMS 3 this is
        // 15.43 + sqrt(25 + 9) = 21.26, so without drift the zone is 31.26 wide and 61.26 long.
        // Accuracy is widened to double before squaring, because 50000 squared does not fit into
        // 32 bits.
        const double extra = k.speed * 3 * 0.514444 + std::sqrt(double(k.accuracy) * k.accuracy + rms * rms);
        EXPECT_NEAR(width, std::abs((c + d) * std::cos(drift) + (a + b) * std::sin(drift)) + extra, 1e-9);
        EXPECT_NEAR(length, (a + b) * std::cos(drift) + (c + d) * std::sin(drift) + extra, 1e-9);
    }
}

TEST(OwnShipTest, DatumOtherThanWgs84RaisesTheDatumAlert)
{
    using korvel::sensors::GnssDatumData;
    // Makes a new object on each call. That matters because own ship ignores a record it already
    // holds.
    const auto record = [](int32_t localDatum) {
        auto r = std::make_shared<GnssDatumData>();
        r->localDatum = localDatum;
        return r;
    };
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    QSignalSpy datum(&ownShip, &OwnShip::datumChanged);
    QSignalSpy gnss(&ownShip, &OwnShip::gnssDataChanged);

    ownShip.setDatumData(record(1), "");
    ASSERT_EQ(env.alerts->count("raise", 3005), 1u);
    auto raised = env.alerts->journal().back();
    EXPECT_EQ(raised.title, "Different geodetic datum");
    EXPECT_EQ(raised.priority, 1);
    EXPECT_EQ(raised.category, 0);
    EXPECT_EQ(raised.shortText, L"Invaild datum");
    EXPECT_EQ(raised.description, L" different geodetic datum");
    EXPECT_EQ(raised.translated, L" Datum deviation");
    ASSERT_EQ(datum.count(), 1);
    // False means that the datum is not WGS-84; the good records below bring true.
    EXPECT_FALSE(datum.at(0).at(0).toBool());

    ownShip.setDatumData(record(3), "GPS 1");
    raised = env.alerts->journal().back();
    // The source name is put in front of the text. With an empty name, as in the first record, the
    // text keeps its leading space.
    EXPECT_EQ(raised.description, L"GPS 1  different geodetic datum");
    EXPECT_EQ(raised.translated, L"GPS 1  Datum deviation");

    // The same record object again: no second look.
    ownShip.setDatumData(ownShip.getDatumData(), "GPS 1");
    EXPECT_EQ(env.alerts->count("raise", 3005), 2u);
    EXPECT_EQ(gnss.count(), 2);

    // Code 0, the largest 32-bit value and no record at all count as no deviation. Each of them
    // rectifies the alert, even when the one before has already done so.
    for (const auto& good : {record(0), record(2147483647), std::shared_ptr<GnssDatumData>()}) {
        const size_t rectified = env.alerts->count("rectify", 3005);
        ownShip.setDatumData(good, "GPS 1");
        EXPECT_EQ(env.alerts->count("rectify", 3005), rectified + 1);
        EXPECT_TRUE(datum.last().at(0).toBool());
    }
    EXPECT_EQ(env.alerts->count("raise", 3005), 2u);
    EXPECT_EQ(env.alerts->count("createKey", 3005), 1u);  // the key is kept

    // Without the alert manager the record is still kept and announced.
    env.app->setAlertManager({});
    const int datumSignals = datum.count();
    ownShip.setDatumData(record(1), "GPS 2");
    // The datum signal goes with the alert and stays away without the manager, whereas
    // gnssDataChanged still comes.
    EXPECT_EQ(datum.count(), datumSignals);
    // Two deviating records, three good ones and this last one. The repeated object added nothing.
    EXPECT_EQ(gnss.count(), 6);
    EXPECT_EQ(ownShip.getDatumData()->localDatum, 1);
}

TEST(OwnShipTest, DatumNames)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    // Without a record there is no name, the same empty result as for a code that is not known.
    EXPECT_EQ(ownShip.datumName(), "");
    const std::pair<int32_t, const char*> names[] = {
        {0, "WGS-84"}, {1, "WGS-72"}, {2, "SGS-85"}, {3, "PZ-90"},     {4, "User."},
        {5, "SK-42"},  {6, ""},       {-1, ""},      {2147483647, ""},
    };
    for (const auto& [code, name] : names) {
        // A new record for each code, since changing the code inside the one already held would
        // not count as a change.
        auto record = std::make_shared<korvel::sensors::GnssDatumData>();
        record->localDatum = code;
        ownShip.setDatumData(record, "");
        EXPECT_EQ(ownShip.datumName(), QString::fromLatin1(name)) << code;
    }
}
