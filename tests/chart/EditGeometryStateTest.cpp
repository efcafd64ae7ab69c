// The geometry editing state on a started window: synthetic clicks, drags, right clicks, touch
// and "Delete" go through the scene's callbacks and the edit layer to the geometry's owners.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QSignalSpy>

#include "FakeLayers.h"
#include "chart/ChartFixture.h"
#include "chart/EditGeometryState.h"
#include "core/GuiRoot.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using Points = std::vector<QGeoCoordinate>;

// Stands in for the search-and-rescue model: every list it is handed.
class RecordingOwner : public QObject, public korvel::ecs::IEditedGeometryOwner
{
public:
    // Keeps a copy of each list in order of arrival, so tests can count the sends as well as
    // compare the last one.
    void takeEditedGeometry(const std::vector<QGeoCoordinate>& points) override { lists.push_back(points); }
    std::vector<Points> lists;
};

// Starts a chart window with the editing state active and the recording owner in place of the
// "SARModel" view model. Tests put points on the fake edit layer, send input to the scene item,
// then compare the layer's points with the lists the owner received.
struct Editing : ::testing::Test
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    sim::FakeGeometryEditLayer* layer = nullptr;
    EditGeometryState* state = nullptr;
    RecordingOwner owner;

    void SetUp() override
    {
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        main->fakeScene()->setCenter(QGeoCoordinate(54.5, 10.5));
        main->fakeScene()->setScale(50000);
        // The call hands back the model that was registered before, and the caller has to delete
        // it. The new one is a member of the fixture and must not be deleted that way.
        delete env.app->GetGui()->replaceViewModel("SARModel", &owner);
        layer = dynamic_cast<sim::FakeGeometryEditLayer*>(main->fakeScene()->layer(CLT_GeometryEdit));
        state = env.window->stateMachine()->findChild<EditGeometryState*>();
        ASSERT_TRUE(layer && state);
        // The state must be active before a test sends input, or the clicks would go to another
        // state.
        ASSERT_TRUE(env.window->activateState(StateType::EditGeometry));
    }
    void TearDown() override
    {
        // The owner is declared after the environment and so is destroyed before it. Taking it out
        // here keeps the GUI from holding a pointer to a destroyed object. The returned pointer is
        // the fixture's own member, so it is not deleted.
        if (env.app && env.app->GetGui())
            env.app->GetGui()->replaceViewModel("SARModel", nullptr);
    }
    QGeoCoordinate at(QPointF pixel) const
    {
        // The conversion gives longitude in x and latitude in y, while QGeoCoordinate takes
        // latitude first.
        const QPointF lonLat = geoAt(main, pixel);
        return QGeoCoordinate(lonLat.y(), lonLat.x());
    }
    void start(int kind, std::initializer_list<QPointF> pixels)
    {
        layer->setGeometryType(kind);
        Points points;
        for (const QPointF& p : pixels)
            points.push_back(at(p));
        layer->setPoints(points);
        // Forgets what was sent so far, so that a test counts only the lists caused by its own
        // input.
        owner.lists.clear();
    }
    void click(QPointF pixel, Qt::MouseButton button = Qt::LeftButton) const
    {
        mouse(main, QEvent::MouseButtonPress, pixel, button);
        mouse(main, QEvent::MouseButtonRelease, pixel, button);
    }
    // Moves in two steps, to the midpoint and then to the end, and releases where the last move
    // ended.
    void drag(QPointF from, QPointF to) const
    {
        mouse(main, QEvent::MouseButtonPress, from);
        mouse(main, QEvent::MouseMove, (from + to) / 2);
        mouse(main, QEvent::MouseMove, to);
        mouse(main, QEvent::MouseButtonRelease, to);
    }
    // A boundary of the pixels' positions (south-west first).
    void bound(QPointF southWest, QPointF northEast) { layer->setBoundary({at(southWest), at(northEast)}); }
};

// In the area case the click at (520, 300) is 20 pixels from the edge between (500, 100) and (500,
// 500), so it goes in at index 2. In the tie, (300, 200) is 100 pixels from both segments, nearest
// to the end they share, and the earlier one wins with index 1. The last click is under 3 pixels
// from a point and counts as a hit on it.
TEST_F(Editing, AClickAddsByTheLayersKindAndEveryConvertingClickSends)
{
    const struct
    {
        const char* what;
        int kind;
        std::vector<QPointF> before;
        QPointF click;
        std::vector<QPointF> after;
    } cases[] = {
        {"a point is replaced", IGeometryEditLayer::Point, {{100, 100}}, {300, 300}, {{300, 300}}},
        {"a line's second point is appended",
         IGeometryEditLayer::Line,
         {{100, 100}},
         {300, 300},
         {{100, 100}, {300, 300}}},
        {"near the segment from point 2 to 3",
         IGeometryEditLayer::Area,
         {{100, 100}, {500, 100}, {500, 500}, {100, 500}},
         {520, 300},
         {{100, 100}, {500, 100}, {520, 300}, {500, 500}, {100, 500}}},
        {"nearest the closing segment: appended",
         IGeometryEditLayer::Area,
         {{100, 100}, {500, 100}, {500, 500}, {100, 500}},
         {80, 300},
         {{100, 100}, {500, 100}, {500, 500}, {100, 500}, {80, 300}}},
        {"a tie goes to the earlier segment",
         IGeometryEditLayer::Line,
         {{100, 300}, {300, 300}, {500, 300}},
         {300, 200},
         {{100, 300}, {300, 200}, {300, 300}, {500, 300}}},
        {"a circle's point on it moves",
         IGeometryEditLayer::Circle,
         {{300, 300}, {350, 300}},
         {300, 150},
         {{300, 300}, {300, 150}}},
        {"a click on a point adds nothing",
         IGeometryEditLayer::Line,
         {{100, 100}, {300, 300}},
         {302, 298},
         {{100, 100}, {300, 300}}},
    };
    for (const auto& c : cases) {
        layer->setGeometryType(c.kind);
        Points before, after;
        for (const QPointF& p : c.before)
            before.push_back(at(p));
        for (const QPointF& p : c.after)
            after.push_back(at(p));
        layer->setPoints(before);
        owner.lists.clear();
        click(c.click);
        EXPECT_EQ(layer->getPoints(), after) << c.what;
        // Comparing with a std::string compares the text; two plain character pointers would
        // compare addresses. A click on a point is the one case here that sends no list.
        ASSERT_EQ(owner.lists.size(), c.what == std::string("a click on a point adds nothing") ? 0u : 1u) << c.what;
        if (!owner.lists.empty()) {
            EXPECT_EQ(owner.lists.back(), after) << c.what;
        }
    }
}

TEST_F(Editing, ABoundaryOfTwoPointsRestrictsAddingAndClampsDragging)
{
    start(IGeometryEditLayer::Line, {});
    // South-west has the larger y, because pixels count downwards and latitude upwards.
    bound({100, 500}, {500, 100});
    click({300, 500});  // on the boundary line: refused but sent
    click({550, 300});  // outside
    EXPECT_TRUE(layer->getPoints().empty());
    // Both refused clicks still send the unchanged, empty list.
    EXPECT_EQ(owner.lists.size(), 2u);
    click({300, 300});
    ASSERT_EQ(layer->getPoints().size(), 1u);
    // Dragged beyond the south-west corner it stays on the corner.
    drag({300, 300}, {50, 580});
    // Each axis is clamped by itself: x goes from 50 to 100 and y from 580 to 500.
    EXPECT_EQ(layer->getPoints(), Points{at({100, 500})});
    // A circle's point on it moves also outside the boundary.
    start(IGeometryEditLayer::Circle, {{300, 300}, {350, 300}});
    bound({100, 500}, {500, 100});
    click({560, 300});
    // x of 560 is past the east edge at 500 and is kept as it is.
    EXPECT_EQ(layer->getPoints()[1], at({560, 300}));

    // Boundaries of one or three points neither restrict nor clamp.
    for (std::size_t size : {1u, 3u}) {
        start(IGeometryEditLayer::Line, {{300, 300}});
        layer->setBoundary(Points(size, at({300, 300})));
        click({550, 100});
        // The click is expected to leave the line at its one point, while the drag below takes
        // that point to (580, 580), unclamped.
        EXPECT_EQ(layer->getPoints().size(), 1u) << size;
        drag({300, 300}, {580, 580});
        EXPECT_EQ(layer->getPoints(), Points{at({580, 580})}) << size;
    }
}

TEST_F(Editing, DeleteRemovesTheRightClickedPoint)
{
    start(IGeometryEditLayer::Line, {{100, 100}, {300, 300}, {500, 100}});
    QSignalSpy button(env.window, &TolvekWindow::showCustomButton);
    click({300, 300}, Qt::RightButton);
    ASSERT_EQ(button.count(), 1);
    EXPECT_EQ(button[0][1].toString(), "Delete");
    // The button is connected only while a point is chosen, and using it ends the connection
    // again.
    EXPECT_TRUE(state->deleteConnected());
    emit env.window->customButtonClicked();
    EXPECT_EQ(layer->getPoints(), Points({at({100, 100}), at({500, 100})}));
    EXPECT_EQ(owner.lists.back(), layer->getPoints());
    EXPECT_FALSE(state->deleteConnected());
    // A right click on free chart shows nothing and forgets the point chosen before.
    click({100, 100}, Qt::RightButton);
    click({400, 400}, Qt::RightButton);
    // One signal came from the first right click and one from the click on (100, 100); the click
    // on free chart adds none. With no point chosen, the button then deletes nothing and both
    // points stay.
    EXPECT_EQ(button.count(), 2);
    emit env.window->customButtonClicked();
    EXPECT_EQ(layer->getPoints().size(), 2u);
    // Leaving the state clears the layer and the button's connection.
    click({100, 100}, Qt::RightButton);
    env.window->deactivateState();
    EXPECT_TRUE(layer->getPoints().empty());
    EXPECT_FALSE(state->deleteConnected());
}

TEST_F(Editing, TouchAndHoverMoveAndHighlightAPoint)
{
    start(IGeometryEditLayer::Area, {{100, 100}, {300, 300}, {500, 100}});
    // A hover has no button held, so the point under it is highlighted but not moved.
    QHoverEvent hover(QEvent::HoverMove, QPointF(300, 300), QPointF(300, 300));
    QCoreApplication::sendEvent(main, &hover);
    EXPECT_EQ(layer->selection(), Points{at({300, 300})});
    charttest::touch(main, QEvent::TouchBegin, {QPointF(100, 100)});
    charttest::touch(main, QEvent::TouchUpdate, {QPointF(120, 120)});
    charttest::touch(main, QEvent::TouchUpdate, {QPointF(150, 160)});
    charttest::touch(main, QEvent::TouchEnd, {QPointF(150, 160)});
    EXPECT_EQ(layer->getPoints()[0], at({150, 160}));
    // The count shows that the touch moved the first point instead of inserting one near it.
    EXPECT_EQ(layer->getPoints().size(), 3u);
}

TEST_F(Editing, TheOverviewOnlyPansAndAnUnconvertiblePositionAddsNothing)
{
    start(IGeometryEditLayer::Line, {});
    sim::SceneFBO* overview = env.item("overview");
    mouse(overview, QEvent::MouseButtonPress, {50, 50});
    mouse(overview, QEvent::MouseButtonRelease, {50, 50});
    // Only the conversion from item to chart fails, and only for this one click.
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    click({300, 300});
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, false);
    EXPECT_TRUE(layer->getPoints().empty());
    // A click without a chart position sends nothing at all, unlike a click refused by the
    // boundary, which sends the unchanged list.
    EXPECT_TRUE(owner.lists.empty());
}

TEST(EditGeometryRulesTest, NearestSegmentInDoubleAndBoundariesAcross180)
{
    // Far from the origin the engine's integer units overflow 32-bit products; a segment of no
    // length ranks by the distance to its point.
    const Points far = {QGeoCoordinate(80, 170), QGeoCoordinate(80, 179), QGeoCoordinate(89, 179)};
    // The result is the index at which a new point goes in, which is the end of the nearest
    // segment. This position lies just south of the first segment, giving 1; the next lies beside
    // the second, giving 2.
    EXPECT_EQ(EditGeometryState::caclNearestPoint(far, QGeoCoordinate(79.9, 175)), 1);
    EXPECT_EQ(EditGeometryState::caclNearestPoint(far, QGeoCoordinate(85, 179.5)), 2);
    const Points repeated = {QGeoCoordinate(10, 20), QGeoCoordinate(10, 20), QGeoCoordinate(12, 20)};
    // The first segment has no length and is 0.1 degrees away, as is the start of the second; the
    // earlier one wins. A single point forms no segment and gives 0.
    EXPECT_EQ(EditGeometryState::caclNearestPoint(repeated, QGeoCoordinate(9.9, 20)), 1);
    EXPECT_EQ(EditGeometryState::caclNearestPoint({QGeoCoordinate(1, 1)}, QGeoCoordinate(5, 5)), 0);
    EXPECT_DOUBLE_EQ(minDistance({0, 0}, {0, 0}, {3, 4}), 5.0);
    EXPECT_DOUBLE_EQ(minDistance({0, 0}, {10, 0}, {5, 3}), 3.0);
    // The point is 3 past the segment's end and 4 to the side, so the distance is to the end
    // point, 5, and not the 4 to the line drawn on.
    EXPECT_DOUBLE_EQ(minDistance({0, 0}, {10, 0}, {13, 4}), 5.0);

    ChartEnv env;
    ASSERT_TRUE(env.load());
    env.startUp();
    auto* state = env.window->stateMachine()->findChild<EditGeometryState*>();
    auto* layer = dynamic_cast<sim::FakeGeometryEditLayer*>(env.item("main")->fakeScene()->layer(CLT_GeometryEdit));
    ASSERT_TRUE(state && layer);
    // The west edge, 170, is numerically greater than the east edge, -170: the area is 20 degrees
    // wide across the 180th meridian, so a plain range check on longitude would not do.
    layer->setBoundary({QGeoCoordinate(-20, 170), QGeoCoordinate(-10, -170)});
    const struct
    {
        double lon;
        bool inside;
        // 160 and -160 go to the nearer edge. 170 lies on the edge, which does not count as
        // inside, yet clamping leaves it in place.
        double clamped;
    } cases[] = {{175, true, 175}, {-175, true, -175}, {160, false, 170}, {-160, false, -170}, {170, false, 170}};
    for (const auto& c : cases) {
        EXPECT_EQ(state->isWithinBorder(QGeoCoordinate(-15, c.lon)), c.inside) << c.lon;
        // Latitude -25 is 5 degrees south of the boundary, so each case must also come back at
        // -20, even where the longitude is within.
        QGeoCoordinate p(-25, c.lon);
        state->fitPointIntoBoundary(p);
        EXPECT_EQ(p, QGeoCoordinate(-20, c.clamped)) << c.lon;
    }
}

TEST(EditGeometryRulesTest, WithoutAnEditLayerNothingIsEdited)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    sim::SceneFBO* main = env.item("main");
    // Puts a plain layer under the edit layer's id before the start-up, which is when the missing
    // edit layer is logged. The state can still be activated, and the click must not reach an
    // insertion.
    main->fakeScene()->setLayer(CLT_GeometryEdit,
                                std::make_unique<sim::FakeLayer>(CLT_GeometryEdit, main->fakeScene()->journal()));
    env.startUp();
    EXPECT_TRUE(env.logged("edit layer nullptr", 4));
    ASSERT_TRUE(env.window->activateState(StateType::EditGeometry));
    mouse(main, QEvent::MouseButtonPress, {300, 300});
    mouse(main, QEvent::MouseButtonRelease, {300, 300});
    EXPECT_TRUE(main->fakeScene()->journal().entries("IGeometryEditLayer::insertPointAt").empty());
}

// A state made while a link on the way to the main scene's edit layer is missing names that
// link, in its own words.
TEST_F(Editing, AMissingLinkAtConstructionIsNamed)
{
    // Matches the end of a line including the "() " before the message. Without those 3 characters
    // "layer nullptr" would also match a line that ends in "edit layer nullptr".
    const auto logged = [this](const std::string& message) {
        const auto texts = env.logger->texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.size() >= message.size() + 3 &&
                   text.compare(text.size() - message.size() - 3, std::string::npos, "() " + message) == 0;
        });
    };
    // The running state lets go of the layer first: the cases take it away.
    ASSERT_TRUE(env.window->deactivateState());
    sim::FakeSDKScene* scene = main->fakeScene();
    const struct
    {
        const char* named;
        // The last two cases do nothing when asked to give back, so their order matters: one
        // removes the layer, and the next adds one to the scene left without it.
        std::function<void(bool)> take;  // away (true) or back
    } cases[] = {
        {"main scene nullptr", [this](bool away) { main->setObjectName(away ? "elsewhere" : "main"); }},
        {"sdkScene nullptr", [this](bool away) { main->setSdkSceneAbsent(away); }},
        {"layer nullptr",
         [scene](bool away) {
             if (away)
                 scene->removeLayer(CLT_GeometryEdit);
         }},
        {"edit layer nullptr",
         [scene](bool away) {
             if (away)
                 scene->addLayer(CLT_GeometryEdit);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        env.logger->clear();
        c.take(true);
        // Constructed while the link is away, as the links are looked up and logged at
        // construction; the link comes back before the checks.
        EditGeometryState made(env.window->stateMachine());
        c.take(false);
        EXPECT_TRUE(logged(c.named));
        // Exactly one line: the first missing link is named, and the links behind it add no
        // messages.
        EXPECT_EQ(env.logger->texts().size(), 1u);
    }
}

}  // namespace
