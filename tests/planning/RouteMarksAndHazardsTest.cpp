// The event marks of the edited route's waypoints and the hazards table of one waypoint.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FakeChartObjects.h"
#include "FakeSDKScene.h"
#include "planning/EditorFixture.h"
#include "planning/RouteHazardsModel.h"
#include "planning/RoutesEventModel.h"
#include "common/TestSupport.h"

// Edits event marks through the event model of an opened route and fills the hazards table from
// hand-made check results. The event model works on one waypoint at a time, so a test sets the
// waypoint index before it creates, moves or deletes marks. Changes are checked in the local route
// and, where a builder is attached, in the route the engine edits as well. Both models also move
// the fake chart scene, which the tests place elsewhere first so that a move can be seen.
ECS_STARTS_THREADS;

namespace {

using namespace editortest;
using korvel::ecs::gui::RouteHazardsModel;
using korvel::ecs::gui::RoutesEventModel;

struct MarksTest : EditorTest
{
    std::shared_ptr<Route> edited;
    RoutesEventModel* events = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        edited = open(straightRoute(L"R1", 3));
        events = model->eventModel();
    }

    // The column is always 0, because the role alone picks the value.
    QVariant cell(int row, int role) const { return events->data(events->index(row, 0), role); }
};

TEST_F(MarksTest, WithoutAWaypointThereAreNoMarks)
{
    EXPECT_EQ(events->waypointIndex(), -1);
    EXPECT_EQ(events->rowCount(), 0);
    EXPECT_FALSE(events->createEventPoint(QGeoCoordinate(54.5, 3.0)));
    EXPECT_FALSE(events->deleteEventPoint(1));
    EXPECT_FALSE(events->setEventPointPosition(1, QGeoCoordinate(54.5, 3.0)));
    EXPECT_FALSE(events->setSelectedEventPoint(1));
}

TEST_F(MarksTest, MarksAreNamedByIdWithinTheirWaypoint)
{
    QSignalSpy changed(events, &RoutesEventModel::waypointIndexChanged);
    QSignalSpy reset(events, &QAbstractItemModel::modelReset);
    events->setWaypointIndex(1);
    // Setting the same index again must neither signal nor reset, which is why both counts stay at
    // one.
    events->setWaypointIndex(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, 3.11)));
    ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, 3.12)));
    // This refers to the waypoint's vector and not to a single mark, so it stays usable when marks
    // are added later.
    const auto& marks = edited->waypoints[1].eventMarks;
    ASSERT_EQ(marks.size(), 2u);
    // With the builder attached a mark gets an id other than zero; without one, all marks share id
    // 0.
    EXPECT_NE(marks[0].id, 0u);
    EXPECT_EQ(events->columnCount(), 6);
    EXPECT_EQ(cell(0, RoutesEventModel::LatRole).toString(), QString::fromUtf8("54°30.000'N"));
    EXPECT_EQ(cell(1, RoutesEventModel::TimeAlarmRole).toInt(), 0);
    EXPECT_FALSE(cell(2, RoutesEventModel::LatRole).isValid());

    QSignalSpy selected(events, &RoutesEventModel::selectPoint);
    EXPECT_TRUE(events->setSelectedEventPoint(marks[1].id));
    ASSERT_EQ(selected.count(), 1);
    // The caller gives an id but the signal carries a row: the second mark is row 1.
    EXPECT_EQ(selected.front().at(0).toInt(), 1);

    // A mark of another waypoint is not found from here.
    events->setWaypointIndex(0);
    ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, 3.01)));
    events->setWaypointIndex(1);
    const uint64_t other = edited->waypoints[0].eventMarks[0].id;
    EXPECT_FALSE(events->deleteEventPoint(other));
    EXPECT_FALSE(events->setEventPointPosition(other, QGeoCoordinate(1, 1)));
    EXPECT_EQ(edited->waypoints[0].eventMarks.size(), 1u);

    QSignalSpy cells(events, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(events->setEventPointPosition(marks[0].id, QGeoCoordinate(54.6, 3.2)));
    ASSERT_EQ(cells.count(), 1);
    // Qt::UserRole is 256, so these are the first two roles after it. A move is told in one signal
    // that names just those two, not the whole row.
    EXPECT_EQ(cells.front().at(2).value<QVector<int>>(), (QVector<int>{257, 258}));
    EXPECT_EQ(engine.editedRoute()->waypoints[1].eventMarks[0].position, QGeoCoordinate(54.6, 3.2));
}

TEST_F(MarksTest, MarksWithoutABuilderShareIdZero)
{
    events->setRoute(nullptr, edited);
    events->setWaypointIndex(2);
    for (double lon : {3.21, 3.22, 3.23})
        ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, lon)));
    // All three marks have id 0 here, yet only the first match is removed: 3.21 goes and 3.22
    // moves up to the front.
    EXPECT_TRUE(events->deleteEventPoint(0));
    ASSERT_EQ(edited->waypoints[2].eventMarks.size(), 2u);
    EXPECT_EQ(edited->waypoints[2].eventMarks[0].position.longitude(), 3.22);
}

TEST_F(MarksTest, SelectedRowsAreDeletedByTheirMarks)
{
    events->setWaypointIndex(0);
    for (double lon : {3.01, 3.02, 3.03})
        ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, lon)));
    // The rows must be turned into marks before anything is deleted. Removing row 0 moves 3.02 up,
    // so deleting row 1 after that would take 3.03 and leave the wrong mark. Row 7 does not exist
    // and is skipped.
    events->btnDeletePointsClicked({0, 1, 7});
    ASSERT_EQ(edited->waypoints[0].eventMarks.size(), 1u);
    EXPECT_EQ(edited->waypoints[0].eventMarks[0].position.longitude(), 3.03);
    EXPECT_EQ(engine.editedRoute()->waypoints[0].eventMarks.size(), 1u);
}

TEST_F(MarksTest, TypedValuesAreCheckedAndMoveTheChartsMark)
{
    events->setWaypointIndex(0);
    ASSERT_TRUE(events->createEventPoint(QGeoCoordinate(54.5, 3.01)));
    // A reference to the element itself, valid only because no mark is added or removed in the
    // rest of this test.
    RouteEventMark& mark = edited->waypoints[0].eventMarks[0];
    struct Case
    {
        const char* role;
        QVariant data;
        bool signalled;
        int column;
    };
    // The cases run in order on the same mark, so a refused value must leave the last accepted one
    // in place. Refused are a latitude without degrees and minutes, numbers that are too large,
    // NaN, and a role name in the wrong case.
    const Case cases[] = {
        {"latRole", QString::fromUtf8("59°30.000'N"), true, 0},
        {"latRole", QString("59.5"), false, 0},
        {"lonRole", QString::fromUtf8("010°15.000'W"), true, 1},
        {"descriptionRole", QString("Pilot"), true, 2},
        {"distAlarmRole", 1.25, true, 3},
        {"distAlarmRole", 1000.0, false, 3},
        {"distAlarmRole", std::nan(""), false, 3},
        {"timeAlarmRole", 30, true, 4},
        {"timeAlarmRole", 100000, false, 4},
        {"LatRole", QString::fromUtf8("01°00.000'N"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.data.toString().toStdString());
        QSignalSpy changed(events, &QAbstractItemModel::dataChanged);
        events->setRouteEventData(0, c.role, c.data);
        ASSERT_EQ(changed.count(), c.signalled ? 1 : 0);
        if (c.signalled) {
            EXPECT_EQ(changed.front().at(0).toModelIndex().column(), c.column);
        }
    }
    events->setRouteEventData(1, "descriptionRole", "beyond the marks");
    // 010°15.000'W is -(10 + 15/60) = -10.25. The distance is still 1.25 after 1000 and NaN, and
    // the time is still 30 after 100000.
    EXPECT_EQ(mark.position, QGeoCoordinate(59.5, -10.25));
    EXPECT_EQ(mark.description, L"Pilot");
    EXPECT_EQ(mark.warningDistance, 1.25);
    EXPECT_EQ(mark.warningTime, 30);
    EXPECT_EQ(engine.editedRoute()->waypoints[0].eventMarks[0].position, mark.position);
}

TEST_F(MarksTest, TheChartsCentreTakesAMarkAndShowsOne)
{
    auto* scene = env.item("main")->fakeScene();
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(54.55, 3.05)));
    // No waypoint is chosen yet, so the button has nothing to attach a mark to and adds none.
    events->btnCreatePointClicked();
    EXPECT_EQ(events->rowCount(), 0);
    events->setWaypointIndex(1);
    events->btnCreatePointClicked();
    ASSERT_EQ(events->rowCount(), 1);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(50.0, 1.0)));
    events->centerOnRouteEvent(0);
    QGeoCoordinate centre;
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.55, 1e-9);
    EXPECT_NEAR(centre.longitude(), 3.05, 1e-9);

    // If the chart cannot give its centre, the click is logged and no mark is made at a made-up
    // position.
    scene->setFailing("getCenter", true);
    events->btnCreatePointClicked();
    EXPECT_TRUE(env.logged("failed to get coords", 4));
    EXPECT_EQ(events->rowCount(), 1);
}

// Without points the object gets no geometry at all, so its row in the table has no position to
// centre on.
std::shared_ptr<sim::FakeChartObject> object(int classCode, std::vector<QPointF> points = {})
{
    auto made = std::make_shared<sim::FakeChartObject>();
    made->classCode = classCode;
    made->geometry.type = points.empty() ? sim::FeatureGeometry::None : sim::FeatureGeometry::Point;
    if (!points.empty())
        made->geometry.parts.push_back(points);
    return made;
}

TEST_F(EditorTest, HazardsAreNamedThenFlagged)
{
    RouteHazardsModel hazards;
    struct Case
    {
        const char* what;
        std::vector<IChartObjectSP> objects;
        bool geometry, latitude, xtd;
        QStringList rows;
    };
    // Names come first and the flags follow in a fixed order: geometry, latitude, XTD. The object
    // with code 999999 gets no row, so three objects and one flag make three rows.
    const Case cases[] = {
        {"two named and the latitude",
         {object(159, {{3.0, 54.0}}), object(86), object(999999)},
         false,
         true,
         false,
         {"Wreck", "Obstruction", "The route passes beyond 85° latitude"}},
        {"every flag",
         {},
         true,
         true,
         true,
         {"Incorrect geometry", "The route passes beyond 85° latitude",
          "XTD is greater than minimum distance to hazards"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = std::make_shared<WaypointCheckResult>();
        result->hazards = c.objects;
        result->incorrectGeometry = c.geometry;
        result->beyondLatitudeLimit = c.latitude;
        result->xtdExceedsMinDistance = c.xtd;
        hazards.setWaypointCheckResults(result);
        QStringList names;
        for (int row = 0; row < hazards.rowCount(); ++row)
            names << hazards.data(hazards.index(row, 0), RouteHazardsModel::NameRole).toString();
        EXPECT_EQ(names, c.rows);
    }
    EXPECT_EQ(hazards.columnCount(), 6);

    // Centring: only on a row with positions.
    auto result = std::make_shared<WaypointCheckResult>();
    // Row 0 is an object with a position and row 1 is the XTD flag, which has none; CoordRole
    // tells them apart.
    result->hazards = {object(159, {{3.25, 54.75}})};
    result->xtdExceedsMinDistance = true;
    hazards.setWaypointCheckResults(result);
    EXPECT_TRUE(hazards.data(hazards.index(0, 0), RouteHazardsModel::CoordRole).toBool());
    EXPECT_FALSE(hazards.data(hazards.index(1, 0), RouteHazardsModel::CoordRole).toBool());
    auto* scene = env.item("main")->fakeScene();
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(50.0, 1.0)));
    // Before the first row, on the flag's row and past the last row: none of them may move the
    // chart from 50° N.
    for (int row : {-1, 1, 2})
        hazards.centerMapToHazard(row);
    QGeoCoordinate centre;
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 50.0, 1e-9);
    hazards.centerMapToHazard(0);
    ASSERT_TRUE(scene->getCenter(centre));
    EXPECT_NEAR(centre.latitude(), 54.75, 1e-9);
    EXPECT_NEAR(centre.longitude(), 3.25, 1e-9);

    // Without the engine's dictionaries the table stays empty.
    env.sdk->setDictionaryManagerPresent(false);
    hazards.setWaypointCheckResults(result);
    EXPECT_EQ(hazards.rowCount(), 0);
    EXPECT_TRUE(env.logged("dictionaries is nullptr", 4));
}

}  // namespace
