// Search and rescue over a started chart window: the commence point and the search area picked
// on the chart, the search layer kept up to date, and search routes generated into the store.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "FakeLayers.h"
#include "FakeServices.h"
#include "chart/ChartFixture.h"
#include "chart/StateType.h"
#include "plugin/Gui.h"
#include "routes/Routes.h"
#include "safety/SARModel.h"
#include "sdk/CustomLayers.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using charttest::ChartEnv;
using korvel::ecs::settings::EcsSettings;
using Points = std::vector<QGeoCoordinate>;

// Three corners are the fewest a parallel track is generated from in the cases below; two are
// answered with code 1.
const Points kArea{{54.0, 3.0}, {54.0, 3.2}, {54.1, 3.2}};

// Runs the model against a loaded chart window with fake layers, routes engine and route database.
// The engine reference is bound from env while the members are constructed, so env has to stay
// declared before it. The raw pointers are only looked up in SetUp().
struct Search : ::testing::Test
{
    ChartEnv env;
    std::shared_ptr<sim::FakeRoutesDatabaseManager> routesDb = std::make_shared<sim::FakeRoutesDatabaseManager>();
    sim::SceneFBO* main = nullptr;
    SARModel* model = nullptr;
    sim::FakeGeometryEditLayer* edit = nullptr;
    sim::FakeSARLayer* layer = nullptr;
    sim::FakeRoutesManager& engine = env.sdk->fakeRoutesManager();

    void SetUp() override
    {
        // In place before loading and startup; the fixture keeps its own share so that a test can
        // make an insert fail later.
        env.app->setRoutesDatabaseManager(routesDb);
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        model = qobject_cast<Gui*>(env.app->GetGui())->sarModel();
        edit = dynamic_cast<sim::FakeGeometryEditLayer*>(main->fakeScene()->layer(CLT_GeometryEdit));
        layer = dynamic_cast<sim::FakeSARLayer*>(main->fakeScene()->layer(CLT_SearchAndRescue));
        // The casts give null when the scene holds no such layer or a different class, so this
        // stops the test before a null pointer is used.
        ASSERT_TRUE(model && edit && layer);
        env.logger->clear();
    }
    int tool() const { return static_cast<int>(env.window->getCurrentStateType()); }
    // Reads what the search layer was given, not what the model holds, so a test can tell the two
    // apart. The copy is made under the layer's mutex.
    Points shownArea() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->searchArea;
    }
    QGeoCoordinate shownPoint() const
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->commencePoint;
    }
    // Takes the same path as an edit on the chart. The state has to come first, because geometry
    // that arrives outside editing is ignored. Saving returns the model to state 0.
    void saveArea(const Points& area)
    {
        model->setActiveState(SARModel::EditingArea);
        model->setChangedGeometry(area);
        model->saveEditSearchArea();
    }
    // [radius, width, bearing, speed, side, latitude, longitude, pattern]
    static QVariantList panel(int pattern, QVariantList changed = {})
    {
        QVariantList values{2.0, 0.5, 45.0, 10.0, 0, 54.05, 3.1, pattern};
        // Overrides come in pairs of index and value: {3, -1.0} replaces the speed with -1. An odd
        // number of entries would read past the end of the list.
        for (int i = 0; i < changed.size(); i += 2)
            values[changed[i].toInt()] = changed[i + 1];
        return values;
    }
    // Copies the list, so a result taken earlier does not grow with later routes; the routes
    // themselves are shared.
    std::vector<std::shared_ptr<Route>> stored() const { return *env.app->GetRoutes()->getRoutes(); }
};

TEST_F(Search, CommencePointFromOwnShipOrTheLastMark)
{
    // The start value is a valid coordinate, so isValid() cannot tell a point nobody has chosen
    // from a chosen one.
    EXPECT_EQ(model->commencePoint(), QGeoCoordinate(0, 0));
    EXPECT_TRUE(model->commencePoint().isValid());
    QSignalSpy changed(model, &SARModel::commencePointChanged);

    // A default-constructed QGeoCoordinate is invalid, which stands here for own ship without a
    // position.
    env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate());
    model->setCommenceFromOwnship();  // no position: nothing
    EXPECT_EQ(changed.count(), 0);
    env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate(54.2, 3.3));
    model->setCommenceFromOwnship();
    EXPECT_EQ(model->commencePoint(), QGeoCoordinate(54.2, 3.3));
    EXPECT_EQ(shownPoint(), QGeoCoordinate(54.2, 3.3));
    model->setCommenceFromOwnship();  // the same point again: no change signalled
    EXPECT_EQ(changed.count(), 1);

    auto* ecs = env.app->GetSettings()->ecsSettings();
    ecs->setSetting(EcsSettings::MOB_LAT, 54.4, false);
    ecs->setSetting(EcsSettings::MOB_LON, 3.6, false);
    model->setCommenceFromMOB();
    EXPECT_EQ(model->commencePoint(), QGeoCoordinate(54.4, 3.6));
    EXPECT_EQ(shownPoint(), QGeoCoordinate(54.4, 3.6));
    // One signal for own ship's position and one for the mark; the missing position and the
    // repeated point added none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Search, FromCursorAClickOnTheChartSetsThePointAndGivesTheToolBack)
{
    QSignalSpy states(model, &SARModel::stateChanged);
    // Gives the layer an area first, so that its disappearance during picking and its return
    // afterwards can both be seen.
    saveArea(kArea);
    model->setActiveState(SARModel::PickingPoint);
    EXPECT_EQ(model->state(), 1);
    EXPECT_EQ(tool(), 11);
    EXPECT_EQ(edit->getGeometryType(), 0);
    // Picking starts from the current commence point, still (0, 0) here, and not from the saved
    // area.
    EXPECT_EQ(edit->getPoints(), Points{QGeoCoordinate(0, 0)});
    EXPECT_TRUE(shownArea().empty());  // the search layer steps aside while picking

    model->setChangedGeometry({});  // an empty list picks nothing
    EXPECT_EQ(model->state(), 1);

    const QPointF click(300, 200);
    // The expected position is computed from the same pixel. It comes back as x = longitude and y
    // = latitude, the reverse of QGeoCoordinate's argument order.
    const QPointF geo = charttest::geoAt(main, click);
    charttest::mouse(main, QEvent::MouseButtonPress, click);
    charttest::mouse(main, QEvent::MouseButtonRelease, click);
    EXPECT_NEAR(model->commencePoint().latitude(), geo.y(), 1e-6);
    EXPECT_NEAR(model->commencePoint().longitude(), geo.x(), 1e-6);
    EXPECT_EQ(model->state(), 0);
    EXPECT_EQ(tool(), static_cast<int>(StateType::Viewing));
    EXPECT_EQ(shownPoint(), model->commencePoint());
    EXPECT_EQ(shownArea(), kArea);
    EXPECT_TRUE(edit->getPoints().empty());
    // At least one change into picking and one out of it; the last must report state 0.
    ASSERT_GE(states.count(), 2);
    EXPECT_EQ(states.last()[0].toInt(), 0);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(Search, AreaEditingAppliesCancelsAndStartsFromTheSavedArea)
{
    saveArea(kArea);
    EXPECT_EQ(model->searchArea(), kArea);
    EXPECT_EQ(shownArea(), kArea);
    EXPECT_EQ(tool(), static_cast<int>(StateType::Viewing));

    // Three clicks, then "Cancel": the saved area and the layer keep the old one.
    model->setActiveState(SARModel::EditingArea);
    EXPECT_EQ(edit->getGeometryType(), 2);
    // The edit layer is loaded with the saved corners, so the user changes the existing area
    // instead of drawing a new one.
    EXPECT_EQ(edit->getPoints(), kArea);
    EXPECT_EQ(tool(), 11);
    for (const QPointF click : {QPointF(100, 100), QPointF(400, 120), QPointF(250, 400)}) {
        charttest::mouse(main, QEvent::MouseButtonPress, click);
        charttest::mouse(main, QEvent::MouseButtonRelease, click);
    }
    // The clicks add to the loaded corners: 3 saved + 3 clicked = 6. They stay in the pending area
    // until it is saved.
    EXPECT_EQ(model->pendingSearchArea().size(), 6u);
    model->cancelEditSearchArea();
    EXPECT_EQ(model->searchArea(), kArea);
    EXPECT_EQ(shownArea(), kArea);
    EXPECT_EQ(model->state(), 0);

    // "Apply" straight away keeps the saved area, not the cancelled edit.
    model->setActiveState(SARModel::EditingArea);
    // Entering the editing state fills the pending area from the saved one again. If the six
    // cancelled points were still pending, this save would store them.
    model->saveEditSearchArea();
    EXPECT_EQ(model->searchArea(), kArea);

    // "Clear" empties the pending area only when the layer cleared its points.
    model->setActiveState(SARModel::EditingArea);
    // With the layer refusing, the pending area must stay equal to what is still drawn on the
    // chart; otherwise a save would store an empty area while the corners are still visible.
    edit->setClearRefused(true);
    model->clearSearchArea();
    EXPECT_EQ(model->pendingSearchArea(), kArea);
    edit->setClearRefused(false);
    model->clearSearchArea();
    EXPECT_TRUE(model->pendingSearchArea().empty());
    model->saveEditSearchArea();
    // An empty area can be saved: it replaces the old one and is not taken for a cancelled edit.
    EXPECT_TRUE(model->searchArea().empty());

    // Outside editing, edits on the chart are somebody else's.
    model->setChangedGeometry(kArea);
    EXPECT_TRUE(model->pendingSearchArea().empty());
}

TEST_F(Search, ShowingThePanelEndsEditingAndHidingItClearsTheLayer)
{
    saveArea(kArea);
    // Makes the panel visible first, so that the hiding below is a real change; a repeated value
    // does nothing.
    model->onWidgetVisibleChanged(true);
    model->setActiveState(SARModel::EditingArea);
    model->onWidgetVisibleChanged(false);
    EXPECT_TRUE(shownArea().empty());
    EXPECT_EQ(model->state(), 2);  // hiding does not leave editing
    EXPECT_EQ(tool(), 11);
    model->onWidgetVisibleChanged(false);  // unchanged: nothing
    model->onWidgetVisibleChanged(true);
    // Editing that outlived the hidden panel ends when the panel is shown again: the tool goes
    // back to viewing and the saved area returns to the layer.
    EXPECT_EQ(model->state(), 0);
    EXPECT_EQ(tool(), static_cast<int>(StateType::Viewing));
    EXPECT_EQ(shownArea(), kArea);

    model->setActiveState(7);  // another number is only kept
    EXPECT_EQ(model->state(), 7);
}

TEST_F(Search, GenerationAnswersByCase)
{
    // Each row gives the panel's values, the number of saved corners, the expected code and
    // whether the engine is reached. Code 0 stores a route, 1 means too few corners for a parallel
    // track, 5 covers values that cannot be used. Bad input must be turned down before the engine
    // is asked.
    const struct
    {
        const char* what;
        QVariantList values;
        size_t savedCorners;
        int code;
        bool asked;
    } cases[] = {
        {"square", panel(0), 0, 0, true},
        {"sector", panel(1), 0, 0, true},
        {"parallel track, 3 corners", panel(2), 3, 0, true},
        {"parallel track, 2 corners", panel(2), 2, 1, false},
        {"seven values", panel(0).mid(0, 7), 0, 5, false},
        {"nine values", panel(0) << 1, 0, 5, false},
        {"radius NaN", panel(0, {0, qQNaN()}), 0, 5, false},
        {"width 0", panel(0, {1, 0.0}), 0, 5, false},
        {"speed negative", panel(0, {3, -1.0}), 0, 5, false},
        {"speed above 1000", panel(0, {3, 1000.5}), 0, 5, false},
        {"bearing above 360", panel(0, {2, 360.5}), 0, 5, false},
        {"latitude 91", panel(0, {5, 91.0}), 0, 5, false},
        {"longitude -181", panel(0, {6, -181.0}), 0, 5, false},
        {"pattern 3", panel(3), 0, 5, false},
        {"radius not a number", panel(0, {0, "two"}), 0, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saves the first savedCorners corners of kArea; 0 saves an empty area, so no row inherits
        // the area of the row before.
        saveArea(Points(kArea.begin(), kArea.begin() + c.savedCorners));
        const size_t before = stored().size();
        const size_t askedBefore = engine.searchCalls().size();
        const QVariantList answer = model->btnGenerateRouteClicked(c.values);
        ASSERT_EQ(answer.size(), 2);
        EXPECT_EQ(answer[0].toInt(), c.code);
        EXPECT_EQ(engine.searchCalls().size(), askedBefore + (c.asked ? 1 : 0));
        // Counted against the row's own starting size, because routes from earlier rows stay in
        // the store.
        EXPECT_EQ(stored().size(), before + (c.code == 0 ? 1 : 0));
        if (c.code == 0) {
            EXPECT_FALSE(answer[1].toString().isEmpty());
            // The second element of the answer is the name of the route just stored, which is
            // appended at the end of the list.
            EXPECT_EQ(QString::fromStdWString(stored().back()->name), answer[1].toString());
            EXPECT_GE(stored().back()->waypoints.size(), 3u);
        } else {
            EXPECT_EQ(answer[1].toString(), "");
        }
    }
}

TEST_F(Search, TheEngineIsAskedWithThePanelsValuesAndTheSavedArea)
{
    saveArea(kArea);
    // Every number differs from the panel() defaults except the position, so a value passed on in
    // the wrong place shows up. The 0.25 given as width reaches the engine as the track spacing.
    ASSERT_EQ(model->btnGenerateRouteClicked({1.5, 0.25, 30.0, 8.0, 2, 54.05, 3.1, 2})[0].toInt(), 0);
    const SARPatternParams p = engine.searchCalls().back().first;
    EXPECT_EQ(p.pattern, 2);
    EXPECT_EQ(p.side, 1);  // any value but 0 is left
    EXPECT_EQ(p.commencePoint, QGeoCoordinate(54.05, 3.1));
    EXPECT_EQ(p.legBearing, 30.0);
    EXPECT_EQ(p.speedKn, 8.0);
    EXPECT_EQ(p.searchRadiusNm, 1.5);
    EXPECT_EQ(p.trackSpacingNm, 0.25);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.searchArea, kArea);
    const auto route = stored().back();
    EXPECT_TRUE(route->author.empty());
    EXPECT_EQ(route->version, 0);
    EXPECT_EQ(route->checkStatus, 0);
    // No clock is set in this test, so the time can only be checked against a lower bound; the
    // next test fixes the clock and compares exactly.
    EXPECT_GT(route->changedTime, 1'600'000'000);
}

TEST_F(Search, RoutesGeneratedInOneSecondGetTheirOwnUids)
{
    // A clock that stands still forces the collision: the uid is built from the second, so all
    // three routes would otherwise share one.
    model->setClock([] { return qint64(1'800'000'000); });
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(model->btnGenerateRouteClicked(panel(0))[0].toInt(), 0);
    const auto routes = stored();
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0]->uid, L"1800000000");
    // The first route keeps the bare second and the suffix counts from 2. Only the uid is altered;
    // the changed time stays the plain clock value.
    EXPECT_EQ(routes[1]->uid, L"1800000000-2");
    EXPECT_EQ(routes[2]->uid, L"1800000000-3");
    EXPECT_EQ(routes[2]->changedTime, 1'800'000'000);
}

TEST_F(Search, FailuresStoreNothing)
{
    engine.setFailing("generateSearchRoute", true);
    EXPECT_EQ(model->btnGenerateRouteClicked(panel(0))[0].toInt(), 5);
    // Each failure is lifted before the next is set, so that every answer of 5 has a single cause.
    engine.setFailing("generateSearchRoute", false);

    routesDb->database()->setFailing("insertRoute", true);
    EXPECT_EQ(model->btnGenerateRouteClicked(panel(0))[0].toInt(), 5);
    routesDb->database()->setFailing("insertRoute", false);

    env.sdk->setRoutesManagerPresent(false);
    EXPECT_EQ(model->btnGenerateRouteClicked(panel(0))[0].toInt(), 5);
    // Checked once for all three failures: a route whose database insert failed must not remain in
    // the list in memory either.
    EXPECT_TRUE(stored().empty());
}

// The speed offered is the stored setting as it stands; without settings the model answers 0.0, as
// the next test shows.
TEST_F(Search, EconomicSpeedForTheVecoButton)
{
    env.app->GetSettings()->vesselSettings()->setSetting(korvel::ecs::settings::VesselSettings::ECONOMIC_SPEED, 12.5,
                                                         false);
    EXPECT_DOUBLE_EQ(model->getSpeedFromOwnship(), 12.5);
}

// Each block removes a different link of the chain from GUI to window to tool states. The model
// has to name the missing link in the log and stay in state 0, not enter a state whose tool was
// never switched on.
TEST(SearchWithoutWindow, MissingPiecesAreNamedAndNothingChanges)
{
    {
        ChartEnv env(true, false);  // no GUI root, no settings
        SARModel model;
        model.setActiveState(SARModel::PickingPoint);
        EXPECT_TRUE(env.logged("gui is nullptr", 4));
        EXPECT_EQ(model.getSpeedFromOwnship(), 0.0);
        EXPECT_TRUE(env.logged("settings is nullptr", 4));
        model.setCommenceFromMOB();
        EXPECT_EQ(model.state(), 0);
    }
    {
        ChartEnv env;
        // Built before the GUI is loaded, yet the message below names the window and not the GUI:
        // the model looks these up when the state is set, not when it is constructed.
        SARModel model;
        env.load("import QtQuick 2.15\nItem {}");  // a GUI root, but no window
        model.setActiveState(SARModel::PickingPoint);
        EXPECT_TRUE(env.logged("window is nullptr", 4));
        EXPECT_EQ(model.state(), 0);
    }
    {
        ChartEnv env;
        SARModel model;
        env.load("import QtQuick.Window 2.15\nWindow {}");  // a window without the chart's tool states
        model.setActiveState(SARModel::PickingPoint);
        EXPECT_TRUE(env.logged("sm is nullptr", 4)) << env.logText();
        EXPECT_EQ(model.state(), 0);
    }
}

}  // namespace
