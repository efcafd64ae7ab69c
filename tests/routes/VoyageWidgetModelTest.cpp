// The voyage widget's model over the voyage processor and the engine stand-in: rows per waypoint,
// the figures of the moment, the depths and the waypoint to steer to.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>

#include <cmath>

#include <GeographicLib/Geodesic.hpp>

#include "ActiveVoyage.h"
#include "FakeSdkManager.h"
#include "VoyageFixture.h"
#include "routes/VoyageWidgetModel.h"
#include "sdk/StartVoyageResult.h"
#include "settings/EcsSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace voyagetest;
using korvel::ecs::gui::VoyageWidgetModel;
using korvel::ecs::settings::EcsSettings;
using Model = VoyageWidgetModel;

struct VoyageWidgetModelTest : VoyageFixture
{
    // Held by pointer so that SetUp can build it after the base fixture is ready and TearDown can
    // destroy it before that fixture goes.
    std::unique_ptr<VoyageWidgetModel> model;

    void SetUp() override
    {
        VoyageFixture::SetUp();
        // One hour in milliseconds: the timer does not fire within a test, so a count of one
        // signal after one tracking step holds.
        voyage->setIntervalMs(3'600'000);
        model = std::make_unique<VoyageWidgetModel>();
        model->initialize();
    }
    void TearDown() override
    {
        // The model goes first, while the processor and the environment it was initialized against
        // still exist.
        model.reset();
        VoyageFixture::TearDown();
    }

    // One tracking step with these parameters.
    std::shared_ptr<sim::FakeVoyageParameters> track(std::map<int, QVariant> values)
    {
        // The returned pointer is the same object the engine was given, so a test can still fill
        // in more, such as waypointTime, after the step has run.
        auto p = std::make_shared<sim::FakeVoyageParameters>();
        p->values = std::move(values);
        engine.scriptVoyageParameters(true, p);
        // Invoked by name on the test's own thread, so the call is direct: the step is complete
        // when track() returns and the figures can be read without waiting.
        QMetaObject::invokeMethod(voyage, "trackVoyage");
        return p;
    }
    QVariant at(int row, int role) const { return model->index(row).data(role); }
};

// Degrees true, 0 up to 360, and nautical miles on the ellipsoid.
double geodesicBearing(const QGeoCoordinate& from, const QGeoCoordinate& to)
{
    double metres = 0, azimuth = 0, back = 0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude(), from.longitude(), to.latitude(), to.longitude(), metres,
                                             azimuth, back);
    // Inverse gives azimuths from -180 to 180, so the western half is shifted: -10 becomes 350,
    // while 90 stays as it is.
    return azimuth < 0 ? azimuth + 360.0 : azimuth;
}
double geodesicNm(const QGeoCoordinate& from, const QGeoCoordinate& to)
{
    double metres = 0;
    // The overload that ends with the distance skips both azimuths. It answers in metres, and a
    // nautical mile is 1852 m.
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude(), from.longitude(), to.latitude(), to.longitude(), metres);
    return metres / 1852.0;
}

// Within a minute of now + seconds: the texts show minutes only.
::testing::AssertionResult isTimeAfterNow(const QString& text, qint64 seconds)
{
    // The text carries no seconds, so it parses as the full minute in local time. A text such as
    // "N/D" gives an invalid QDateTime and is reported as such rather than as a huge offset.
    const QDateTime shown = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm"));
    if (!shown.isValid())
        return ::testing::AssertionFailure() << "not a time: " << text.toStdString();
    // Dropping the seconds can cost 59 s: an estimate of 10:00:59 is shown as 10:00. The limit of
    // 61 leaves about two seconds for the clock to move on between the model's reading and this
    // one.
    const qint64 off = std::llabs(QDateTime::currentDateTime().addSecs(seconds).secsTo(shown));
    if (off > 61)
        return ::testing::AssertionFailure() << text.toStdString() << " is " << off << " s off";
    return ::testing::AssertionSuccess();
}

TEST_F(VoyageWidgetModelTest, WithoutAVoyageEveryFigureHasItsNoDataValue)
{
    // The tester watches the model's signals and structure for the whole test, and in Fatal mode a
    // broken model contract aborts the run at once.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->voyageName(), "Unknown");
    EXPECT_EQ(model->destination(), "Unknown");
    EXPECT_EQ(model->voyageDistance(), 0.0);
    EXPECT_EQ(model->maxSpeed(), 0.0);
    EXPECT_EQ(model->maxDepth(), 0.0);
    EXPECT_TRUE(model->getWpList().isEmpty());
    EXPECT_EQ(model->voyageCheckStatus(), 0);
    // NaN compares unequal to itself, so these figures need isnan rather than EXPECT_EQ. NaN keeps
    // "no data" apart from a real 0, such as a bearing due north.
    for (double value :
         {model->distanceToEnd(), model->xtdPort(), model->xtdStbd(), model->currentLagDirection(),
          model->nextLagDirection(), model->bearingToNextWp(), model->distanceToWOL(), model->nextLegDistance()})
        EXPECT_TRUE(std::isnan(value));
    // With no voyage the index is 0. During a voyage whose next waypoint is not given it is -1, as
    // FiguresOfTheMoment checks.
    EXPECT_EQ(model->wpIndex(), 0);
    EXPECT_EQ(model->nextWpIndex(), 0);
    EXPECT_EQ(model->xtd(), 0.0);
    EXPECT_EQ(model->secsToNextPoint(), 0);
    EXPECT_EQ(model->secsToEnd(), 0);
    EXPECT_EQ(model->etaTime(), "N/D");
    EXPECT_EQ(model->etaDate(), "N/D");
    // With no voyage a choice is logged and refused before it reaches the engine, so the journal
    // holds no stop.
    model->newWaypointSelected(1);
    EXPECT_TRUE(env.logged("voyage is not active"));
    EXPECT_TRUE(env.sdk->journal().entries(QStringLiteral("IRoutesManager::stopVoyage")).empty());
}

// The course change at a waypoint is the turn the ship makes, also across north.
TEST_F(VoyageWidgetModelTest, CourseChangeIsTheSignedTurn)
{
    struct Case
    {
        const char* what;
        QGeoCoordinate a, b, c;
        double turn;
    };
    // Plain subtraction fails across north: 9.2 - 350.8 = -341.6, which has to be brought into the
    // half circle as about 18.4. The exact courses give 18.3, positive to starboard, and the
    // mirrored route gives the same turn with a minus sign.
    const Case cases[] = {
        {"350.8° to 9.2°", {54.489, 2.95}, {54.498, 2.9475}, {54.507, 2.95}, 18.3},
        {"9.2° to 350.8°", {54.489, 2.95}, {54.498, 2.9525}, {54.507, 2.95}, -18.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto route = corner();
        route->waypoints[0].position = c.a;
        route->waypoints[1].position = c.b;
        route->waypoints[2].position = c.c;
        activateSettled(route);
        // Row 1 is the middle waypoint, the one place on a three-point route where a course
        // changes.
        EXPECT_NEAR(at(1, Model::DiffCourseRole).toDouble(), c.turn, 0.1);
        // The voyage has to be over before the next case activates its route. ASSERT ends the test
        // here if it is not, rather than letting the next case compare against the old rows.
        voyage->deactivateVoyage();
        settle();
        ASSERT_TRUE(routetest::waitUntil([&] { return !voyage->isVoyageActivated(); }));
    }
}

TEST_F(VoyageWidgetModelTest, RowsOfTheVoyage)
{
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto route = corner();
    // The planned speed of 9 shows in row 0, and the larger speedScale of 14 is what maxSpeed has
    // to pick up.
    route->waypoints[0].plannedSpeed = 9.0;
    route->waypoints[1].stayTime = 600;
    // Row 2 shows its stay as -1 because the voyage ends there, yet these 60 seconds still count
    // in its departure time further down.
    route->waypoints[2].stayTime = 60;
    route->waypoints[1].speedScale = 14.0;
    route->checkStatus = RCS_Alarm;
    activateSettled(route);
    ASSERT_EQ(model->rowCount(), 3);
    const QGeoCoordinate a(54.0, 3.0), b(54.0, 3.1), c(54.1, 3.1);
    // The expected legs use the same spherical distance as the rows, about 3.53 and 6.00 NM, which
    // is why EXPECT_DOUBLE_EQ can be used. An ellipsoidal distance would differ by far more than
    // rounding.
    const double leg1 = a.distanceTo(b) / 1852, leg2 = b.distanceTo(c) / 1852;
    using M = VoyageWidgetModel;
    EXPECT_EQ(at(0, M::StartDistanceRole).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(at(1, M::StartDistanceRole).toDouble(), leg1);
    EXPECT_DOUBLE_EQ(at(2, M::StartDistanceRole).toDouble(), leg1 + leg2);
    EXPECT_DOUBLE_EQ(at(1, M::DistanceRole).toDouble(), leg2);
    // No leg leaves the last waypoint, so its distance and course are invalid variants, not zeros.
    EXPECT_FALSE(at(2, M::DistanceRole).isValid());
    EXPECT_DOUBLE_EQ(at(0, M::CourseRole).toDouble(), a.azimuthTo(b));
    EXPECT_FALSE(at(2, M::CourseRole).isValid());
    // From about 90° to 0°: a turn to port.
    EXPECT_NEAR(at(1, M::DiffCourseRole).toDouble(), -90.0, 0.1);
    EXPECT_EQ(at(0, M::DiffCourseRole).toDouble(), 0.0);
    EXPECT_EQ(at(2, M::DiffCourseRole).toDouble(), 0.0);
    EXPECT_EQ(at(0, M::StayTimeRole).toInt(), -1);
    EXPECT_EQ(at(1, M::StayTimeRole).toInt(), 600);
    EXPECT_EQ(at(2, M::StayTimeRole).toInt(), -1);
    EXPECT_EQ(at(0, M::SpeedRole).toDouble(), 9.0);
    EXPECT_EQ(at(2, M::NameRole).toString(), "North End");
    EXPECT_EQ(at(0, M::DepthRole).toDouble(), 0.0);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(at(row, M::EtaRole).toString(), "N/D") << "no parameters yet";
        EXPECT_EQ(at(row, M::EtdRole).toString(), "N/D");
    }
    EXPECT_DOUBLE_EQ(model->voyageDistance(), leg1 + leg2);
    EXPECT_EQ(model->maxSpeed(), 14.0);
    EXPECT_EQ(model->voyageName(), "Corner");
    EXPECT_EQ(model->destination(), "North End");
    EXPECT_EQ(model->voyageCheckStatus(), RCS_Alarm);
    EXPECT_EQ(model->getWpList(), (QStringList{"1", "2", "North End"}));

    // The spies start after the activation, so they count what the tracking step alone causes.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy published(model.get(), &VoyageWidgetModel::voyageParametersChanged);
    auto p = std::make_shared<sim::FakeVoyageParameters>();
    // The callback gives the time from now to a waypoint and returns false where there is none.
    // Index 1 gets 3,600,000 ms, one hour, index 2 gets two hours, and index 0 is refused, which
    // the model shows as "N/D".
    p->waypointTime = [](int index, int64_t& ms) {
        ms = index * 3'600'000;
        return index >= 1;
    };
    engine.scriptVoyageParameters(true, p);
    QMetaObject::invokeMethod(voyage, "trackVoyage");
    ASSERT_EQ(published.count(), 1);
    // One signal has to span rows 0 to 2 and name just the two time roles. The vectors are
    // compared element by element, so the order of the roles matters too.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), (QVector<int>{M::EtdRole, M::EtaRole}));
    EXPECT_EQ(at(0, M::EtaRole).toString(), "N/D") << "the first row has none";
    EXPECT_TRUE(isTimeAfterNow(at(1, M::EtaRole).toString(), 3600));
    // Departure is arrival plus the stay: 3600 + 600 seconds for row 1, and 7200 + 60 for the last
    // row.
    EXPECT_TRUE(isTimeAfterNow(at(1, M::EtdRole).toString(), 3600 + 600));
    EXPECT_TRUE(isTimeAfterNow(at(2, M::EtdRole).toString(), 7200 + 60));

    // The end of the voyage takes its rows and figures.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    voyage->deactivateVoyage();
    settle();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(std::isnan(model->distanceToEnd()));
}

TEST_F(VoyageWidgetModelTest, AOneWaypointVoyage)
{
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto route = corner();
    // The single waypoint is the first and the last at once, so the rules for both ends meet in
    // one row: start distance 0, no leg, no turn and no stay.
    route->waypoints.resize(1);
    activateSettled(route);
    ASSERT_EQ(model->rowCount(), 1);
    using M = VoyageWidgetModel;
    EXPECT_EQ(at(0, M::StartDistanceRole).toDouble(), 0.0);
    EXPECT_FALSE(at(0, M::DistanceRole).isValid());
    EXPECT_FALSE(at(0, M::CourseRole).isValid());
    EXPECT_EQ(at(0, M::StayTimeRole).toInt(), -1);
    EXPECT_EQ(at(0, M::DiffCourseRole).toDouble(), 0.0);
    EXPECT_EQ(model->voyageDistance(), 0.0);
    EXPECT_EQ(model->destination(), "Unknown") << "its only waypoint has no name";
}

// Own ship under way along the first leg, its fixes given to own ship as the sensor intake gives
// them, the tracking timer far off: after each fix the figures taken from own ship (the distance
// to the end, to the wheel-over line, the bearing to the waypoint) are those of where it is now.
TEST_F(VoyageWidgetModelTest, FiguresTakenFromOwnShipFollowEachFix)
{
    activateSettled(corner());
    const QGeoCoordinate wp1(54.0, 3.1), wp2(54.1, 3.1);
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        const QGeoCoordinate here(54.0, 3.02 + 0.003 * step);  // about 0.1 NM a fix, on the leg
        moveShip(here.latitude(), here.longitude(), 10.0, 90.0);
        // What is left of the first leg plus the whole second leg. At step 0 that is about 2.83 +
        // 6.01 = 8.84 NM.
        const double toEnd = geodesicNm(here, wp1) + geodesicNm(wp1, wp2);
        // A fix may reach the model with a delay, hence the wait. The tolerance of 0.001 NM is far
        // below the 0.1 NM between fixes, so figures left over from the previous fix cannot pass.
        EXPECT_TRUE(testsupport::waitFor([&] { return std::abs(model->distanceToEnd() - toEnd) <= 0.001; }))
            << "to the end " << model->distanceToEnd() << " NM, from own ship now " << toEnd;
        // The wheel-over line of the right-angled turn lies its radius (0.1 NM) before the waypoint.
        EXPECT_NEAR(model->distanceToWOL(), geodesicNm(here, wp1) - 0.1, 0.002);
        // Read without a further wait: the bearing has to be up to date as soon as the distance to
        // the end is.
        EXPECT_NEAR(model->bearingToNextWp(), geodesicBearing(here, wp1), 1e-9);
    }
}

TEST_F(VoyageWidgetModelTest, FiguresOfTheMoment)
{
    activateSettled(corner());
    // Built from local time, so the "14:35" expected below holds in any time zone.
    const unsigned long eta =
        static_cast<unsigned long>(QDateTime(QDate(2031, 2, 7), QTime(14, 35), Qt::LocalTime).toMSecsSinceEpoch());
    // The raw values need treatment on the way out: courses of -10 and 370 wrap to 350 and 10, and
    // 3,600,999 ms is cut down to 3600 s, not rounded up.
    const auto p = track({{VP_NextWaypoint, 2},
                          {VP_CrossTrack, -0.04},
                          {VP_DistanceToEnd, 1.5},
                          {VP_EtaMs, QVariant::fromValue(eta)},
                          {VP_DistanceToWheelOver, 0.3},
                          {VP_CurrentLegCourse, -10.0},
                          {VP_TimeToWheelOverMs, 125'900},
                          {VP_TimeToEndMs, 3'600'999},
                          {VP_NextLegCourse, 370.0},
                          {VP_NextLegLength, 2.25}});
    // Set after the step has run, so the expected 300 s shows that the time is asked for when the
    // figure is read. 300,900 ms again loses its fraction, and using the wheel-over time instead
    // would give 125.
    p->waypointTime = [](int index, int64_t& ms) {
        ms = 300'900;
        return index == 2;
    };
    EXPECT_EQ(model->distanceToEnd(), 1.5);
    EXPECT_EQ(model->wpIndex(), 1);
    EXPECT_EQ(model->nextWpIndex(), 2);
    EXPECT_EQ(model->xtd(), -0.04);
    EXPECT_EQ(model->xtdPort(), 0.1);
    EXPECT_EQ(model->xtdStbd(), 0.1);
    EXPECT_EQ(model->currentLagDirection(), 350.0);
    EXPECT_EQ(model->nextLagDirection(), 10.0);
    EXPECT_EQ(model->distanceToWOL(), 0.3);
    // To the waypoint itself, not to its wheel-over line (code 13).
    EXPECT_EQ(model->secsToNextPoint(), 300);
    EXPECT_EQ(model->secsToEnd(), 3600);
    EXPECT_EQ(model->nextLegDistance(), 2.25);
    EXPECT_EQ(model->etaTime(), "14:35");
    // This figure comes from own ship's position and the waypoint's coordinates, not from the
    // engine's parameters.
    EXPECT_NEAR(model->bearingToNextWp(), geodesicBearing(ownShip()->position(), QGeoCoordinate(54.1, 3.1)), 1e-9);

    struct Format
    {
        int setting;
        const char* date;
    };
    // Setting 7 has no format of its own and shows the same as 0. No tracking step runs in
    // between, so the date has to be formatted anew at each call.
    for (const Format& f :
         {Format{0, "07.02.2031"}, Format{1, "2031.02.07"}, Format{2, "02.07.2031"}, Format{7, "07.02.2031"}}) {
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UNITS_DATE_FORMAT, f.setting, false);
        EXPECT_EQ(model->etaDate(), f.date);
    }

    // Without a fix there is no bearing rather than a bearing of 0°.
    ownShip()->setNoPosition();
    EXPECT_TRUE(std::isnan(model->bearingToNextWp()));

    // Without code 0 the ship comes from nowhere known.
    track({{VP_CrossTrack, 0.01}, {VP_TimeToEndMs, 5}});
    EXPECT_EQ(model->wpIndex(), -1);
    EXPECT_TRUE(std::isnan(model->xtdPort()));
    EXPECT_EQ(model->etaTime(), "N/D");
    // A value of another type than the engine's counts as not given.
    track({{VP_NextWaypoint, 2.0}, {VP_DistanceToEnd, QStringLiteral("nan")}, {VP_TimeToEndMs, 7.5}});
    EXPECT_EQ(model->wpIndex(), -1);
    EXPECT_TRUE(std::isnan(model->distanceToEnd()));
    EXPECT_EQ(model->secsToEnd(), 0);
}

TEST_F(VoyageWidgetModelTest, DepthsArriveForTheVoyageShown)
{
    // A depth area around each waypoint of the corner route.
    QString features;
    // Three different depths, with the greatest in the middle, show that each row gets its own
    // value and that maxDepth is neither the first nor the last.
    const double depths[] = {12.5, 30.0, 8.0};
    const QGeoCoordinate points[] = {{54.0, 3.0}, {54.0, 3.1}, {54.1, 3.1}};
    for (int i = 0; i < 3; ++i) {
        const double lat = points[i].latitude(), lon = points[i].longitude();
        // Each area is a square of 0.02° around its waypoint, written longitude first and closed
        // by repeating the first corner. The waypoints lie 0.1° apart, so no two areas overlap and
        // each waypoint has one depth.
        features +=
            QStringLiteral(
                R"(%1{"type": "Feature", "id": %2, "properties": {"class": "DEPARE", "DRVAL1": %3, "DRVAL2": 50.0},
          "geometry": {"type": "Polygon", "coordinates": [[[%4, %5], [%6, %5], [%6, %7], [%4, %7], [%4, %5]]]}})")
                .arg(i ? "," : "")
                .arg(i + 1)
                .arg(depths[i])
                .arg(lon - 0.01)
                .arg(lat - 0.01)
                .arg(lon + 0.01)
                .arg(lat + 0.01);
    }
    const QString cell = QStringLiteral(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ5DEP01", "edition": 1, "update": 0, "compilationScale": 22000,
           "bounds": {"south": 53.9, "west": 2.9, "north": 54.2, "east": 3.2}},
  "features": [%1]})")
                             .arg(features);
    QString error;
    auto read = sim::ChartStore::readCell(cell.toUtf8(), QStringLiteral("Test"), &error);
    ASSERT_TRUE(read) << error.toStdString();
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Test");
    dataset->cells.push_back(read);
    env.sdk->fakeSencManager().setChartStore(
        std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset}));

    // A voyage that ends before its depths arrive keeps none of them.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    auto route = corner();
    // The engine's own answer is scripted as a refusal, and the two results that matter are handed
    // in by hand below, back to back, so the voyage ends before the test gives its depths time to
    // arrive.
    engine.scriptStartResult(SVR_NoShipPosition);
    ASSERT_TRUE(voyage->activateVoyage(route, 0));
    voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
    voyage->onVoyageActivated(static_cast<StartVoyageResult>(SVR_AnotherRouteActivated));
    settle();
    // Gives late depths a chance to turn up. Without this pause the zero count below could pass
    // just because nothing had arrived yet.
    QTest::qWait(50);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->maxDepth(), 0.0);
    // Withdraws the scripted refusal so that the same route can now be activated.
    engine.scriptStartResult(std::nullopt);

    activateSettled(route);
    // The wait ends at the first positive depth, and all three rows are checked right after it, so
    // the depths have to be taken over together.
    ASSERT_TRUE(routetest::waitUntil([&] { return model->maxDepth() > 0.0; }));
    using M = VoyageWidgetModel;
    EXPECT_EQ(at(0, M::DepthRole).toDouble(), 12.5);
    EXPECT_EQ(at(1, M::DepthRole).toDouble(), 30.0);
    EXPECT_EQ(at(2, M::DepthRole).toDouble(), 8.0);
    EXPECT_EQ(model->maxDepth(), 30.0);
    ASSERT_GE(changed.count(), 1);
    // The last change is examined because the activation itself may have announced others before
    // it.
    EXPECT_EQ(changed.last().at(2).value<QVector<int>>(), QVector<int>{M::DepthRole});
}

TEST_F(VoyageWidgetModelTest, UnitChangesRedrawTheRows)
{
    activateSettled(corner());
    // Created after the activation, so the reset that brings in the rows is not counted.
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    // Three unit settings give three resets. The palette set afterwards has no bearing on the rows
    // and must not add a fourth.
    for (auto key : {EcsSettings::UNITS_DISTANCE, EcsSettings::UNITS_DEPTH, EcsSettings::UNITS_VESSEL_SPEED})
        ecs->setSetting(key, 1, false);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 1, false);
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(model->rowCount(), 3);
}

TEST_F(VoyageWidgetModelTest, ChoosingTheWaypointToSteerTo)
{
    activateSettled(corner());
    // Index 7 lies beyond the three waypoints of the corner route.
    EXPECT_FALSE(model->newWaypointSelected(7));
    // The first waypoint ends no leg: refused with the reason, not taken for "wherever own ship is".
    EXPECT_FALSE(model->newWaypointSelected(0));
    EXPECT_TRUE(
        messages().contains("WP 1 cannot be steered to: the route begins there. Choose WP 2 or a later waypoint."));
    EXPECT_TRUE(model->newWaypointSelected(2));
    settle();
    EXPECT_EQ(engine.voyageNextWaypoint(), 2);
    EXPECT_TRUE(voyage->isVoyageActivated());
    // The one accepted choice stops the running voyage once to start it again towards the new
    // waypoint. A second entry would mean that a refused choice had reached the engine.
    EXPECT_EQ(env.sdk->journal().entries(QStringLiteral("IRoutesManager::stopVoyage")).size(), 1u)
        << "only the waypoint that exists and can be steered to";
}

}  // namespace
