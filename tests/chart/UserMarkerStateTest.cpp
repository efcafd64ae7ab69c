/*
 * Drives the user marker tool with mouse, wheel and hover events on the two scene items and checks
 * that each change arrives where it must: in the model, the host's database, the main scene's
 * marker layer and the overview. Each test builds a Markers fixture, which gives the app its
 * database, initialises it, loads and starts the window and activates the tool. That set-up can
 * stop early, so ready() has to be asserted before the pointers are used. A left click places a
 * marker, a right click on one offers its deletion, and a drag moves it while the overview follows
 * for as long as the button is down.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>

#include "ChartFixture.h"
#include "FakeLayers.h"
#include "FakeServices.h"
#include "chart/StateMachine.h"
#include "chart/UserMarkerState.h"
#include "core/GuiRoot.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "userobjects/MarkersModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using charttest::wheel;
using korvel::ecs::gui::MarkersModel;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::gui::UserMarkerState;

using charttest::sceneCentre;
using charttest::sceneScale;

namespace {

// A started window with the markers tool current, its markers in the host's database.
struct Markers
{
    // The test and the app share this object, so what the model stores can be read here directly.
    // Declared ahead of env, it is also destroyed after it.
    std::shared_ptr<sim::FakeMarkersDatabase> db = std::make_shared<sim::FakeMarkersDatabase>();
    ChartEnv env{true, false};
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    UserMarkerState* state = nullptr;
    MarkersModel* model = nullptr;

    Markers()
    {
        // Handed over before Initialize(), so the database is in place when the app sets itself
        // up.
        env.app->setMarkersDatabase(db);
        env.app->Initialize(korvel::ecs::App::Zintra_VARUVO, env.paths.getApplicationPaths());
        if (!env.load())
            return;
        main = env.item("main");
        overview = env.item("overview");
        env.startUp();
        for (sim::SceneFBO* item : {main, overview}) {
            item->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.0));
            item->fakeScene()->setScale(40000);
        }
        model = env.app->GetGui()->markersModel();
        if (!env.window->activateState(StateType::UserMarker))
            return;
        state = env.window->stateMachine()->findChild<UserMarkerState*>();
    }

    // Also false when the tool could not be activated, since state is then not looked up.
    bool ready() const { return main && overview && state && model && layer(); }

    sim::FakeMarkersLayer* layer() const
    {
        return main ? dynamic_cast<sim::FakeMarkersLayer*>(main->fakeScene()->layer(CLT_Markers)) : nullptr;
    }

    void click(sim::SceneFBO* item, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(item, QEvent::MouseButtonPress, at, button);
        mouse(item, QEvent::MouseButtonRelease, at, button);
    }

    // The marker's pixel on the main scene.
    QPointF pixelOf(int index) const
    {
        // Searches by the marker's index, which starts at 1 and is not its place in the list. An
        // unknown index yields 0, 0, itself a real pixel, so callers have to ask for markers that
        // exist.
        for (const Marker& marker : model->markers()) {
            if (marker.index != index)
                continue;
            QPointF pixel;
            main->fakeScene()->convertPoint(ISDKScene::GeoToItem,
                                            QPointF(marker.position.longitude(), marker.position.latitude()), pixel);
            return pixel;
        }
        return {};
    }

    std::vector<int> indices() const
    {
        std::vector<int> list;
        for (const Marker& marker : model->markers())
            list.push_back(marker.index);
        return list;
    }
};

}  // namespace

TEST(UserMarkerTest, ClicksOnFreeChartPlaceUpToFourMarkers)
{
    Markers m;
    ASSERT_TRUE(m.ready());
    const QPointF spots[] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}, {500, 500}};
    for (const QPointF& at : spots)
        m.click(m.main, at);
    // The fifth spot, 500, 500, leaves no marker: four is the limit, and indices are given out
    // from 1.
    EXPECT_EQ(m.indices(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m.db->markers().size(), 4u);
    EXPECT_EQ(m.layer()->markers.size(), 4u);
    const QPointF first = geoAt(m.main, {100, 100});
    EXPECT_NEAR(m.model->markers().at(0).position.longitude(), first.x(), 1e-9);

    // A click on a marker neither adds nor deletes one, and the overview shows nothing new.
    m.model->deleteMarker(4);
    // With marker 4 gone there is room for one more, so a click that missed marker 2 would show up
    // as a new one. At the limit of four it would go unnoticed.
    m.click(m.main, m.pixelOf(2));
    EXPECT_EQ(m.indices(), (std::vector<int>{1, 2, 3}));
    // Clicks on the overview place nothing.
    m.click(m.overview, {50, 50});
    EXPECT_EQ(m.indices(), (std::vector<int>{1, 2, 3}));
}

TEST(UserMarkerTest, DeleteIsOfferedForTheMarkerRightClickedAndOnlyWhileOffered)
{
    Markers m;
    ASSERT_TRUE(m.ready());
    for (const QPointF& at : {QPointF(100, 100), QPointF(300, 300)})
        m.click(m.main, at);
    QSignalSpy shown(m.env.window, &TolvekWindow::showCustomButton);
    QSignalSpy hidden(m.env.window, &TolvekWindow::hideCustomButton);
    QSignalSpy radial(m.env.window, &TolvekWindow::openRadialMenu);

    m.click(m.main, {500, 100}, Qt::RightButton);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(radial.count(), 0);

    m.click(m.main, m.pixelOf(2), Qt::RightButton);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(1).toString(), "Delete");
    // Emitting the window's signal stands for pressing the button; marker 2 goes because the offer
    // was made for it.
    emit m.env.window->customButtonClicked();
    EXPECT_EQ(m.indices(), (std::vector<int>{1}));
    EXPECT_EQ(m.layer()->markers.size(), 1u);

    // Withdrawn by a press on either scene, a wheel on the main scene, or leaving the tool.
    m.click(m.main, {300, 300});
    // The freed index 2 has been given out again, so the cases below can right-click marker 2.
    ASSERT_EQ(m.indices(), (std::vector<int>{1, 2}));
    const std::function<void()> withdrawals[] = {
        [&] {
            m.click(m.overview, {50, 50});
        },
        [&] {
            m.click(m.main, {500, 500}, Qt::RightButton);
        },
        [&] {
            wheel(m.main, {200, 200}, {0, 120});
        },
        [&] { m.env.window->activateState(StateType::Viewing); },
    };
    for (const auto& withdraw : withdrawals) {
        // Each round enters the tool again, so it does not depend on how the round before ended.
        m.env.window->activateState(StateType::UserMarker);
        m.click(m.main, m.pixelOf(2), Qt::RightButton);
        ASSERT_TRUE(m.state->deleteOffered());
        const int hides = hidden.count();
        withdraw();
        EXPECT_GT(hidden.count(), hides);
        EXPECT_FALSE(m.state->deleteOffered());
        // A late button signal must find no offer and delete nothing.
        emit m.env.window->customButtonClicked();
        EXPECT_EQ(m.indices(), (std::vector<int>{1, 2}));
    }
}

TEST(UserMarkerTest, DraggingMovesTheMarkerWhileTheOverviewFollowsIt)
{
    Markers m;
    ASSERT_TRUE(m.ready());
    m.click(m.main, {100, 100});
    const QGeoCoordinate overviewCentre = sceneCentre(m.overview);
    double best = 0;
    m.overview->fakeScene()->getBestScale(best);

    mouse(m.main, QEvent::MouseButtonPress, {100, 100});
    for (const QPointF& at : {QPointF(150, 120), QPointF(200, 250)}) {
        // Unlike a pan, the first move already takes effect: the marker stands at 150, 120 after
        // it. Model, database, layer and overview have to agree at each step.
        mouse(m.main, QEvent::MouseMove, at);
        const QPointF geo = geoAt(m.main, at);
        const QGeoCoordinate expected(geo.y(), geo.x());
        EXPECT_NEAR(m.model->markers().at(0).position.latitude(), expected.latitude(), 1e-9);
        EXPECT_NEAR(m.db->markers().at(0).position.longitude(), expected.longitude(), 1e-9);
        EXPECT_EQ(m.layer()->markers.at(0).position, expected);
        EXPECT_EQ(m.layer()->highlighted, expected);
        EXPECT_EQ(sceneCentre(m.overview), expected);
        EXPECT_DOUBLE_EQ(sceneScale(m.overview), best / 1.5);
    }
    mouse(m.main, QEvent::MouseButtonRelease, {200, 250});
    EXPECT_EQ(sceneCentre(m.overview), overviewCentre);
    // The release puts back the centre and the 40 000 from before the drag, not the last place
    // followed.
    EXPECT_EQ(sceneScale(m.overview), 40000);
    EXPECT_EQ(m.indices(), (std::vector<int>{1}));

    // A later pan that does not start on a marker also ends on the saved overview.
    m.overview->fakeScene()->setCenter(QGeoCoordinate(54.6, 3.1));
    const QGeoCoordinate mainBefore = sceneCentre(m.main);
    mouse(m.main, QEvent::MouseButtonPress, {400, 400});
    mouse(m.main, QEvent::MouseMove, {420, 420});
    mouse(m.main, QEvent::MouseMove, {450, 460});
    mouse(m.main, QEvent::MouseButtonRelease, {450, 460});
    EXPECT_NE(sceneCentre(m.main), mainBefore);
    // The centre saved for the first drag wins over 54.6, 3.1, which was set after that drag.
    EXPECT_EQ(sceneCentre(m.overview), overviewCentre);

    // A press and release shorter than the drag distance on a marker is a click: nothing moves.
    const QPointF at = m.pixelOf(1);
    const QGeoCoordinate before = m.model->markers().at(0).position;
    // The pixel was looked up again because the pan shifted the chart; the marker is no longer at
    // 200, 250.
    mouse(m.main, QEvent::MouseButtonPress, at);
    mouse(m.main, QEvent::MouseButtonRelease, at + QPointF(1, 0));
    EXPECT_EQ(m.model->markers().at(0).position, before);
    EXPECT_EQ(m.indices(), (std::vector<int>{1}));
}

// The pointer highlights the marker under it, and the cursor's read-out follows it as on the
// viewing chart.
TEST(UserMarkerTest, HoverHighlightsTheMarkerUnderThePointer)
{
    Markers m;
    ASSERT_TRUE(m.ready());
    m.click(m.main, {200, 200});
    QSignalSpy readout(m.env.window, &TolvekWindow::cursorGeoPositionChanged);
    // Three pixels across and two down from the marker still count as on it.
    QHoverEvent over(QEvent::HoverMove, m.pixelOf(1) + QPointF(3, 2), QPointF());
    QCoreApplication::sendEvent(m.main, &over);
    EXPECT_TRUE(m.layer()->highlighted.isValid());
    QHoverEvent away(QEvent::HoverMove, QPointF(500, 500), QPointF());
    QCoreApplication::sendEvent(m.main, &away);
    // An invalid coordinate is how the layer is told to highlight nothing.
    EXPECT_FALSE(m.layer()->highlighted.isValid());
    ASSERT_EQ(readout.count(), 2);
    const auto shown = readout.last().at(0).value<QGeoCoordinate>();
    const QPointF expected = charttest::geoAt(m.main, QPointF(500, 500));
    EXPECT_NEAR(shown.latitude(), expected.y(), 1e-9);
    EXPECT_NEAR(shown.longitude(), expected.x(), 1e-9);
}
