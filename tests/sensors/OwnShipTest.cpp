#include <gtest/gtest.h>

#include <QSignalSpy>

#include <GeographicLib/Geodesic.hpp>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "SensorRoadFixture.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"

using korvel::ecs::vessel::OwnShip;
using korvel::sensors::GnssModeIndicator;
using road_test::RoadEnv;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

OwnShip* boundOwnShip(RoadEnv& env)
{
    OwnShip* ownShip = env.ownShip();
    if (ownShip)
        ownShip->initialize();
    return ownShip;
}

void expectNoEngineValues(const OwnShip& ownShip)
{
    for (double value : {ownShip.cog(), ownShip.ctw(), ownShip.hdg(), ownShip.sog(), ownShip.stw(),
                         ownShip.rot(), ownShip.ccrpA(), ownShip.ccrpB(), ownShip.ccrpC(),
                         ownShip.ccrpD(), ownShip.safetyHeight(), ownShip.safetyDepth()})
        EXPECT_TRUE(std::isnan(value));
    EXPECT_FALSE(ownShip.position().isValid());
}

// Every writer once; returns how many signals came out.
int writeEverything(OwnShip& ownShip)
{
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
            ASSERT_EQ(ownShip->hdg(), 90);
            env.sdk->fakeOwnShipManager().destroyOwnShip(0);
        }
        expectNoEngineValues(*ownShip);
        EXPECT_EQ(writeEverything(*ownShip), 0);
        EXPECT_EQ(ownShip->hdop(), 99999.0);
        EXPECT_EQ(ownShip->offsetX(), 99999.0f);
        EXPECT_EQ(ownShip->offsetY(), 99999.0f);
        EXPECT_EQ(ownShip->rms(), 0.0);
        for (double delta : {ownShip->deltaLat(), ownShip->deltaLon(), ownShip->deltaHeading(),
                             ownShip->deltaStw()})
            EXPECT_EQ(delta, 0.0);
    }
}

TEST(OwnShipTest, WritersSignalOnlyWhatTheEngineAccepted)
{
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
        {"hdg", 52004, [](OwnShip& o, double v) { o.setHdg(v, 1.25); },
         [](const OwnShip& o) { return o.hdg(); }, &OwnShip::hdgChanged,
         [](const OwnShip& o) { return o.deltaHeading(); }},
        {"sog", 52006, [](OwnShip& o, double v) { o.setSog(v); }, [](const OwnShip& o) { return o.sog(); },
         &OwnShip::sogChanged, nullptr},
        {"stw", 52007, [](OwnShip& o, double v) { o.setStw(v, 1.25); },
         [](const OwnShip& o) { return o.stw(); }, &OwnShip::stwChanged,
         [](const OwnShip& o) { return o.deltaStw(); }},
        {"rot", 52010, [](OwnShip& o, double v) { o.setRot(v); }, [](const OwnShip& o) { return o.rot(); },
         &OwnShip::rotChanged, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadEnv env;
        OwnShip* ownShip = boundOwnShip(env);
        ASSERT_TRUE(ownShip);
        QSignalSpy spy(ownShip, c.signal);

        env.engineShip()->refuseAttribute(c.code, true);
        c.write(*ownShip, 12.5);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(std::isnan(c.read(*ownShip)));
        if (c.delta) {
            EXPECT_EQ(c.delta(*ownShip), 0.0);
        }

        env.engineShip()->refuseAttribute(c.code, false);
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
    engine->setAttribute(52030, QVariant(QStringLiteral("12.5")));  // convertible text
    engine->setAttribute(52031, QVariant(QStringLiteral("aft")));   // convertible type, bad text
    engine->setAttribute(52034, QVariant::fromValue(QPointF(1, 2)));  // not convertible
    engine->setAttribute(52035, QVariant(7));
    EXPECT_EQ(ownShip->ccrpA(), 12.5);
    EXPECT_EQ(ownShip->ccrpB(), 0.0);
    EXPECT_TRUE(std::isnan(ownShip->safetyHeight()));
    EXPECT_EQ(ownShip->safetyDepth(), 7.0);
    EXPECT_TRUE(std::isnan(ownShip->ccrpC()));  // never written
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
        double metres;   // expected move
        double azimuth;  // of the move, degrees
    };
    const float nanOffset = std::numeric_limits<float>::quiet_NaN();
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
        if (!std::isnan(c.heading))
            ownShip->setHdg(c.heading, 0);
        QSignalSpy position(ownShip, &OwnShip::positionChanged);

        ownShip->SetPosition(c.lat, 10.0, c.offsetX, c.offsetY, 0.001, -0.002);

        ASSERT_EQ(position.count(), 1);
        const double lat = position.at(0).at(0).toDouble();
        const double lon = position.at(0).at(1).toDouble();
        const QGeoCoordinate written = ownShip->position();
        EXPECT_EQ(written.latitude(), lat);
        EXPECT_EQ(written.longitude(), lon);
        double metres = 0, azi1 = 0, azi2 = 0;
        geod.Inverse(c.lat, 10.0, lat, lon, metres, azi1, azi2);
        EXPECT_NEAR(metres, c.metres, 0.05);
        if (c.metres > 0) {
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
    EXPECT_TRUE(std::isnan(position.at(0).at(0).toDouble()));
    EXPECT_TRUE(std::isnan(position.at(0).at(1).toDouble()));
    EXPECT_FALSE(ownShip->position().isValid());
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
    EXPECT_EQ(rms.count(), 2);
    EXPECT_EQ(ownShip.rms(), 2.6);

    ownShip.setHdop(1.2);
    ownShip.setHdop(kNaN);
    EXPECT_TRUE(std::isnan(ownShip.hdop()));

    QSignalSpy gnss(&ownShip, &OwnShip::gnssModeIndicatorChanged);
    QSignalSpy compass(&ownShip, &OwnShip::compassModeIndicatorChanged);
    QSignalSpy magnetic(&ownShip, &OwnShip::isHdgMagneticChanged);
    QSignalSpy talker(&ownShip, &OwnShip::talkerChanged);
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
        env.sdk->setOwnShipManagerPresent(c.manager);
        env.sdk->journal().clear();
        ownShip->resetPastTrack();
        std::vector<int> reset;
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

TEST(OwnShipTest, DistanceResetsWithoutOdometerAreLogged)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    ownShip.resetTripDistance();
    ownShip.resetTotalDistance();
    EXPECT_EQ(env.logger->lines().size(), 2u);
    EXPECT_TRUE(env.logged("odometer is nullptr"));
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
        common->setCommonData(korvel::ecs::settings::CommonData::VESSEL_LAST_LAT, 54.5);
        common->setCommonData(korvel::ecs::settings::CommonData::VESSEL_LAST_LON, 10.25);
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
        common->setCommonData(CommonData::VESSEL_LAST_LAT, c.lat);
        common->setCommonData(CommonData::VESSEL_LAST_LON, c.lon);
        OwnShip* ownShip = env.ownShip();
        QSignalSpy position(ownShip, &OwnShip::positionChanged);
        ownShip->initialize();
        EXPECT_TRUE(env.logger->lines().empty());
        if (!c.restored) {
            EXPECT_EQ(position.count(), 0);
            EXPECT_FALSE(ownShip->position().isValid());
            continue;
        }
        ASSERT_EQ(position.count(), 1);
        EXPECT_EQ(position.at(0).at(0).toDouble(), 54.5);
        EXPECT_EQ(position.at(0).at(1).toDouble(), 10.25);
        EXPECT_EQ(ownShip->position(), QGeoCoordinate(54.5, 10.25));
    }
}

TEST(OwnShipTest, InitializeWithoutSettingsBindsButRestoresNothing)
{
    RoadEnv env(RoadEnv::Bare);
    OwnShip ownShip;
    QSignalSpy position(&ownShip, &OwnShip::positionChanged);
    ownShip.initialize();
    EXPECT_TRUE(env.logged("settings are nullptr"));
    EXPECT_EQ(position.count(), 0);
    ownShip.setCog(33);
    EXPECT_EQ(ownShip.cog(), 33);
}

// Worker threads read while the intake writes on the main thread (meant for the race checker).
TEST(OwnShipTest, ReadersOnAWorkerThreadSeeWholeValues)
{
    RoadEnv env;
    OwnShip* ownShip = boundOwnShip(env);
    ASSERT_TRUE(ownShip);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const float x = ownShip->offsetX();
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
    for (int i = 0; i < 2000; ++i) {
        const bool odd = i % 2;
        ownShip->setHdg(odd ? 10.0 : 20.0, i);
        ownShip->SetPosition(54.0, 10.0, odd ? 1.0f : 2.0f, 0, 0, 0);
        ownShip->setHdop(i);
        ownShip->setGnssModeIndicator(odd ? GnssModeIndicator::Autonomous : GnssModeIndicator::Differential);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}
