// The grounding check's cycle, zone geometry and hazard classes: where each step runs, what a
// check stores and shows, what stops the watch and what the officer is told then, the settings
// it follows, and its worker.
#include "GroundingFixture.h"

#include <GeographicLib/Geodesic.hpp>

#include <thread>

#include "FakeChartObjects.h"
#include "Gate.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace groundingtest;
using Stop = GroundingCheck::Stop;
using S = GroundingCheckSettings;

// A sounding of 1.2 m is far shallower than the 10 m safety depth the checks run with, so this
// rock counts as a danger wherever the zone reaches it.
const QString kRock = R"({"class": "UWTROC", "VALSOU": 1.2})";
const QGeoCoordinate kCheckAt(54.2, 3.1);

// Solves the inverse geodesic on the WGS84 ellipsoid, so the metres compared below do not carry
// the error of a spherical earth.
double distanceM(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres);
    return metres;
}

// The library gives azimuths from -180° to 180°. Adding 360 and taking the remainder brings them
// to 0 up to 360, so -25° becomes 335°.
double bearing(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    double metres = 0, azimuth1 = 0, azimuth2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres, azimuth1,
                                             azimuth2);
    return std::fmod(azimuth1 + 360.0, 360.0);
}

// Follows a single check from the position that starts it to the drawing. The run recorded by the
// engine, the stored result and the display must agree on the same zone and the same result
// object, and the thread of each step is compared with the test's own.
TEST_F(GroundingTest, ACheckRunsOnItsWorkerAndDrawsOnTheGuiThread)
{
    // The rock lies on the track at half the length of the 1 NM zone, so the check has exactly one
    // object to alert on.
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm)});
    steer(0.0);
    ASSERT_TRUE(moveTo(kCheckAt));

    const auto runs = engine().runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].thread, std::this_thread::get_id());
    const GroundingCheckParameters& p = runs[0].parameters;
    EXPECT_DOUBLE_EQ(p.course, 0.0);
    // The length is speed times detection time: 10 kn for 6 minutes is 1 NM.
    EXPECT_NEAR(p.lengthNm, 1.0, 1e-9);
    // The half width is the length times the tangent of half the guard angle. For 30° and 1 NM
    // that is tan 15°, about 0.268 NM or 496 m.
    EXPECT_NEAR(p.halfWidthNm, std::tan(15.0 * M_PI / 180.0), 1e-9);
    // The arc covers 0° to 180° with both ends included, hence 181 points and not 180. With three
    // corners and the repeated first point the ring has 185.
    EXPECT_EQ(p.zone.size(), 3u + 181u + 1u) << "three corners, the arc in whole degrees, closed";
    EXPECT_EQ(p.zone.front(), p.zone.back());
    EXPECT_DOUBLE_EQ(p.safetyDepth, 10.0);
    EXPECT_DOUBLE_EQ(p.safetyContour, 10.0);
    // The switches went to the result before it was read.
    EXPECT_EQ(runs[0].results->filters().value(NAVIGATIONAL_HAZARDS), true);
    EXPECT_EQ(runs[0].results->filters().value(INFORMATION_AREAS), false);

    std::shared_ptr<GroundingCheckParameters> parameters;
    std::shared_ptr<IGroundingCheckResults> results;
    check->getLastGroundingCheckResults(parameters, results);
    // The pointers are compared, not the contents: the stored result is the very object the engine
    // filled.
    EXPECT_EQ(results, runs[0].results);
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->zone, p.zone);
    EXPECT_EQ(check->alertObjects().size(), 1u);

    // The scene and its layer only ever see the GUI thread.
    const auto shown = main->journal().entries(QStringLiteral("ISDKScene::showGroundingCheckResults"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].thread, std::this_thread::get_id());
    EXPECT_EQ(main->groundingResults(), results);
    EXPECT_TRUE(main->groundingZoneDrawn());
    EXPECT_EQ(layer->lastThread(), std::this_thread::get_id());
    // The outline starts and ends with one extra point each, and between them 30° in steps of 5°
    // needs seven points.
    EXPECT_EQ(layer->sector.size(), 1u + 7u + 1u) << "30°: six steps";
    // The beams are kept as a flat list of end points, two to a beam, so four points are two beams
    // and the first pair spans one of them.
    ASSERT_EQ(layer->beams.size(), 4u);
    // Beams as long as the velocity vector (360 s at 10 kn = 1 NM).
    EXPECT_NEAR(distanceM(layer->beams[0], layer->beams[1]), kNm, 1.0);
}

// The course over ground wins over the heading, the heading stands in when there is none, and with
// neither the engine is not called and the earlier result and drawing are taken away.
TEST_F(GroundingTest, CourseIsCogElseHeading)
{
    chart(kCheckAt, 0.0, {});
    struct Case
    {
        double cog, hdg;
        double course;  // NaN: no check
    };
    // The case without a course has to stay last: the two before it leave a result and beams
    // behind, and only then do the checks for a cleared display prove anything.
    const Case cases[] = {{10.0, 90.0, 10.0}, {qQNaN(), 90.0, 90.0}, {qQNaN(), qQNaN(), qQNaN()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cog << " / " << c.hdg);
        steer(c.cog, 10.0, c.hdg);
        ship->setHdg(c.hdg, 0.0);
        // Earlier cases have left their runs in the engine's record, so each case is judged by
        // what it adds and not by the total.
        const size_t runs = engine().runs().size();
        ASSERT_TRUE(moveTo(kCheckAt));
        if (std::isnan(c.course)) {
            EXPECT_EQ(engine().runs().size(), runs);
            std::shared_ptr<GroundingCheckParameters> parameters;
            std::shared_ptr<IGroundingCheckResults> results;
            check->getLastGroundingCheckResults(parameters, results);
            EXPECT_FALSE(results);
            EXPECT_FALSE(main->groundingResults()) << "the display is cleared";
            EXPECT_TRUE(layer->beams.empty());
        } else {
            ASSERT_EQ(engine().runs().size(), runs + 1);
            EXPECT_DOUBLE_EQ(engine().runs().back().parameters.course, c.course);
        }
    }
}

// Whatever stops the watch is on the status line until a check looks again; the alerts standing
// stay as they are.
TEST_F(GroundingTest, WhatStopsTheWatchIsShownAndStandingAlertsStay)
{
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm)});
    // Undoes each thing a case below may break, runs a check and requires an empty status line, so
    // that every case starts from a running watch and its reason cannot come from the case before.
    const auto good = [&] {
        steer(0.0);
        set(S::GUARD_ZONE_ANGLE, 30);
        set(S::DISTANCE_TIME_VALUE, 6);
        env.app->setAlertManager(env.alerts);
        ASSERT_TRUE(moveTo(kCheckAt));
        ASSERT_EQ(status(), QString());
    };
    good();
    // The same alert object is held through all the cases, so an alert that was removed and raised
    // anew would show up as a removed one here.
    const auto hazard = env.alerts->alert("Navigational hazard", 3035);
    ASSERT_TRUE(hazard);

    // Each case breaks one condition and names the reason expected on the status line. Most keep
    // the charted position, so only the position cases set their own.
    struct Case
    {
        const char* what;
        std::function<void()> cause;
        QString reason;
        QGeoCoordinate at = kCheckAt;
    };
    // An angle of 0° gives a zone without width, and at 180° the half angle is 90°, where the
    // tangent has no finite value. Both ends of the range are therefore refused, not only values
    // outside it.
    const Case cases[] = {
        {"own ship beyond the charts", [] {}, "no chart data", QGeoCoordinate(55.0, 3.1)},
        {"no position", [] {}, "no position", QGeoCoordinate()},
        {"no course", [&] { steer(qQNaN(), 10.0, qQNaN()); }, "no course or speed"},
        {"no speed", [&] { steer(0.0, qQNaN()); }, "no course or speed"},
        {"no guard angle", [&] { set(S::GUARD_ZONE_ANGLE, 0); }, "invalid zone settings"},
        {"a half circle of guard angle", [&] { set(S::GUARD_ZONE_ANGLE, 180); }, "invalid zone settings"},
        {"negative detection time", [&] { set(S::DISTANCE_TIME_VALUE, -6); }, "invalid zone settings"},
        {"no alert manager", [&] { env.app->setAlertManager({}); }, "no alert manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.cause();
        // Marked after the cause has acted, so that only the alert calls made by the stopped check
        // are looked at.
        const size_t from = mark();
        // The spy has to exist before the position is set, because the position starts the check
        // and the signal could otherwise be missed.
        QSignalSpy finished(check, &korvel::ecs::GroundingCheckBase::groundingCheckFinished);
        if (c.at.isValid())
            ship->SetPosition(c.at.latitude(), c.at.longitude(), 0, 0, 0, 0);
        else
            ship->setNoPosition();
        // A check that stops early still has to report that it finished. Without that signal a
        // stopped watch could not be told from a hung worker.
        ASSERT_TRUE(waitFor(finished));
        EXPECT_EQ(status(), QStringLiteral("Grounding check is not running: ") + c.reason);
        // A stopped check has not looked at the chart, so it must not take the hazard for gone.
        // Rectifying here would tell the officer that a danger has passed when nobody checked.
        EXPECT_TRUE(calls("rectify", "Navigational hazard", from).empty());
        EXPECT_EQ(hazard->state(), korvel::bam::Unacknowledged);
        EXPECT_FALSE(hazard->isRemoved());
        good();
    }
    EXPECT_TRUE(env.logged("failed to process gc"));
}

// With no check manager in the engine, initializing still succeeds but the status line gives the
// reason, and a position that arrives afterwards must not start anything.
TEST_F(GroundingTest, WithoutTheEnginesCheckNoneStarts)
{
    env.sdk->setGroundCheckManagerPresent(false);
    // A second object is needed, made after the manager was taken away, since the fixture's own
    // check already exists by then.
    GroundingCheck other;
    EXPECT_TRUE(other.initialize()) << "the settings are taken all the same";
    EXPECT_TRUE(env.logged("gc manager is nullptr"));
    EXPECT_EQ(status(), QStringLiteral("Grounding check is not running: no chart engine"));
    QSignalSpy finished(&other, &korvel::ecs::GroundingCheckBase::groundingCheckFinished);
    // The slot is called by name through Qt's meta-object system, which delivers the position
    // straight to this object.
    QMetaObject::invokeMethod(&other, "onOwnshipPositionChanged", Q_ARG(double, 54.2), Q_ARG(double, 3.1));
    // There is no signal to wait for when nothing should happen. The pause gives a wrongly started
    // check time to finish, and the posted calls are then delivered so that its signal would be
    // counted.
    QThread::msleep(50);
    QCoreApplication::sendPostedEvents(&other, QEvent::MetaCall);
    EXPECT_EQ(finished.count(), 0);
}

// Filters, zone drawing and the velocity vector take effect at the next check, while a new
// priority replaces the alert key immediately. The steps build on each other, so their order
// matters.
TEST_F(GroundingTest, SettingsFollowThePagesAndThePriorityRemakesTheKey)
{
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm)});
    steer(0.0);
    const auto before = check->currentSettings();
    set(S::FILTER_BEGIN, 5);
    set(S::FILTER_END, 5);
    // The two names bound the range of filter settings and are not filters themselves, so writing
    // to them must leave the filter map as it was.
    EXPECT_EQ(check->currentSettings().filters, before.filters);

    set(S::FILTER_NAVIGATIONAL_HAZARDS, false);
    set(S::FILTER_MISCELLANEOUS, true);
    set(S::DRAW_CHECK_ZONE, false);
    env.app->GetSettings()->chartSettings()->setSetting(
        korvel::ecs::settings::ChartSettings::OWNSHIP_VELOCITY_VECTOR_LENGTH, 0);
    ASSERT_TRUE(moveTo(kCheckAt));
    const auto filters = engine().runs().back().results->filters();
    EXPECT_FALSE(filters.value(NAVIGATIONAL_HAZARDS));
    EXPECT_TRUE(filters.value(MISCELLANEOUS));
    // The result receives the whole set of switches, those left alone as well as the two changed
    // here.
    EXPECT_EQ(filters.size(), 20);
    EXPECT_TRUE(check->alertObjects().empty()) << "the engine left the rock out";
    EXPECT_FALSE(main->groundingZoneDrawn());
    EXPECT_TRUE(layer->beams.empty()) << "no velocity vector, no beams";
    set(S::FILTER_NAVIGATIONAL_HAZARDS, true);

    // The key changes at once, the raised alert at the next check.
    ASSERT_TRUE(moveTo(kCheckAt));
    ASSERT_TRUE(env.alerts->alert("Navigational hazard", 3035));
    // The mark is taken after the alert has been raised, so the journal from here on holds only
    // what the priority change causes.
    size_t from = mark();
    set(S::ALERT_PRIORITY, 1);
    const auto journal = env.alerts->journal();
    // Exactly two entries, in this order: the old key is terminated before the new one is created,
    // so the two do not stand side by side.
    ASSERT_EQ(journal.size(), from + 2);
    EXPECT_EQ(journal[from].text(), "terminate(key 3035 \"Navigational hazard\")");
    EXPECT_EQ(journal[from + 1].op, "createKey");
    EXPECT_EQ(journal[from + 1].alertId, 3036u);
    EXPECT_FALSE(env.alerts->alert("Navigational hazard", 3035));
    // Between the change and this check no hazard alert stands, although the rock is still ahead.
    // The check finds it again and raises it under the new key.
    ASSERT_TRUE(moveTo(kCheckAt));
    const auto caution = env.alerts->alert("Navigational hazard", 3036);
    ASSERT_TRUE(caution);
    // The setting and the alert use different scales: the value 1 in the settings gives an alert
    // whose own priority reads 0.
    EXPECT_EQ(caution->priority(), 0);
}

// Calls the zone building directly on the test's thread, without worker or engine. The caller
// supplies the course, and the call fills in the length, the half width and the ring of points, or
// gives the reason for refusing.
TEST_F(GroundingTest, ZoneGeometry)
{
    steer(0.0);
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude(), 0, 0, 0, 0);
    auto settings = check->currentSettings();
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->course = 0.0;
    std::list<QGeoCoordinate> zone;
    Stop why = Stop::None;

    // Bad settings never reach the engine; the speed counts only by time.
    struct Case
    {
        const char* what;
        std::function<void(GroundingCheck::CheckSettings&)> change;
        Stop stop;
    };
    // With the length taken from time, a ship at rest would get a zone of length zero, so it is
    // refused for want of speed. With a fixed length the speed is not used, and the same ship at
    // rest gets its zone.
    const Case cases[] = {
        {"defaults", [](auto&) {}, Stop::None},
        {"no angle", [](auto& s) { s.guardZoneAngle = 0.0; }, Stop::InvalidZoneSettings},
        {"half circle", [](auto& s) { s.guardZoneAngle = 180.0; }, Stop::InvalidZoneSettings},
        {"angle not a number", [](auto& s) { s.guardZoneAngle = qQNaN(); }, Stop::InvalidZoneSettings},
        {"negative time", [](auto& s) { s.distanceTime = -1.0; }, Stop::InvalidZoneSettings},
        {"infinite time", [](auto& s) { s.distanceTime = qInf(); }, Stop::InvalidZoneSettings},
        {"no length by length",
         [](auto& s) {
             s.distanceByLength = true;
             s.distanceLength = 0.0;
         },
         Stop::InvalidZoneSettings},
        {"by length at rest",
         [&](auto& s) {
             s.distanceByLength = true;
             s.distanceLength = 2.0;
             ship->setSog(0.0);
         },
         Stop::None},
        {"by time at rest", [&](auto&) { ship->setSog(0.0); }, Stop::NoCourseOrSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so a bad value does not reach the next case or the
        // geometry checks after the loop.
        auto s = settings;
        c.change(s);
        why = Stop::None;
        const bool built = check->createCheckGeometry(s, parameters, zone, &why);
        EXPECT_EQ(built, c.stop == Stop::None);
        EXPECT_EQ(why, c.stop);
        // The list is shared by all cases and the first one fills it, so this also shows that a
        // refused call empties the list and leaves no old zone behind.
        EXPECT_EQ(zone.empty(), !built);
        // Two cases stop the ship, and the speed is a property of the ship, not of the copied
        // settings, so it has to be put back here.
        ship->setSog(10.0);
    }

    // Reference point on the centre line at the stern: the half disc is centred on own ship.
    using V = korvel::ecs::settings::VesselSettings;
    // With all four distances at zero the reference point adds no offset, and the zone can be
    // measured from own ship's position to within half a metre.
    for (auto key : {V::VESSEL_CCRP_A, V::VESSEL_CCRP_B, V::VESSEL_CCRP_C, V::VESSEL_CCRP_D})
        env.app->GetSettings()->vesselSettings()->setSetting(key, 0);
    ASSERT_TRUE(check->createCheckGeometry(settings, parameters, zone));
    const double h = parameters->halfWidthNm * kNm;
    EXPECT_NEAR(distanceM(kCheckAt, zone.front()), h, 0.5);
    // The three corners come first, so the point at index 3 + 90 is the arc's 90° point, straight
    // astern. Its distance equals the half width, about 496 m, which shows the arc's centre is own
    // ship.
    EXPECT_NEAR(distanceM(kCheckAt, *std::next(zone.begin(), 3 + 90)), h, 0.5) << "the arc's middle, astern";
}

// Draws straight to the layer with a course close to north, where a sector's edges fall on either
// side of 0° and plain subtraction of bearings would go the long way round.
TEST_F(GroundingTest, SectorAndBeams)
{
    steer(350.0);
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude(), 0, 0, 0, 0);
    auto settings = check->currentSettings();
    auto parameters = std::make_shared<GroundingCheckParameters>();
    // Course and length are filled in by hand because the drawing reads them from the parameters,
    // and no zone is built in this test.
    parameters->course = 350.0;
    parameters->lengthNm = 1.0;
    struct Case
    {
        double angle;
        size_t arcPoints;
    };
    // An angle that 5° does not divide still reaches its far edge: 12° takes three steps and so
    // four points, while 30° takes six steps and seven points.
    for (const Case& c : {Case{12.0, 4}, Case{30.0, 7}, Case{200.0, 38}}) {
        SCOPED_TRACE(c.angle);
        settings.guardZoneAngle = c.angle;
        ASSERT_TRUE(check->drawSector(settings, layer, parameters));
        EXPECT_EQ(layer->sector.size(), c.arcPoints + 2);
    }
    // Across north the short way: 335, 340, ... 0, 5.
    settings.guardZoneAngle = 30.0;
    ASSERT_TRUE(check->drawSector(settings, layer, parameters));
    // The first and last points of the outline are left out because they are not on the arc.
    std::vector<long> bearings;
    for (auto it = std::next(layer->sector.begin()); it != std::prev(layer->sector.end()); ++it)
        bearings.push_back(std::lround(bearing(kCheckAt, *it)) % 360);
    EXPECT_EQ(bearings, (std::vector<long>{335, 340, 345, 350, 355, 0, 5}));
    // Switching the sector off counts as success, and the call has to remove the sector already
    // drawn instead of just leaving it alone.
    settings.drawSector = false;
    ASSERT_TRUE(check->drawSector(settings, layer, parameters));
    EXPECT_TRUE(layer->sector.empty());

    // The two points lie abreast of own ship, 10 m to either side of the track, and serve as the
    // starting points of the beams.
    const QGeoCoordinate o1 = GroundingTest::relative(kCheckAt, 350.0, 0, -10),
                         o2 = GroundingTest::relative(kCheckAt, 350.0, 0, 10);
    // Takes fresh settings on each call, so one change does not carry over to the next, and
    // returns the number of end points on the layer.
    const auto beams = [&](const std::function<void(GroundingCheck::CheckSettings&)>& change) {
        auto s = check->currentSettings();
        change(s);
        check->drawAlertBeams(s, layer, 350.0, o1, o2);
        return layer->beams.size();
    };
    EXPECT_EQ(beams([](auto&) {}), 4u);
    EXPECT_EQ(beams([](auto& s) { s.drawAlertBeams = false; }), 0u);
    EXPECT_EQ(beams([](auto& s) { s.velocityVectorLength = 0; }), 0u);
    // This changes the ship and not the settings, and would silence the beams in the cases above,
    // so it comes last.
    ship->setSog(qQNaN());
    EXPECT_EQ(beams([](auto&) {}), 0u) << "no speed";
}

// The alert zone is as wide as the ship's manoeuvring zone plus a margin for the accuracy of the
// chart. The two returned points span that full width, which is compared with what the ship itself
// computes for the margin.
TEST_F(GroundingTest, AlertZoneWidthWithTheChartsAccuracyAndWithoutAHeading)
{
    steer(0.0);
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude(), 0, 0, 0, 0);
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->course = 0.0;
    parameters->lengthNm = 1.0;
    struct Case
    {
        bool useCatzoc;
        int catzoc;
        bool manual;
        int margin;
    };
    // Without the chart's accuracy the margin is 0 whatever the category. The manual 120.7 m
    // replaces the value for category 3, with its fraction dropped to give 120, but category 2
    // keeps its 20 m even with the manual setting on.
    const Case cases[] = {
        {false, 1, false, 0}, {true, 3, true, 120}, {true, 2, true, 20}, {true, 7, false, 1000}, {true, 4, false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.catzoc << (c.manual ? " manual" : ""));
        // The category is planted at own ship's position, where the geometry looks it up. It has
        // to be in place before the call.
        engine().scriptCatzoc(kCheckAt.latitude(), kCheckAt.longitude(), c.catzoc);
        auto s = check->currentSettings();
        s.useCatzoc = c.useCatzoc;
        s.useManualCatzoc = c.manual;
        s.manualCatzoc = 120.7;
        std::list<QGeoCoordinate> alertZone;
        QGeoCoordinate o1, o2;
        ASSERT_TRUE(check->createAlertsGeometry(s, parameters, alertZone, o1, o2));
        double width = 0;
        ASSERT_TRUE(ship->getManeurZoneWidth(c.margin, width));
        EXPECT_NEAR(distanceM(o1, o2), width, 0.05);
        if (c.useCatzoc) {
            EXPECT_EQ(check->catzoc(), c.catzoc);
        }
    }

    // Without a heading the reference point is taken as it lies, undrifted: all finite.
    ship->setHdg(qQNaN(), 0.0);
    std::list<QGeoCoordinate> alertZone;
    QGeoCoordinate o1, o2;
    ASSERT_TRUE(check->createAlertsGeometry(check->currentSettings(), parameters, alertZone, o1, o2));
    for (const QGeoCoordinate& corner : alertZone)
        EXPECT_TRUE(corner.isValid());
    EXPECT_DOUBLE_EQ(check->calculateCCRPoffset(0.0, qQNaN()), 0.0) << "C = D: on the centre line";
}

// First which single objects raise a hazard, then how the list of alert objects is divided: each
// step takes the objects it deals with out of the list and leaves the rest to the next.
TEST_F(GroundingTest, AlertingClassesAndSpecialAreas)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<sim::FakeChartObject> object;
        bool alerting;
    };
    auto unreadable = object(153);
    unreadable->classUnreadable = true;
    // For some classes the class alone does not decide: an obstruction alerts in category 4 but
    // not in category 1. A missing category, or one that cannot be read as a number, does not
    // alert either.
    const Case cases[] = {
        {"rock", object(153), true},
        {"obstruction of category 4", object(86, {{42, 4}}), true},
        {"obstruction of category 1", object(86, {{42, 1}}), false},
        {"obstruction of no category", object(86), false},
        {"obstruction of a category that is no number", object(86, {{42, QStringLiteral("four")}}), false},
        {"mooring of category 7", object(84, {{40, 7}}), true},
        {"engine class of sub-kind 2", object(8200, {{8196, 2}}), true},
        {"sounding", object(129), false},
        {"class unreadable", unreadable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check->filterAlertObject(c.object), c.alerting);
    }

    // The split of the alert objects: depth areas to the contour alarm, special areas to theirs.
    GroundingCheck::Objects objects{
        object(42), object(112), object(43, {{56, QVariantList{28}}}), object(43, {{131, 4}}), object(153), unreadable};
    const auto settings = check->currentSettings();
    check->processCrosingSafetyContour(settings, objects);
    // Only the object of class 42 is taken out, so six become five.
    EXPECT_EQ(objects.size(), 5u);
    // Takes out the object of class 112 and both of class 43, which leaves two of the five. It
    // works on the same list, so it sees only what the contour step left.
    check->processSpecialConditionArea(settings, objects);
    ASSERT_EQ(objects.size(), 2u) << "the rock and the unreadable object";
    int code = 0;
    EXPECT_TRUE(objects[0]->getFeatureClass(code));
    EXPECT_EQ(code, 153);
    EXPECT_EQ(objects[1], unreadable);
    // The warning's hazard key and the special area's share 3035 but are two alerts.
    EXPECT_TRUE(env.alerts->alert("Special area", 3035));
    EXPECT_TRUE(env.alerts->alert("Crossing safety contour", 3031));
    // The rock is still in the list, yet no hazard is raised for it: neither of the two steps
    // called here does that.
    EXPECT_FALSE(env.alerts->alert("Navigational hazard", 3035));
}

// The chart marks as dangers what the Hazards list holds, from the same check: a rock the zone
// ahead finds beside the track, where no alert stands for it, is marked nowhere; the one on the
// track is marked with its alert; once both are astern (still in the zone) neither is. The zone
// is drawn all along.
TEST_F(GroundingTest, TheChartMarksTheHazardsTheListHolds)
{
    // Both rocks are 0.5 NM ahead, one of them 300 m off the track. That is inside the zone's half
    // width of about 496 m but outside the narrower strip along the track that alerts are raised
    // for.
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm, 300.0), point(kRock, 0.5 * kNm)});
    steer(0.0);
    // Compares by the objects' own equality and not by pointer, and without regard to order,
    // because the drawing may hold other instances of the same chart objects.
    const auto sameObjects = [](const GroundingCheck::Objects& listed, const auto& marked) {
        return listed.size() == marked.size() && std::all_of(marked.begin(), marked.end(), [&](const auto& m) {
                   return std::any_of(listed.begin(), listed.end(),
                                      [&](const IChartObjectSP& l) { return m->isEqual(l); });
               });
    };
    struct Case
    {
        const char* what;
        double ahead;  // NM from the chart's place
        size_t listed;
    };
    // At 0.6 NM the ship is 0.1 NM, or 185 m, past the rocks. The farther one is then about 352 m
    // away, still within the half disc of 496 m astern, so the engine finds both although neither
    // is ahead.
    const Case cases[] = {{"both ahead, one on the track", 0.0, 1u}, {"both just astern", 0.6, 0u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(moveTo(relative(kCheckAt, 0.0, c.ahead * kNm, 0.0)));
        const auto results = std::dynamic_pointer_cast<sim::FakeGroundingCheckResults>(main->groundingResults());
        ASSERT_TRUE(results);
        // Makes sure the search itself found both rocks. Otherwise an empty list would pass the
        // second case without showing that anything was left out.
        ASSERT_EQ(results->hazards().size(), 2u) << "the zone ahead found both";
        const sim::GroundingPicture drawn = main->snapshot().grounding;
        EXPECT_FALSE(drawn.zone.empty());
        EXPECT_EQ(check->hazardObjects().size(), c.listed);
        EXPECT_TRUE(sameObjects(check->hazardObjects(), drawn.hazards))
            << drawn.hazards.size() << " marked, " << check->hazardObjects().size() << " listed";
    }
}

// A line touches the zone only where it runs through it; an area (its outline closed) also where
// it holds the zone. Each alerting class that may be a line or an area, both ways, round the zone;
// the classes that are only ever lines, also closed round it.
TEST_F(GroundingTest, LinesTouchTheZoneOnlyWhereTheyRunThroughIt)
{
    chart(kAt, 0.0, {});
    steer(0.0);
    double width = 0.0;
    ASSERT_TRUE(ship->getManeurZoneWidth(0, width));
    // Half the manoeuvring width reaches the edge of the zone, and another 100 m keeps the shapes
    // clear of it.
    const double side = width / 2.0 + 100.0;
    const auto at = [&](double ahead, double across) {
        const QGeoCoordinate p = relative(kAt, 0.0, ahead, across);
        // Chart geometry has longitude as x and latitude as y, the reverse of the order in which a
        // coordinate is constructed.
        return QPointF(p.longitude(), p.latitude());
    };
    // A bay's shore round the zone, 100 m clear of its sides and 1 NM beyond its end: closed by
    // its chord astern it would hold the whole zone.
    const std::vector<QPointF> round{at(-200, -side), at(2 * kNm, -side), at(2 * kNm, side), at(-200, side)};
    // Repeating the first point closes the shape. One case passes this ring as a line, to show
    // that the declared type decides and not whether the ends meet.
    std::vector<QPointF> ring = round;
    ring.push_back(round.front());
    // Crosses the track half a mile ahead with both ends outside the zone, so only the segment
    // between them touches it, not its points.
    const std::vector<QPointF> across{at(0.5 * kNm, -side), at(0.5 * kNm, side)};
    using Geometry = sim::FeatureGeometry;
    struct Case
    {
        const char* what;
        int classCode;
        std::map<int, QVariant> attributes;
        std::vector<QPointF> points;
        Geometry::Type type;
        const char* alert;  // raised when the object touches the zone; nullptr: it does not
    };
    const char* const hazard = "Navigational hazard";
    // Most classes come in pairs with the same points, differing only in geometry type. The line
    // that runs round the zone is no hit, while the area that holds the zone is.
    const Case cases[] = {
        {"coastline round the zone", 30, {}, round, Geometry::Line, nullptr},
        {"depth contour round the zone", 43, {}, round, Geometry::Line, nullptr},
        {"depth contour closed round the zone (an island's)", 43, {}, ring, Geometry::Line, nullptr},
        {"submarine cable round the zone", 22, {}, round, Geometry::Line, nullptr},
        {"coastline across the zone", 30, {}, across, Geometry::Line, hazard},
        {"bridge as a line", 11, {}, round, Geometry::Line, nullptr},
        {"bridge as an area", 11, {}, round, Geometry::Area, hazard},
        {"canal as a line", 23, {}, round, Geometry::Line, nullptr},
        {"canal as an area", 23, {}, round, Geometry::Area, hazard},
        {"conveyor as a line", 34, {}, round, Geometry::Line, nullptr},
        {"conveyor as an area", 34, {}, round, Geometry::Area, hazard},
        {"dam as a line", 38, {{20, 3}}, round, Geometry::Line, nullptr},
        {"dam as an area", 38, {{20, 3}}, round, Geometry::Area, hazard},
        {"depth area as a line", 42, {}, round, Geometry::Line, nullptr},
        {"depth area as an area", 42, {}, round, Geometry::Area, "Crossing safety contour"},
        {"floating dock as a line", 57, {}, round, Geometry::Line, nullptr},
        {"floating dock as an area", 57, {}, round, Geometry::Area, hazard},
        {"gate as a line", 61, {}, round, Geometry::Line, nullptr},
        {"gate as an area", 61, {}, round, Geometry::Area, hazard},
        {"land area as a line", 71, {}, round, Geometry::Line, nullptr},
        {"land area as an area", 71, {}, round, Geometry::Area, hazard},
        {"land area as a line across the zone", 71, {}, across, Geometry::Line, hazard},
        {"marine farm as a line", 82, {}, round, Geometry::Line, nullptr},
        {"marine farm as an area", 82, {}, round, Geometry::Area, "Special area"},
        {"mooring as a line", 84, {{40, 7}}, round, Geometry::Line, nullptr},
        {"mooring as an area", 84, {{40, 7}}, round, Geometry::Area, hazard},
        {"obstruction as a line", 86, {{42, 4}}, round, Geometry::Line, nullptr},
        {"obstruction as an area", 86, {{42, 4}}, round, Geometry::Area, hazard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The qualified name is needed: the variable being declared already hides the function of
        // the same name within its own initializer.
        auto object = groundingtest::object(c.classCode, c.attributes, c.points);
        object->geometry.type = c.type;
        engine().scriptResults(std::vector<IChartObjectSP>{object});
        const size_t from = mark();
        ASSERT_TRUE(moveTo(kAt));
        EXPECT_EQ(check->maneurZoneObjects().size(), c.alert ? 1u : 0u);
        // All three titles are looked at in every case, so an object that raises the wrong alert
        // fails too. A raise is expected for each hit, even where the case before left the same
        // alert standing.
        for (const char* title : {hazard, "Crossing safety contour", "Special area"})
            EXPECT_EQ(!calls("raise", title, from).empty(), c.alert && std::string(c.alert) == title) << title;
    }
}

TEST_F(GroundingTest, ObjectsWithUnreadableCoordinatesAreLeftOut)
{
    chart(kCheckAt, 0.0, {});
    steer(0.0);
    // The objects differ only in longitude, which is not a number in the first. The good one lies
    // 0.005° north of own ship, 0.3 NM ahead on the track, so leaving out the bad object must not
    // cost the hit on its neighbour.
    engine().scriptResults(std::vector<IChartObjectSP>{object(153, {}, {QPointF(qQNaN(), 54.205)}),
                                                       object(153, {}, {QPointF(3.1, 54.205)})});
    ASSERT_TRUE(moveTo(kCheckAt));
    EXPECT_EQ(check->maneurZoneObjects().size(), 1u);
    EXPECT_TRUE(env.logged("chart object with unreadable coordinates left out"));
}

// Shutting down empties the lists and the stored result but does not stop later positions from
// being checked. Such a check stores its result, finds nothing to alert on and so rectifies what
// was raised before.
TEST_F(GroundingTest, AfterShutdownChecksRunButRectifyEveryAlert)
{
    // One object for each kind of alert: a depth area, a rock and a restricted area, all on the
    // track, so that all three alerts stand before the shutdown.
    chart(kCheckAt, 0.0,
          {square(R"({"class": "DEPARE", "DRVAL1": 3.0})", 0.8 * kNm, 0, 200), point(kRock, 0.5 * kNm),
           square(R"({"class": "RESARE"})", 0.5 * kNm, 0, 300)});
    steer(0.0);
    ASSERT_TRUE(moveTo(kCheckAt));
    ASSERT_EQ(check->maneurZoneObjects().size(), 3u);
    check->shutdown();
    EXPECT_TRUE(check->alertObjects().empty());
    EXPECT_TRUE(check->maneurZoneObjects().empty());
    std::shared_ptr<GroundingCheckParameters> parameters;
    std::shared_ptr<IGroundingCheckResults> results;
    check->getLastGroundingCheckResults(parameters, results);
    EXPECT_FALSE(parameters || results);

    // Marked after the shutdown, so the single rectify call expected for each title is the later
    // check's own.
    const size_t from = mark();
    ASSERT_TRUE(moveTo(kCheckAt));
    for (const char* title : {"Crossing safety contour", "Navigational hazard", "Special area"})
        EXPECT_EQ(calls("rectify", title, from).size(), 1u) << title;
    EXPECT_TRUE(check->maneurZoneObjects().empty());
    check->getLastGroundingCheckResults(parameters, results);
    EXPECT_TRUE(results) << "a later check stores its result";
}

// One check held in the engine, nine positions meanwhile: one more check, with the last of
// them; nothing the GUI thread asks waits for the held check.
TEST_F(GroundingTest, ConcurrentPositionsWhileTheEngineIsHeld)
{
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm)});
    steer(0.0);
    auto gate = std::make_shared<sim::Gate>();
    engine().setGate(gate);
    QSignalSpy finished(check, &korvel::ecs::GroundingCheckBase::groundingCheckFinished);
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude(), 0, 0, 0, 0);
    // The positions below must arrive while the first check is inside the engine. Without this
    // wait some could come before it starts, and the number of runs would vary.
    ASSERT_TRUE(gate->waitHeld());
    QGeoCoordinate last;
    for (int i = 1; i <= 9; ++i) {
        last = GroundingTest::relative(kCheckAt, 0.0, i * 100.0, 0);
        ship->SetPosition(last.latitude(), last.longitude(), 0, 0, 0, 0);
    }
    std::shared_ptr<GroundingCheckParameters> parameters;
    std::shared_ptr<IGroundingCheckResults> results;
    // The gate is still closed and only this thread opens it, further down. If any of these calls
    // waited for the running check, the test would hang here.
    check->getLastGroundingCheckResults(parameters, results);
    EXPECT_FALSE(results);
    EXPECT_TRUE(check->alertObjects().empty());
    EXPECT_EQ(check->catzoc(), 6);
    set(S::ALERT_PRIORITY, 1);
    set(S::ALERT_PRIORITY, 0);
    EXPECT_EQ(engine().runs().size(), 1u);

    gate->open();
    // Two finished checks account for all ten positions: the one that was held, and one for the
    // latest of the nine that came meanwhile.
    ASSERT_TRUE(waitFor(finished, 2));
    // Leaves time for a third check that should not exist, and delivers its signal if there is
    // one, before the runs are counted.
    QThread::msleep(50);
    QCoreApplication::sendPostedEvents(check, QEvent::MetaCall);
    const auto runs = engine().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].thread, runs[1].thread);
    // The second check's zone starts beside the last position.
    EXPECT_NEAR(distanceM(last, runs[1].parameters.zone.front()), runs[1].parameters.halfWidthNm * kNm, 15.0);
    EXPECT_EQ(finished.count(), 2);
}

// Shutting down while one check is held in the engine and another waits: the running one is
// allowed to end, the waiting one is not started, and no result can be read afterwards.
TEST_F(GroundingTest, ConcurrentShutdownDropsTheWaitingCheckAndWaitsForTheRunningOne)
{
    chart(kCheckAt, 0.0, {point(kRock, 0.5 * kNm)});
    steer(0.0);
    auto gate = std::make_shared<sim::Gate>();
    engine().setGate(gate);
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude(), 0, 0, 0, 0);
    ASSERT_TRUE(gate->waitHeld());
    // This position comes while the first check is held, so its check can only wait. It is the one
    // the shutdown has to drop.
    ship->SetPosition(kCheckAt.latitude(), kCheckAt.longitude() + 0.001, 0, 0, 0, 0);
    // The shutdown blocks this thread until the running check ends, so the gate has to be opened
    // from another one. The delay lets the shutdown begin its wait first, and opening the gate
    // before the call would let the waiting check run.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate->open();
    });
    check->shutdown();
    opener.join();
    const auto runs = engine().runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].results) << "the running check finished before shutdown returned";
    std::shared_ptr<GroundingCheckParameters> parameters;
    std::shared_ptr<IGroundingCheckResults> results;
    check->getLastGroundingCheckResults(parameters, results);
    // The running check did produce a result, as the line on its run shows, but it is no longer
    // handed out once the shutdown has returned.
    EXPECT_FALSE(results);
}

}  // namespace
