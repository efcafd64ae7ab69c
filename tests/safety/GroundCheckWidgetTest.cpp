// The grounding-check strip: its angles and voyage indications, the hazard marks a finished check
// leaves, and their painting.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "ActiveVoyage.h"
#include "GroundingFixture.h"
#include "common/ViewModelFixture.h"
#include "korvel/routes/Route.h"
#include "routes/VoyageProcessor.h"
#include "safety/GroundCheckWidgetModel.h"
#include "safety/GroundCheckWidgetPainter.h"
#include "sdk/StartVoyageResult.h"
#include "common/TestSupport.h"

// Follows a grounding check from the guard-zone settings and voyage data to coloured lines on a
// strip. The first tests drive the model alone and check its angles and course to steer. The next
// group scripts the objects a check finds, moves own ship to start that check and reads the hazard
// marks, which are bearings relative to the course. The last group hands marks directly to the
// model and has the painter draw them into an image, whose pixel columns show where each mark
// landed.
ECS_STARTS_THREADS;

namespace {

using namespace groundingtest;
using korvel::ecs::gui::GroundCheckWidgetModel;
using korvel::ecs::gui::GroundCheckWidgetPainter;
using Hazard = GroundCheckWidgetModel::Hazard;
namespace clipping = korvel::ecs::clipping;

const QGeoCoordinate kAt(54.2, 3.1);

TEST(GroundCheckWidgetModelTest, AnglesFollowTheGuardZoneAndTheCourseToSteer)
{
    testsupport::HostEnv env;
    env.initializeCore();
    GroundCheckWidgetModel model;
    EXPECT_DOUBLE_EQ(model.scanZoneAngle(), 0);
    EXPECT_TRUE(std::isnan(model.cts()) && std::isnan(model.currentCourse()));
    EXPECT_DOUBLE_EQ(model.ctsRelativeHdg(), 0);
    EXPECT_DOUBLE_EQ(model.widgetScanAngle(), 180);
    EXPECT_FALSE(model.isVoyaging() || model.isTurning());

    auto* settings = env.app->GetSettings()->groundingCheckSettings();
    // The setting is the angle to one side, so the strip's width is worked out from twice its
    // value: 1.25 × 2 × 30 = 75, which the lower bound lifts to 120.
    settings->setSetting(GroundingCheckSettings::GUARD_ZONE_ANGLE, 30);
    model.initialize();
    EXPECT_DOUBLE_EQ(model.scanZoneAngle(), 30);
    EXPECT_DOUBLE_EQ(model.widgetScanAngle(), 120) << "1.25 × 60 raised to 120";
    // The spy starts after the first change, so it counts the settings 80 and 100 but not the
    // repeated 100.
    QSignalSpy angle(&model, &GroundCheckWidgetModel::scanZoneAngleChanged);
    settings->setSetting(GroundingCheckSettings::GUARD_ZONE_ANGLE, 80);
    EXPECT_DOUBLE_EQ(model.widgetScanAngle(), 180) << "1.25 × 160 limited to 180";
    settings->setSetting(GroundingCheckSettings::GUARD_ZONE_ANGLE, 100);
    model.setScanZoneAngle(100);  // no change, no signal
    EXPECT_EQ(angle.count(), 2);
    model.setCtsRelativeHdg(12);
    EXPECT_DOUBLE_EQ(model.widgetScanAngle(), 125) << "after a course-to-steer change: 1.25 × 100, not doubled";
}

TEST(GroundCheckWidgetModelTest, VoyageParametersGiveTheCourseToSteerAndTurns)
{
    testsupport::HostEnv env;
    env.initializeCore();
    GroundCheckWidgetModel model;
    model.initialize();
    model.setCurrentCourse(10);
    auto parameters = std::make_shared<sim::FakeVoyageParameters>();
    // 59999 ms is the largest whole value that still announces a turn, as 60000 further down no
    // longer does. The course of -10 shows the wrap into 0 to 360: cts becomes 350, and relative
    // to a heading of 10 that is 340, given as -20.
    parameters->values = {{VP_TimeToWheelOverMs, 59999}, {VP_Turning, true}, {VP_NextLegCourse, -10.0}};
    QSignalSpy turn(&model, &GroundCheckWidgetModel::prepareToTurn);
    model.onVoyageParametersChanged(parameters);
    EXPECT_EQ(turn.count(), 0) << "no voyage held";

    auto* voyage = env.app->GetVoyageProcessor();
    auto route = std::make_shared<Route>();
    for (double lon : {3.0, 3.1}) {
        Waypoint wp;
        wp.position = QGeoCoordinate(54.0, lon);
        route->waypoints.push_back(wp);
    }
    ASSERT_TRUE(voyage->activateVoyage(route, 0));
    // The test delivers the answer to the activation itself; the model is checked for voyaging
    // only after that.
    voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
    ASSERT_TRUE(model.isVoyaging());
    // A null pointer must be passed over: the single turn signal counted below belongs to the real
    // parameters.
    model.onVoyageParametersChanged(nullptr);
    model.onVoyageParametersChanged(parameters);
    EXPECT_EQ(turn.count(), 1);
    EXPECT_TRUE(model.isTurning());
    EXPECT_DOUBLE_EQ(model.cts(), 350);
    EXPECT_DOUBLE_EQ(model.ctsRelativeHdg(), -20);
    // The model was given a shared pointer, so the value is changed in place and the same object
    // is sent again.
    parameters->values[VP_TimeToWheelOverMs] = 60000;
    model.onVoyageParametersChanged(parameters);
    EXPECT_EQ(turn.count(), 1) << "a minute or more to the wheel-over line";

    voyage->onVoyageDeactivated();
    EXPECT_FALSE(model.isVoyaging());
    EXPECT_TRUE(std::isnan(model.cts()) && std::isnan(model.ctsRelativeHdg()));
    // The voyage has ended, so a new next-leg course must not bring the course to steer back.
    parameters->values[VP_NextLegCourse] = 40.0;
    model.onVoyageParametersChanged(parameters);
    EXPECT_TRUE(std::isnan(model.cts()));
}

class GroundCheckWidgetTest : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        model.initialize();
        chart(kAt, 0.0, {});
        steer(0.0);
    }
    // Own ship at kAt, the scripted objects found; the marks the model makes of the check.
    std::vector<Hazard> marksOf(std::vector<IChartObjectSP> found)
    {
        // The results are scripted and the spy is attached before the move, because the move is
        // what starts the check.
        engine().scriptResults(found);
        QSignalSpy marked(&model, &GroundCheckWidgetModel::newHazards);
        // A new position each time, a metre or so apart, so that a check starts.
        EXPECT_TRUE(moveTo(QGeoCoordinate(kAt.latitude(), kAt.longitude() + 1e-5 * ++m_moves)));
        // Calls queued for the model are posted as MetaCall events. No event loop runs in the
        // test, so they are delivered here before the marks are read.
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        // One signal is expected even when no object gives a mark, which is what lets an empty
        // result replace earlier marks.
        EXPECT_EQ(marked.count(), 1);
        return model.hazards();
    }
    // Distances are in metres from kAt along course 0, with positive across to starboard. The
    // point holds longitude as x and latitude as y.
    QPointF at(double ahead, double across) const
    {
        const QGeoCoordinate p = relative(kAt, 0.0, ahead, across);
        return {p.longitude(), p.latitude()};
    }
    GroundCheckWidgetModel model;

private:
    int m_moves = 0;
};

TEST_F(GroundCheckWidgetTest, MarksOfTheObjectsWithinTheSector)
{
    const double nm = kNm;
    auto rock = object(153, {}, {at(0.5 * nm, 0)});
    auto aside = object(153, {}, {at(0.5 * nm, 0.5 * nm)});  // 45° to starboard: outside 30°
    auto cable = object(21, {}, {at(0.8 * nm, -300), at(0.8 * nm, 300)});  // an open line across
    // In the sector like the cable, yet it leaves no mark: the second mark has the cable's span at
    // 0.8 miles, about 11.5° to each side, not the wider one this line would have at 0.6.
    auto contour = object(43, {}, {at(0.6 * nm, -300), at(0.6 * nm, 300)});
    // An area holding own ship: its piece's apex has no bearing; the span is the sector's.
    auto area = object(112, {}, {at(-200, -2000), at(2 * nm, -2000), at(2 * nm, 2000), at(-200, 2000)});
    area->geometry.type = sim::FeatureGeometry::Area;

    const auto marks = marksOf({rock, aside, cable, contour, area});
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_DOUBLE_EQ(model.currentCourse(), 0.0);
    EXPECT_NEAR(marks[0].start, 0.0, 0.1);  // own ship moved a little east
    EXPECT_EQ(marks[0].width, 0.0);
    EXPECT_TRUE(marks[0].inManeuverZone) << "dead ahead";
    const double half = std::atan2(300, 0.8 * nm) * 180 / M_PI;
    EXPECT_NEAR(marks[1].start, -half, 0.05);
    EXPECT_NEAR(marks[1].width, 2 * half, 0.1);
    EXPECT_NEAR(marks[2].start, -15.0, 0.01);
    EXPECT_NEAR(marks[2].width, 30.0, 0.01) << "clamped to the 30° sector";
}

TEST_F(GroundCheckWidgetTest, StaleMarksGoWhenACheckGivesNone)
{
    ASSERT_EQ(marksOf({object(153, {}, {at(0.5 * kNm, 0)})}).size(), 1u);
    // With an angle of zero no sector can be built, so even a rock dead ahead gives no mark and
    // the earlier one has to go.
    model.setScanZoneAngle(0);  // no sector to look in
    EXPECT_TRUE(marksOf({object(153, {}, {at(0.5 * kNm, 0)})}).empty());

    model.setScanZoneAngle(30);
    ASSERT_EQ(marksOf({object(153, {}, {at(0.5 * kNm, 0)})}).size(), 1u);
    std::vector<Hazard> hazards;
    const auto parameters = std::make_shared<GroundingCheckParameters>();
    EXPECT_FALSE(model.createHazardsFromObjects(QGeoCoordinate(), parameters, {}, {}, hazards));
    EXPECT_TRUE(env.logged("query parameters is nullptr"));
    EXPECT_EQ(model.catzoc(), check->catzoc());
}

TEST_F(GroundCheckWidgetTest, APointOnTheSectorEdgeIsAMarkOfNoWidth)
{
    clipping::Paths sector;
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->course = 0;
    parameters->lengthNm = 1;
    ASSERT_TRUE(model.createSectorPaths(kAt, *parameters, 30, sector));
    ASSERT_EQ(sector.size(), 1u);
    EXPECT_EQ(sector[0].size(), 1u + 30u + 1u + 1u) << "apex, a point per degree, the end, apex";
    EXPECT_FALSE(model.createSectorPaths(kAt, *parameters, 0, sector));
    parameters->lengthNm = 0;
    EXPECT_FALSE(model.createSectorPaths(kAt, *parameters, 30, sector));

    parameters->lengthNm = 1;
    // Index 0 is the apex and index 1 the edge at -15°, so index 5 lies at -15 + 4 = -11°. The two
    // refused calls above must have left the sector as it was, since it is read here.
    const QPointF edge = clipping::GeoFrame::toLonLat(sector[0][5]);
    std::vector<Hazard> hazards;
    ASSERT_TRUE(model.createHazardsFromObjects(kAt, parameters, {object(153, {}, {edge})}, {}, hazards));
    ASSERT_EQ(hazards.size(), 1u);
    EXPECT_EQ(hazards[0].width, 0.0);
    EXPECT_NEAR(hazards[0].start, -11.0, 0.01);
}

// Painting into an image: which columns hold a line, and in which colour.
struct PainterTest : ::testing::Test
{
    // Declared before the painter, which keeps a pointer to it, so the model is destroyed after
    // the painter.
    GroundCheckWidgetModel model;
    GroundCheckWidgetPainter painter{&model, nullptr};
    QImage image{200, 60, QImage::Format_ARGB32};

    void SetUp() override
    {
        painter.setSize(QSizeF(200, 60));
        painter.setWarningColor(Qt::yellow);
        painter.setAlarmColor(Qt::red);
    }
    void paint(std::vector<Hazard> hazards)
    {
        model.setHazards(std::move(hazards));
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(&p);
    }
    // The columns with a line through row y.
    std::vector<int> columns(int y, QColor colour = Qt::red) const
    {
        // The colour has to match exactly, so a column counts only where the line is drawn in its
        // full colour, not blended with the white.
        std::vector<int> found;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                found.push_back(x);
        return found;
    }
};

TEST_F(PainterTest, ColumnsOfPointAndSpanHazards)
{
    EXPECT_EQ(painter.pointHazardWidth(), 4);
    paint({{0.0, 0.0, true}});  // 180° across 200 px
    EXPECT_EQ(columns(59), (std::vector<int>{97, 98, 99, 100})) << "the short line";
    EXPECT_EQ(columns(31), (std::vector<int>{97, 98, 99, 100})) << "and the long one";
    EXPECT_TRUE(columns(29).empty());

    model.setWidgetScanAngle(100);  // 2 px a degree
    // Bearing 0 is at x = 100, so -10° is at 100 - 10 × 2 = 80 and 5° covers ten columns. Lines
    // start one column to the left of that, at 79. The point mark above fits the same rule: 100
    // less half its width of 4, less one, is 97.
    paint({{-10.0, 5.0, true}});  // x = 80, ten columns from 79
    EXPECT_EQ(columns(59), (std::vector<int>{79, 80, 81, 82, 83, 84, 85, 86, 87, 88}));
    EXPECT_TRUE(columns(39).empty()) << "a span has the short line only";

    // The first runs from x = -20 to 40 and keeps columns 0 to 38; the second starts at x = 180
    // and keeps 179 to 199.
    paint({{-60.0, 30.0, true}, {40.0, 20.0, true}});  // beyond the edges: cut at the strip's ends
    const auto cut = columns(59);
    ASSERT_EQ(cut.size(), 39u + 21u);
    EXPECT_EQ(cut.front(), 0);
    EXPECT_EQ(cut[38], 38);
    EXPECT_EQ(cut[39], 179);
    EXPECT_EQ(cut.back(), 199);

    paint({{0.0, qQNaN(), true}, {0.0, -3.0, true}, {qQNaN(), 4.0, true}});
    EXPECT_TRUE(columns(59).empty()) << "nothing for a NaN or negative width";
}

TEST_F(PainterTest, AlarmLinesOverWarningLines)
{
    model.setWidgetScanAngle(100);
    // Both start at column 89, the alarm covering ten columns and the warning twenty. The alarm
    // comes first in the list and still ends up on top, so the colour decides the order of
    // drawing; the warning shows only from 99 on.
    paint({{-5.0, 5.0, true}, {-5.0, 10.0, false}});
    EXPECT_EQ(columns(59, Qt::red).size(), 10u);
    EXPECT_EQ(columns(59, Qt::yellow).size(), 10u);
    EXPECT_EQ(columns(59, Qt::red).front(), 89);
    EXPECT_EQ(columns(59, Qt::yellow).front(), 99);

    GroundCheckWidgetPainter orphan(nullptr, nullptr);  // no model: nothing drawn, nothing fails
    orphan.setSize(QSizeF(200, 60));
    image.fill(Qt::white);
    QPainter p(&image);
    orphan.paint(&p);
    p.end();
    EXPECT_TRUE(columns(59).empty());
}

}  // namespace
