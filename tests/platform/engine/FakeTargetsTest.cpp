/*
 * Drives simulated AIS and radar targets through a fixture whose clock the tests move by hand, and
 * checks the resulting attributes, alerts and pictures. Own ship and target reports are set first,
 * then a tick raises or rectifies alerts, marks silent targets as lost and drops them later.
 * Attributes such as distance and CPA are worked out when read, so they can change between ticks.
 * Other tests feed NMEA sentences to the managers, or follow a target into a scene's picking and
 * painting. Two tests use real threads, one for the list gate and one for the ticking thread.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <GeographicLib/Geodesic.hpp>

#include "FakeSDKScene.h"
#include "FakeTargets.h"
#include "TargetsFixture.h"
#include "ulvaric/nmea/Checksum.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using enginetest::TargetsFixture;
using sim::FakeAlertsManager;

namespace {

using testsupport::kNaN;

// Real sentences (the shared sample log's), one station each.
const std::string kTypeOne = "!AIVDM,1,1,,A,15RTgt0PAso;90TKcjM8h6g208CQ,0*4A";  // 371798000
// One message in two parts: the ship's data is complete only after both sentences have been
// decoded.
const std::string kTypeFive[] = {"!AIVDM,2,1,1,A,55?MbV02;H;s<HtKR20EHE:0@T4@Dn2222222216L961O5Gf0NSQEp6ClRp8,0*1C",
                                 "!AIVDM,2,2,1,A,88888888880,2*25"};  // 351759000 "EVER DIADEM"
const std::string kBaseStation = "!AIVDM,1,1,,A,403OviQuMGCqWrRO9>E6fE700@GO,0*4D";  // 3669702
const std::string kSarAircraft = "!AIVDM,1,1,,B,91b55wi;hbOS@OdQAC062Ch2089h,0*30";  // 111232511
const std::string kClassB = "!AIVDM,1,1,,A,B52K>;h00Fc>jpUlNV@ikwpUoP06,0*4C";  // 338087471, heading 511
const std::string kAton[] = {"!AIVDM,2,1,5,B,E1mg=5J1T4W0h97aRh6ba84<h2d;W:Te=eLvH50```q,0*46",
                             "!AIVDM,2,2,5,B,:D44QDlp0C1DU00,2*36"};  // 123456789
const std::string kSartNoPosition = "!AIVDM,1,1,,B,4>O7m7Iu@<9qUfbtm`vSnwvH20S8,0*46";  // 972158237, lat 109

// Takes only the fields after the sentence name; the checksum is computed, so rows can be edited
// freely.
std::string ttm(const std::string& fields)
{
    return ulvaric::nmea::withChecksum("RATTM," + fields);
}

// Counts raises since the fixture was made, including those of alerts that are already gone. An
// unchanged count after more ticks therefore means nothing was raised again.
size_t raises(const FakeAlertsManager& alerts, unsigned id)
{
    return alerts.count("raise", id);
}

}  // namespace

// ---- CPA/TCPA ----

TEST(FakeTargetsTest, EncounterTableGivesCpaTcpaAndTheAlarm)
{
    // x is east and y is north of own ship in nautical miles, courses are in degrees, speeds in
    // knots, and TCPA is in minutes.
    struct Row
    {
        const char* encounter;
        double ownSog;
        double ownCog;
        double x, y, cog, sog;
        double cpa, tcpa;  // NaN TCPA: undefined; NaN CPA: both absent
        bool alarm;
    };
    // In "crossing clear" the target moves at (-12, -12) kn relative to own ship. From (5, 0) the
    // closest point comes after 5 * 12 / 288 h = 12.5 min at (2.5, -2.5), which is 3.5355 NM off.
    // In the head-on row 6.05 NM closes at 20 kn in 18.15 min.
    const Row rows[] = {
        {"head-on, own 10 kn", 10, 0, 0.2, 6.05, 180, 10, 0.2, 18.15, false},
        {"crossing clear", 12, 0, 5, 0, 270, 12, 3.5355, 12.5, false},
        {"crossing, collision course", 12, 0, 2, 2, 270, 12, 0, 10.0, true},
        {"overtaking", 12, 0, 0.3, 1, 0, 6, 0.3, 10.0, true},
        {"parallel, equal speed", 12, 0, 1, 0, 0, 12, 1.0, kNaN, false},
        {"stationary target, own 10 kn", 10, 0, 0.5, 3, kNaN, 0, 0.5, 18.0, false},
        {"own ship stopped", 0, kNaN, 2.5, 0, 270, 15, 0, 10.0, true},
        {"passed, opening", 12, 0, 0, -1, 180, 5, 0.0, -60.0 / 17.0, false},
        {"own SOG unknown", kNaN, 0, 2, 2, 270, 12, kNaN, kNaN, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.encounter);
        // A new fixture for each row keeps alerts and targets of one encounter out of the next
        // row's counts.
        TargetsFixture f;
        f.setOwnShip(0, 0, r.ownCog, r.ownSog);
        const auto target = f.report(211000001, r.x, r.y, r.cog, r.sog);
        f.tickAt(0);
        // Three outcomes are kept apart: both attributes absent, TCPA present but NaN because
        // there is no relative motion, and both present as numbers.
        if (std::isnan(r.cpa)) {
            EXPECT_FALSE(f.has(target, 52049));
            EXPECT_FALSE(f.has(target, 52050));
        } else {
            EXPECT_NEAR(f.number(target, 52049), r.cpa, 0.001);
            if (std::isnan(r.tcpa)) {
                EXPECT_TRUE(f.has(target, 52050));
                EXPECT_TRUE(std::isnan(f.number(target, 52050)));
            } else {
                EXPECT_NEAR(f.number(target, 52050), r.tcpa, 0.01);
            }
        }
        EXPECT_EQ(raises(*f.alerts, 3050), r.alarm ? 1u : 0u);
        // The distance does not need own ship's speed, so it is checked for the row with an
        // unknown SOG too.
        EXPECT_NEAR(f.number(target, 52046), std::hypot(r.x, r.y), 0.001);
    }
}

// The demo host's event 39: own ship dead-reckoned to the closest approach worked out at the tick.
TEST(FakeTargetsTest, RendezvousIsOwnShipAtTheClosestApproach)
{
    // Works only with the target's id: the answer combines the moment of closest approach with own
    // ship's position at that moment.
    TargetsFixture f;
    f.setOwnShip(0, 0, 0, 12);
    f.report(211000001, 2, 2, 270, 12);  // crossing: closest approach in 10 min
    f.report(211000002, 0, -1, 180, 5);  // passed
    f.tickAt(0);
    const RendezvousInfo r = f.targets().rendezvousWith(211000001);
    ASSERT_TRUE(r.founded);
    EXPECT_EQ(r.id, 211000001u);
    EXPECT_EQ(r.tcpaSeconds, 600u);
    EXPECT_NEAR(r.cpaDistance, 0.0, 0.001);
    // The fixture's clock is in milliseconds while the answer is in seconds, hence the division.
    EXPECT_EQ(r.dateTime, TargetsFixture::kStartMs / 1000 + 600);
    const QGeoCoordinate expected = f.at(0, 2);  // 12 kn north for 10 min
    EXPECT_NEAR(r.position.latitude(), expected.latitude(), 1e-5);
    EXPECT_NEAR(r.position.longitude(), expected.longitude(), 1e-5);
    EXPECT_EQ(r.warningA, 0);
    // A closest approach that already lies in the past is not a rendezvous, and neither is an id
    // that no target has.
    EXPECT_FALSE(f.targets().rendezvousWith(211000002).founded);
    EXPECT_FALSE(f.targets().rendezvousWith(999).founded);
}

TEST(FakeTargetsTest, NoCalculationSwitchAndMissingOwnPositionLeaveCpaOut)
{
    TargetsFixture f;
    const auto target = f.report(211000001, 2, 2, 270, 12);
    // Setting property 2041 to true turns the calculation off, so the same crossing that alarms in
    // the table above raises nothing here.
    f.engine->aisManager()->setProperty(2041, true);
    f.tickAt(0);
    EXPECT_FALSE(f.has(target, 52049));
    EXPECT_EQ(raises(*f.alerts, 3050), 0u);
    f.engine->aisManager()->setProperty(2041, false);
    // A default QGeoCoordinate is invalid and stands for a lost position. Distance needs the
    // position too, so it disappears along with CPA.
    f.engine->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate());
    f.tickAt(1);
    EXPECT_FALSE(f.has(target, 52049));
    EXPECT_FALSE(f.has(target, 52046));
    // Own heading unknown: no relative bearing, the true one stays.
    f.setOwnShip(0, 0, kNaN, 12);
    f.tickAt(2);
    // From (2, 2) the true bearing is 45 degrees. The tolerance covers the two seconds of
    // movement, about 0.007 NM at 12 kn.
    EXPECT_NEAR(f.number(target, 52044), 45.0, 0.2);  // moved a little since its report
    EXPECT_FALSE(f.has(target, 52045));
}

// The figures kept between two fixes follow the switch too: a CPA read while the engine works
// encounters out is not answered once it stops, though nothing moved.
TEST(FakeTargetsTest, KeptFiguresFollowTheCalculationSwitch)
{
    TargetsFixture f;
    f.setOwnShip(0, 0, 0, 12);
    const auto target = f.report(211000001, 2, 2, 270, 12);
    f.tickAt(0);
    ASSERT_TRUE(f.has(target, 52049));
    EXPECT_NEAR(f.number(target, 52044), 45.0, 0.2);
    // There is no tick between this switch and the next reads, so the switch itself must take
    // effect on the figures kept from before.
    f.engine->aisManager()->setProperty(2041, true);
    EXPECT_FALSE(f.has(target, 52049));
    EXPECT_NEAR(f.number(target, 52044), 45.0, 0.2);
    f.engine->aisManager()->setProperty(2041, false);
    EXPECT_TRUE(f.has(target, 52049));
}

// Own ship moves between the engine's ticks: bearing, relative bearing, distance, CPA and TCPA
// are worked out when read, from where own ship is then, along the geodesic. A radar target whose
// course or speed is unknown has no CPA/TCPA, whatever the radar said at its report, and raises
// no alarm on it. A target the module still holds once the engine is gone answers none.
TEST(FakeTargetsTest, FiguresAreOwnShipsAtTheMomentTheyAreRead)
{
    // Declared outside the block so that the target outlives the fixture and its engine, which the
    // last check needs.
    std::shared_ptr<ITarget> kept;
    {
        TargetsFixture f;
        // The course is unknown but the speed is 0, so the target's motion is still fully known
        // and CPA and TCPA exist.
        const auto still = f.report(211000001, 1.0, 2.0, kNaN, 0.0);
        // Dead ahead, closing by the radar's word (0.3 NM in 6 min): inside any alarm limit.
        f.engine->arpaManager()->addSentences("radar1", {ttm("04,1.0,0.0,R,,,R,0.3,6.0,N,,T,,100000.00,A")});
        f.tickAt(0);
        std::shared_ptr<ITarget> radar;
        ASSERT_TRUE(f.engine->arpaManager()->getTarget(4, radar));
        const QGeoCoordinate at = f.at(1.0, 2.0);
        QGeoCoordinate radarAt;
        ASSERT_TRUE(radar->getPosition(radarAt));
        for (const double run : {0.1, 0.2, 0.3}) {
            SCOPED_TRACE(run);
            // Moves own ship without a tick; figures stored at the last tick would fail the
            // comparisons below.
            f.setOwnShip(0.0, run, 0.0, 12.0);
            double metres = 0, azimuth = 0, back = 0;
            const QGeoCoordinate own = f.at(0.0, run);
            GeographicLib::Geodesic::WGS84().Inverse(own.latitude(), own.longitude(), at.latitude(), at.longitude(),
                                                     metres, azimuth, back);
            const double nm = metres / 1852.0;
            EXPECT_NEAR(f.number(still, 52044), azimuth, 1e-6);
            EXPECT_NEAR(f.number(still, 52045), azimuth, 1e-6);  // heading 0
            EXPECT_NEAR(f.number(still, 52046), nm, 1e-6);
            // Own ship sails due north past a target at rest, so CPA is the distance across the
            // track and TCPA the distance along it over 12 kn. With the target 1 NM east and 1.9
            // NM ahead, as at run 0.1, that is about 1 NM and 9.5 min.
            EXPECT_NEAR(f.number(still, 52049), nm * std::sin(azimuth * M_PI / 180.0), 1e-6);
            EXPECT_NEAR(f.number(still, 52050), 60.0 * nm * std::cos(azimuth * M_PI / 180.0) / 12.0, 1e-6);
            GeographicLib::Geodesic::WGS84().Inverse(own.latitude(), own.longitude(), radarAt.latitude(),
                                                     radarAt.longitude(), metres);
            EXPECT_NEAR(f.number(radar, 52046), metres / 1852.0, 1e-6);
            // 52047 and 52048 are the radar target's counterparts of the AIS codes 52049 and
            // 52050.
            EXPECT_FALSE(f.has(radar, 52047));
            EXPECT_FALSE(f.has(radar, 52048));
        }
        f.tickAt(30);
        EXPECT_FALSE(f.has(radar, 52047));
        EXPECT_FALSE(f.has(radar, 52048));
        // The reported 0.3 NM in 6 min would have been dangerous, so a missing alert shows that
        // the radar's own figures are not used for the alarm.
        EXPECT_EQ(f.alerts->alert("CPA-ARPA4", 3050), nullptr);
        kept = still;
    }
    // The target is still a valid object, but there is no own ship left to measure from, so each
    // of these attributes must be absent instead of keeping its last value.
    for (int code : {52044, 52045, 52046, 52049, 52050})
        EXPECT_FALSE(TargetsFixture::has(kept, code)) << code;
}

// ---- the dangerous-target alarm over time ----

class MovingShipsTest : public ::testing::Test, public TargetsFixture
{
protected:
    static constexpr unsigned long kMmsi = 211000002;
    // Head-on: own ship north at 10 kn from the origin, the target south at 10 kn from
    // (0.2, 6.05); they meet after 1089 s.
    void stepTo(double t)
    {
        // Knots times hours: at t = 360 s each ship has run 1.0 NM, which puts own ship at y = 1.0
        // and the target at y = 5.05.
        const double run = 10.0 * t / 3600.0;
        setOwnShip(0, run, 0, 10);
        report(kMmsi, 0.2, 6.05 - run, 180, 10);
        tickAt(t);
    }
    // Null once the alert has left the manager, so the tests use it both to read the state and to
    // check that the alert is gone.
    std::shared_ptr<sim::FakeAlert> alarm() const { return alerts->alert("CPA211000002", 3050); }
};

TEST_F(MovingShipsTest, RaisedOnceOnEnteringAndRemovedAfterTheMeetingWhenAcknowledged)
{
    // TCPA is 1089 s minus t: still 12.15 min at 360 s, but 11.98 min at 370 s. The two steps
    // enclose the limit at which the alarm starts.
    for (int t = 0; t <= 360; t += 10)
        stepTo(t);
    EXPECT_EQ(raises(*alerts, 3050), 0u);
    stepTo(370);
    ASSERT_EQ(raises(*alerts, 3050), 1u);
    ASSERT_TRUE(alarm());
    EXPECT_EQ(alarm()->priority(), 2);
    EXPECT_EQ(alarm()->category(), 0);
    EXPECT_EQ(alarm()->shortText(), L"CPA/TCPA");
    EXPECT_EQ(alarm()->message(), L"Dangerous target 211000002");
    ASSERT_EQ(alerts->changes().size(), 1u);
    EXPECT_EQ(alerts->changes()[0].reason, 0u);
    // The last step of this loop is 9 s before the meeting. The alarm has to stand all that time
    // without being raised again, although it is acknowledged on the way.
    for (int t = 380; t <= 1080; t += 10) {
        stepTo(t);
        if (t == 400)
            alerts->acknowledge(alerts->createKey("", "CPA211000002", 3050));
    }
    EXPECT_EQ(raises(*alerts, 3050), 1u);
    ASSERT_TRUE(alarm());
    EXPECT_EQ(alarm()->state(), korvel::bam::Acknowledged);
    EXPECT_EQ(alerts->count("rectify", 3050), 0u);
    // One second past the closest approach TCPA is negative and the danger is over. As the alarm
    // is already acknowledged, rectifying it also removes it.
    stepTo(1090);
    EXPECT_EQ(alerts->count("rectify", 3050), 1u);
    EXPECT_FALSE(alarm());
}

// The same passage without an acknowledgement: the alert remains after the danger and leaves only
// when it is acknowledged.
TEST_F(MovingShipsTest, UnacknowledgedItStaysRectifiedAndTurningBackRaisesAgain)
{
    for (int t = 0; t <= 1090; t += 10)
        stepTo(t);
    ASSERT_TRUE(alarm());
    EXPECT_EQ(alarm()->state(), korvel::bam::RectifiedUnacknowledged);
    alerts->acknowledge(alerts->createKey("", "CPA211000002", 3050));
    EXPECT_FALSE(alarm());
    // The target comes about and heads for own ship again.
    setOwnShip(0, 3, 0, 10);
    // 2 NM apart and closing at 20 kn, they meet in 6 min at 0.1 NM, so this counts as a new
    // danger with its own raise.
    report(kMmsi, 0.1, 5, 180, 10);
    tickAt(1100);
    EXPECT_EQ(raises(*alerts, 3050), 2u);
}

TEST_F(MovingShipsTest, AHoveringCpaRaisesOnceAndTheSwitchRectifies)
{
    // A ship at rest abeam of the track ahead, its CPA scripted between 1.99 and 2.05 NM:
    // inside the 5 % margin, the alarm stands.
    setOwnShip(0, 0, 0, 12);
    int t = 0;
    // With the target at rest, its x offset is the CPA, and TCPA stays at 2 NM / 12 kn = 10 min.
    // Only the CPA varies, crossing 2 NM several times but staying below 2.1 NM.
    for (double cpa : {1.99, 2.05, 1.99, 2.04, 2.0, 2.05}) {
        report(kMmsi, cpa, 2, kNaN, 0);
        tickAt(t++);
    }
    EXPECT_EQ(raises(*alerts, 3050), 1u);
    EXPECT_EQ(alerts->count("rectify", 3050), 0u);
    // Switching property 2073 off ends the standing alarm at the next tick; switched on again, the
    // same ship raises a fresh one.
    engine->aisManager()->setProperty(2073, false);
    tickAt(t++);
    EXPECT_EQ(alerts->count("rectify", 3050), 1u);
    engine->aisManager()->setProperty(2073, true);
    report(kMmsi, 1.99, 2, kNaN, 0);
    tickAt(t++);
    EXPECT_EQ(raises(*alerts, 3050), 2u);
}

TEST_F(MovingShipsTest, ARefusedRaiseIsTriedAgainAndRemovalRectifies)
{
    // With activation by range off, only the danger itself can wake the target for the isActive
    // check below.
    engine->aisManager()->setProperty(2074, false);  // no activation by range
    // A refused raise must not be remembered as done, or the alarm would be missing for the rest
    // of the encounter.
    alerts->setFailRaise(true);
    report(kMmsi, 2, 2, 270, 12);
    tickAt(0);
    EXPECT_FALSE(alarm());
    alerts->setFailRaise(false);
    report(kMmsi, 2, 2, 270, 12);
    tickAt(1);
    ASSERT_TRUE(alarm());
    // A sleeping dangerous target is activated.
    EXPECT_TRUE(targets().target(0, kMmsi)->isActive());
    // The alert is rectified by the removal itself, with no tick in between. Otherwise it would go
    // on standing for a target that is no longer listed.
    EXPECT_TRUE(targets().remove(0, kMmsi));
    EXPECT_EQ(alerts->count("rectify", 3050), 1u);
    ASSERT_TRUE(alarm()) << "not acknowledged: it stays";
    EXPECT_EQ(alarm()->state(), korvel::bam::RectifiedUnacknowledged);
}

// ---- lost and removed ----

TEST(FakeTargetsTest, LostAfterTheKindsSilenceAndDroppedTenMinutesLater)
{
    // The permitted silence depends on the kind, the speed and, for a moored ship, the status.
    // Each row is tested on both sides of its limit.
    struct Row
    {
        const char* what;
        int kind;
        double sog;
        int status;
        double lostAfter;  // s
    };
    const Row rows[] = {
        {"class A at 12 kn", ATK_ClassA, 12, 0, 60},
        {"class A moored at 0 kn", ATK_ClassA, 0, 5, 18 * 60},
        {"class A at 20 kn", ATK_ClassA, 20, 0, 36},
        {"class A at 30 kn", ATK_ClassA, 30, 0, 30},
        {"class A speed unknown", ATK_ClassA, kNaN, 0, 60},
        {"class B at 6 kn", ATK_ClassB, 6, 15, 180},
        {"class B at 1 kn", ATK_ClassB, 1, 15, 18 * 60},
        {"base station", ATK_BaseStation, kNaN, 15, 60},
        {"SART", ATK_Sart, 0, 15, 6 * 60},
        {"aid to navigation", ATK_RealAton, kNaN, 15, 18 * 60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TargetsFixture f;
        const auto target = f.report(211000003, 1, 1, 90, r.sog, r.kind, r.status);
        // One second before the limit the target is not lost; exactly at the limit it is.
        f.tickAt(r.lostAfter - 1);
        EXPECT_FALSE(f.number(target, 52060));
        f.tickAt(r.lostAfter);
        EXPECT_TRUE(f.number(target, 52060));
        // The ten minutes count from the moment of loss and not from the last report. A class A
        // ship at 12 kn is lost after 60 s and dropped after 660 s.
        f.tickAt(r.lostAfter + 599);
        EXPECT_EQ(f.targets().count(0), 1u);
        f.tickAt(r.lostAfter + 600);
        EXPECT_EQ(f.targets().count(0), 0u);
        std::shared_ptr<ITarget> gone;
        // The manager must forget the dropped target as well, even though this test still holds a
        // pointer to it.
        EXPECT_FALSE(f.engine->aisManager()->getTarget(211000003, gone));
    }
}

TEST(FakeTargetsTest, LostVesselInsideTheZoneAlertsUntilItReportsOrGoes)
{
    TargetsFixture f;
    f.setOwnShip(0, 0, 0, 0);
    f.report(211000004, 1, 1, 90, 12);  // 1.4 NM off
    f.report(211000005, 6, 0, 90, 12);  // outside the 5 NM zone
    // The SART is inside the zone but may be silent for six minutes, so at 60 s it is not lost.
    // With the second ship too far off, exactly one alert is left.
    f.report(211000006, 0, 2, 0, 0, ATK_Sart);
    f.tickAt(60);
    const auto lost = f.alerts->alert("LostVessel211000004", 3051);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->priority(), 1);
    EXPECT_EQ(lost->category(), 1);
    EXPECT_EQ(lost->shortText(), L"Lost target");
    EXPECT_EQ(lost->message(), L"Lost target 211000004");
    EXPECT_EQ(raises(*f.alerts, 3051), 1u);
    // A target that stays lost does not raise its alert again at each tick.
    f.tickAt(61);
    EXPECT_EQ(raises(*f.alerts, 3051), 1u);
    // A new report rectifies it; lost again, it is raised again; dropped, rectified.
    f.report(211000004, 1, 1, 90, 12);
    // The report rectifies the alert directly; no tick is needed before this check.
    EXPECT_EQ(f.alerts->count("rectify", 3051), 1u);
    // The new report came at 61 s, so the silence of 60 s ends at 121 s and the drop follows at
    // 721 s.
    f.tickAt(61 + 60);
    EXPECT_EQ(raises(*f.alerts, 3051), 2u);
    f.tickAt(61 + 60 + 600);
    EXPECT_EQ(f.alerts->count("rectify", 3051), 2u);
    EXPECT_EQ(f.alerts->count("terminate", 3051), 0u);
    EXPECT_EQ(lost->state(), korvel::bam::RectifiedUnacknowledged) << "dropped before it was acknowledged";
    EXPECT_TRUE(f.alerts->alert("LostVessel211000004", 3051));
    // The lost alert switched off rectifies and raises nothing.
    TargetsFixture g;
    g.engine->aisManager()->setProperty(2072, false);
    g.report(211000004, 1, 1, 90, 12);
    g.tickAt(60);
    EXPECT_EQ(raises(*g.alerts, 3051), 0u);
}

// A SART, MOB or EPIRB sending as active (status 14) is an alarm while it sends; its test
// (status 15) is none. Silent, it is lost and the alarm rectified; dropped, the alarm stays until
// the officer acknowledges it.
TEST(FakeTargetsTest, AnActiveSartIsAnAlarmAndDrawnInDistress)
{
    const struct
    {
        unsigned long mmsi;
        int status;
        const wchar_t* message;  // nullptr: no alarm
    } rows[] = {
        {970123456, 14, L"AIS-SART active 970123456"},
        {972570001, 14, L"AIS-MOB active 972570001"},
        {974123456, 14, L"EPIRB-AIS active 974123456"},
        {970123457, 15, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mmsi);
        TargetsFixture f;
        f.report(r.mmsi, 0, 2, kNaN, 0, ATK_Sart, r.status);
        f.tickAt(0);
        const auto alarm = f.alerts->alert("SART" + std::to_string(r.mmsi), 3053);
        const std::vector<sim::TargetPicture> pictures = f.targets().pictures(0xff);
        // Checked with an assertion because front() is undefined on an empty vector.
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures.front().distress, r.message != nullptr);
        if (!r.message) {
            EXPECT_FALSE(alarm);
            // A test transmission has no alarm to follow, so the rest of the sequence applies only
            // to the active rows.
            continue;
        }
        ASSERT_TRUE(alarm);
        EXPECT_EQ(alarm->priority(), 2);
        EXPECT_EQ(alarm->message(), r.message);
        f.tickAt(10);
        EXPECT_EQ(raises(*f.alerts, 3053), 1u);
        // The limit is the six minutes of the SART row above. The distress mark ends with the
        // loss, though the target is still listed.
        f.tickAt(6 * 60);  // silent: lost
        EXPECT_EQ(f.alerts->count("rectify", 3053), 1u);
        EXPECT_FALSE(f.targets().pictures(0xff).front().distress);
        f.tickAt(16 * 60);  // dropped
        EXPECT_EQ(f.targets().count(0), 0u);
        EXPECT_EQ(f.alerts->count("terminate", 3053), 0u);
        ASSERT_TRUE(f.alerts->alert("SART" + std::to_string(r.mmsi), 3053));
        // The test's own pointer shows the state after the target has gone: the danger is over but
        // not yet acknowledged.
        EXPECT_EQ(alarm->state(), korvel::bam::RectifiedUnacknowledged);
        f.alerts->acknowledge(alarm->key());
        EXPECT_FALSE(f.alerts->alert("SART" + std::to_string(r.mmsi), 3053));
    }
}

// ---- sentences to targets ----

TEST(FakeTargetsTest, SentencesMakeTargetsWithTheirAttributes)
{
    TargetsFixture f;
    IAisManager& ais = *f.engine->aisManager();
    // Fed in one batch, with the parts of each two-part message next to each other and in order.
    ais.addSentences({kTypeOne, kTypeFive[0], kTypeFive[1], kBaseStation, kSarAircraft, kClassB, kAton[0], kAton[1],
                      kSartNoPosition});
    struct Check
    {
        unsigned long mmsi;
        int code;
        QVariant value;  // invalid: absent
    };
    const Check checks[] = {
        {371798000, 52101, ATK_ClassA},
        {371798000, 52006, 12.3},
        {371798000, 52002, 224.0},
        {371798000, 52004, 215.0},
        {371798000, 52102, 0},
        {371798000, 52103, true},
        {371798000, 52100, 371798000},
        {351759000, 52043, "EVER DIADEM"},
        {351759000, 52110, "3FOF8"},
        {351759000, 52117, "NEW YORK"},
        {351759000, 52109, 9134270},
        {351759000, 52111, 70},
        {351759000, 52030, 225},
        {351759000, 52033, 31},
        {351759000, 52035, 12.2},
        {351759000, 52112, 2},  // GPS
        {351759000, 52113, 5},
        {351759000, 52116, 0},
        {351759000, 52118, true},
        {3669702, 52101, ATK_BaseStation},
        {3669702, 52112, 8},  // surveyed
        {111232511, 52101, ATK_SarAircraft},
        {111232511, 52119, 303.0},
        {111232511, 52120, 1},
        {111232511, 52006, 42.0},
        {338087471, 52101, ATK_ClassB},
        {338087471, 52004, QVariant()},  // 511: no heading
        {123456789, 52101, ATK_RealAton},
        {123456789, 52043, "CHINA ROSE MURPHY EXPRESS ALERT"},
        {123456789, 52127, 20},
        {123456789, 52130, false},
        {972158237, 52101, ATK_Sart},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(std::to_string(c.mmsi) + " " + std::to_string(c.code));
        std::shared_ptr<ITarget> target;
        ASSERT_TRUE(ais.getTarget(c.mmsi, target));
        QVariant value;
        const bool there = target->getAttributeValue(c.code, value);
        EXPECT_EQ(there, c.value.isValid());
        // Doubles are compared with a tolerance. The rest is compared as text, so an enum or
        // integer of another width still matches the table.
        if (c.value.type() == QVariant::Double) {
            EXPECT_NEAR(value.toDouble(), c.value.toDouble(), 1e-9);
        } else if (there) {
            EXPECT_EQ(value.toString(), c.value.toString());
        }
    }
    // A position beyond the globe leaves the target without one.
    std::shared_ptr<ITarget> sart;
    // A latitude of 109 is impossible. The target is still created with its kind and MMSI, but
    // without a position, and so without a distance after the tick.
    ASSERT_TRUE(ais.getTarget(972158237, sart));
    QGeoCoordinate where;
    EXPECT_FALSE(sart->getPosition(where));
    f.tickAt(1);
    EXPECT_FALSE(f.has(sart, 52046));

    bool aton = false;
    EXPECT_TRUE(ais.isAtoN(123456789, aton));
    EXPECT_TRUE(aton);
    EXPECT_TRUE(ais.isAtoN(371798000, aton));
    EXPECT_FALSE(aton);
    // Set to true first, so that an unknown id overwriting the output would be noticed.
    aton = true;
    EXPECT_FALSE(ais.isAtoN(999, aton));
    EXPECT_TRUE(aton);
    // Nine sentences went in, four of them halves of two messages, which leaves seven stations.
    EXPECT_EQ(f.targets().count(0), 7u);
}

// Covers the order that is easy to get wrong: the ship is first seen as a foreign target and only
// afterwards turns out to be own ship.
TEST(FakeTargetsTest, OwnShipsTransponderMakesTheOwnTargetAndNoEcho)
{
    TargetsFixture f;
    IAisManager& ais = *f.engine->aisManager();
    std::shared_ptr<ITarget> own;
    EXPECT_FALSE(ais.getOwnShipTarget(own));
    ais.addSentences({kTypeOne});  // known as another ship first
    ASSERT_EQ(f.targets().count(0), 1u);
    ais.addSentences({TargetsFixture::aivdo(kTypeOne)});
    ASSERT_TRUE(ais.getOwnShipTarget(own));
    unsigned long id = 0;
    ASSERT_TRUE(own->getId(id));
    EXPECT_EQ(id, 371798000u);
    // Learning which MMSI is own ship's must also take the target made earlier out of the list, or
    // own ship would appear twice.
    EXPECT_EQ(f.targets().count(0), 0u);
    // Its echo through another receiver makes no target, and never alarms against itself.
    ais.addSentences({kTypeOne});
    f.tickAt(1);
    EXPECT_EQ(f.targets().count(0), 0u);
    EXPECT_EQ(raises(*f.alerts, 3050), 0u);
}

TEST(FakeTargetsTest, RadarSentencesMakeArpaTargets)
{
    TargetsFixture f;
    f.setOwnShip(0, 0, 90, 10);
    IArpaManager& arpa = *f.engine->arpaManager();
    // None of these may create a target: without distance or bearing there is no position, and the
    // third does not match its checksum.
    arpa.addSentences("radar1", {ttm("07,,45.0,T,10.0,90.0,T,1.0,5.0,N,,T,,100000.00,A"),  // no distance
                                 ttm("08,2.0,,T,10.0,90.0,T,1.0,5.0,N,,T,,100000.00,A"),  // no bearing
                                 "$RATTM,09,2.0,45.0,T,10.0,90.0,T,1.0,5.0,N,,T,,100000.00,A*00"});  // checksum
    std::vector<std::shared_ptr<ITarget>> all;
    // An empty list is still a success; the result tells only whether the query worked.
    ASSERT_TRUE(arpa.getAllTargets(all));
    EXPECT_TRUE(all.empty());
    arpa.addSentences("radar1", {ttm("03,2.0,45.0,R,12.0,180.0,R,0.1,5.0,N,FERRY,T,R,100000.00,A")});
    std::shared_ptr<ITarget> target;
    ASSERT_TRUE(arpa.getTarget(3, target));
    EXPECT_EQ(target->getType(), 1);
    f.tickAt(0);
    EXPECT_NEAR(f.number(target, 52046), 2.0, 0.001);
    EXPECT_NEAR(f.number(target, 52044), 135.0, 0.01);  // relative 45 from a heading of 90
    // The course is relative as well: 180 plus own heading 90 gives 270.
    EXPECT_NEAR(f.number(target, 52002), 270.0, 1e-9);
    EXPECT_EQ(f.number(target, 52070), 3);
    EXPECT_EQ(f.number(target, 52083), 3);
    EXPECT_TRUE(f.number(target, 52071));
    // From own ship's motion and the target's, as they are now (the radar's 0.1 NM and 5 min were
    // of its own moment): 1.41 NM ahead, closing at 22 kn.
    EXPECT_NEAR(f.number(target, 52047), std::sqrt(2.0), 0.001);
    EXPECT_NEAR(f.number(target, 52048), 60.0 * std::sqrt(2.0) / 22.0, 0.01);
    EXPECT_EQ(raises(*f.alerts, 3050), 1u);
    EXPECT_TRUE(f.alerts->alert("CPA-ARPA3", 3050));
    // The radar loses it: lost at once, alarm over, lost alert inside the zone.
    arpa.addSentences("radar1", {ttm("03,2.0,45.0,R,12.0,180.0,R,0.1,5.0,N,FERRY,L,,100010.00,A")});
    // The tick turns the radar's loss into alerts. No period of silence has to pass as it does for
    // AIS targets.
    f.tickAt(10);
    EXPECT_TRUE(f.number(target, 52060));
    EXPECT_EQ(f.alerts->count("rectify", 3050), 1u);
    EXPECT_TRUE(f.alerts->alert("LostVessel-ARPA3", 3051));
    // A second radar numbers its own targets.
    arpa.addSentences("radar2", {"$RATLL,03,5430.00,N,00300.00,E,BUOY,100000.00,T,*" + std::string("00")});
    arpa.addSentences("radar2", {ulvaric::nmea::withChecksum("RATLL,03,5430.00,N,00300.00,E,BUOY,100000.00,T,")});
    ASSERT_TRUE(arpa.getAllTargets(all));
    EXPECT_EQ(all.size(), 2u);
    // The radar's index sits above the low 16 bits, so number 3 of the second radar is 65539 and
    // does not collide with number 3 of the first.
    ASSERT_TRUE(arpa.getTarget((1ul << 16) | 3, target));
    QGeoCoordinate where;
    ASSERT_TRUE(target->getPosition(where));
    EXPECT_NEAR(where.latitude(), 54.5, 1e-9);
}

// ---- the managers' operations ----

TEST(FakeTargetsTest, ManagersKeepSelectionActivationAndMarks)
{
    TargetsFixture f;
    IAisManager& ais = *f.engine->aisManager();
    const auto a = f.report(211000007, 10, 10, 0, 1);  // beyond the activation radius
    const auto synthetic = f.report(211000008 | kAisSyntheticBit, 11, 11, 0, 1);

    // Holds a real target beforehand, so that a failed lookup which cleared the output would be
    // caught.
    std::shared_ptr<ITarget> out = a;
    EXPECT_FALSE(ais.getTarget(42, out));
    EXPECT_EQ(out, a);

    ais.setSelected(211000007, true);
    ais.notifyTargetSelected(211000007);
    ais.setActive(211000007, true);
    ais.setUnreadMark(211000007, true);
    ais.setAtoNText(211000007, L"Ölhafen");
    ais.setSelected(42, true);  // unknown: journalled, nothing else
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(a->isActive());
    EXPECT_TRUE(f.number(a, 52413));
    EXPECT_EQ(a->atonText(), L"Ölhafen");
    EXPECT_TRUE(ais.deactivateAllTargets());
    EXPECT_FALSE(a->isActive());
    // At about 14 NM the target is too far off for activation by range, so the tick must not undo
    // the deactivation.
    f.tickAt(0);
    EXPECT_FALSE(a->isActive());
    const QStringList journal = f.engine->journal().texts();
    EXPECT_TRUE(journal.contains("IAisManager::setSelected(211000007, true)"));
    EXPECT_TRUE(journal.contains("IAisManager::notifyTargetSelected(211000007)"));
    EXPECT_TRUE(journal.contains("IAisManager::setSelected(42, true)"));

    // The synthetic target keeps its class bit in its id, its MMSI without.
    unsigned long id = 0;
    ASSERT_TRUE(synthetic->getId(id));
    EXPECT_EQ(id, 211000008 | kAisSyntheticBit);
    EXPECT_EQ(f.number(synthetic, 52100), 211000008);

    // A filter names what to leave out: true drops the target. One whose id cannot be read stays
    // in the list.
    struct NotSynthetic : ITargetsFilter
    {
        bool isExcluded(std::shared_ptr<ITarget> t) const override
        {
            unsigned long i = 0;
            return t->getId(i) && (i & kAisSyntheticBit);
        }
    };
    std::vector<std::shared_ptr<ITarget>> all;
    ASSERT_TRUE(ais.getAllTargets(all, nullptr));
    EXPECT_EQ(all.size(), 2u);
    ASSERT_TRUE(ais.getAllTargets(all, std::make_shared<NotSynthetic>()));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0]->isEqual(a));
    // A failing list query leaves the caller's vector as the filtered call before it filled it,
    // with one entry.
    f.targets().setListFailing(0, true);
    EXPECT_FALSE(ais.getAllTargets(all, nullptr));
    EXPECT_EQ(all.size(), 1u);

    a->resetPastTrack();
    EXPECT_EQ(a->pastTrackResets(), 1);
}

// Proves that a list call held at the gate does not hold the engine's lock, which lets tests
// change targets while another thread is in the middle of its query.
TEST(FakeTargetsTest, ConcurrentListWaitsAtTheGateBeforeTheEngineLock)
{
    TargetsFixture f;
    f.report(211000009, 1, 1, 0, 1);
    auto gate = std::make_shared<sim::Gate>();
    f.targets().setListGate(gate);
    // Written by the worker and read by the test while the worker is still running, so it must be
    // atomic.
    std::atomic<bool> listed{false};
    std::thread worker([&] {
        std::vector<std::shared_ptr<ITarget>> all;
        listed = f.engine->aisManager()->getAllTargets(all, nullptr);
    });
    // Waits until the worker has really reached the gate; without this the following steps might
    // run before its call had begun.
    ASSERT_TRUE(gate->waitHeld());
    // The engine goes on meanwhile.
    f.report(211000010, 2, 2, 0, 1);
    f.tickAt(1);
    EXPECT_FALSE(listed);
    gate->open();
    // Joined before the result is read and before the fixture that the worker uses by reference
    // goes away.
    worker.join();
    EXPECT_TRUE(listed);
    std::vector<std::shared_ptr<ITarget>> all;
    EXPECT_TRUE(f.engine->aisManager()->getAllTargets(all, nullptr));  // the gate was for one call
}

TEST(FakeTargetsTest, TicksFromItsThreadWithTheClockUntilStopped)
{
    TargetsFixture f;
    const auto target = f.report(211000011, 1, 1, 0, 1);
    f.targets().startTicking(std::chrono::milliseconds(5));
    // No tickAt is called here, so the wait depends on the ticking thread. Polling for up to 10 s
    // keeps a slow machine from failing the test.
    EXPECT_TRUE(testsupport::pollFor([&] { return f.has(target, 52046); }, 10000));
    EXPECT_TRUE(f.targets().isTicking());
    f.targets().stopTicking();
    EXPECT_FALSE(f.targets().isTicking());
}

// ---- scenes: picking and drawing ----

TEST(FakeTargetsTest, ScenesPickAndDrawTheirTargets)
{
    TargetsFixture f;
    // An empty directory gives a scene without charts, so no chart object or red chart symbol can
    // be mistaken for the target.
    QTemporaryDir noCharts;
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setChartStore(sim::ChartStore::load(noCharts.path()));
    scene->setName("main");
    scene->setViewSize(400, 400);
    scene->setCenterLatLon(TargetsFixture::kOriginLat, TargetsFixture::kOriginLon);
    scene->setScale(50000);
    f.engine->aisManager()->setScenes({scene.get()});
    f.setOwnShip(0, 0, 0, 12);
    // A collision course: 0.5 NM east and north, closing at 12 kn on both axes, gives CPA 0 after
    // 2.5 min.
    const auto dangerous = f.report(211000012, 0.5, 0.5, 270, 12);
    f.tickAt(0);
    ASSERT_TRUE(dangerous->picture().dangerous);

    std::list<IChartObjectSP> objects;
    // The box reaches 0.1 NM to each side of the target's position, given as its south-west and
    // north-east corners.
    ASSERT_TRUE(scene->getObjectsInRect(f.at(0.4, 0.4), f.at(0.6, 0.6), objects));
    ASSERT_FALSE(objects.empty());
    int classCode = 0;
    EXPECT_TRUE(objects.front()->getFeatureClass(classCode));
    EXPECT_EQ(classCode, 52004);
    std::shared_ptr<ITarget> picked;
    ASSERT_TRUE(objects.front()->getTarget(picked));
    EXPECT_TRUE(picked->isEqual(dangerous));

    // Paints a snapshot off screen and counts the pixels close to the palette's red in a 17 by 17
    // square around the target. The colour tolerance allows for smoothed edges.
    auto redAround = [&](const sim::SceneSnapshot& snapshot) {
        QImage image(400, 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        sim::paintScene(painter, snapshot);
        // Ends painting before the pixels are read from the image.
        painter.end();
        QPointF at;
        sim::ViewProjection(snapshot.view).geoToItem({f.at(0.5, 0.5).longitude(), f.at(0.5, 0.5).latitude()}, at);
        int red = 0;
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -8; dy <= 8; ++dy) {
                const QColor c = image.pixelColor(int(at.x()) + dx, int(at.y()) + dy);
                red += testsupport::similarColour(c, sim::scenePalette(snapshot.palette).red, 24);
            }
        return red;
    };
    // Red, flashing while the alarm waits for acknowledgement, steady once acknowledged.
    auto snapshot = scene->snapshot();
    ASSERT_EQ(snapshot.targets.size(), 1u);
    EXPECT_TRUE(snapshot.targets.front().flashing);
    EXPECT_TRUE(sim::hasDistress(snapshot)) << "the scene draws again to flash";
    // The snapshot is the test's own copy, so both flash phases can be painted directly without
    // waiting for a timer.
    snapshot.blinkOn = true;
    EXPECT_GT(redAround(snapshot), 0);
    snapshot.blinkOn = false;
    EXPECT_EQ(redAround(snapshot), 0);
    f.alerts->acknowledge(f.alerts->createKey("", "CPA211000012", 3050));
    // The flashing state is fixed when a snapshot is taken, so a new one is needed to see the
    // acknowledgement.
    snapshot = scene->snapshot();
    EXPECT_FALSE(snapshot.targets.front().flashing);
    snapshot.blinkOn = false;
    EXPECT_GT(redAround(snapshot), 0);

    // Hidden by the manager's property 0 or by its class: neither drawn nor picked.
    f.engine->aisManager()->setProperty(0, false);
    EXPECT_TRUE(scene->snapshot().targets.empty());
    // Cleared so that objects left from the first pick cannot count as results of this one.
    objects.clear();
    ASSERT_TRUE(scene->getObjectsInRect(f.at(0.4, 0.4), f.at(0.6, 0.6), objects));
    for (const auto& o : objects) {
        std::shared_ptr<ITarget> t;
        EXPECT_FALSE(o->getTarget(t));
    }
    // Shown again first, so the empty picture that follows is the effect of parameter 3024 alone.
    f.engine->aisManager()->setProperty(0, true);
    scene->setPortrayalParameter(3024, false);
    EXPECT_EQ(redAround(scene->snapshot()), 0);
}
