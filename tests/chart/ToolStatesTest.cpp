// The measuring and click tools: ERBL, loupe, lens, fixing position and POI, driven by input
// events on the scene items of a started window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>

#include <QSignalSpy>
#include <QTest>

#include "ChartFixture.h"
#include "FakeLayers.h"
#include "chart/ERBLState.h"
#include "chart/FixingPositionState.h"
#include "chart/LensState.h"
#include "chart/LoupeState.h"
#include "chart/POIState.h"
#include "common/TestSupport.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using charttest::touch;
using korvel::ecs::gui::ERBLState;
using korvel::ecs::gui::LoupeState;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::settings::EcsSettings;

using charttest::sceneCentre;
using charttest::sceneScale;

namespace {

const QGeoCoordinate kShip(54.49, 2.95);

// A started window over the shipped chart, own ship at kShip heading 80°.
struct Tools
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;

    // A failed load returns early and leaves both items null. ready() then answers false, so a
    // test has to assert it before calling erbl() or contour(), which dereference main.
    explicit Tools(const char* qml = charttest::kBothScenes)
    {
        if (!env.load(qml))
            return;
        main = env.item("main");
        overview = env.item("overview");
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        for (sim::SceneFBO* item : {main, overview}) {
            if (!item)
                continue;
            item->fakeScene()->setCenter(kShip);
            item->fakeScene()->setScale(40000);
        }
        if (auto* ship = ownShip()) {
            ship->SetPosition(kShip.latitude(), kShip.longitude(), 0, 0, 0, 0);
            ship->setHdg(80.0, 0.0);
        }
    }
    // Checked from left to right, so own ship and the window are asked only after a successful
    // load. A null overview does not fail it; tests that use the overview rely on their QML naming
    // one.
    bool ready() const { return main && ownShip() && env.window->getCurrentStateType() == StateType::Viewing; }

    korvel::ecs::vessel::OwnShip* ownShip() const { return env.app->GetOwnShip(); }
    template<class State> State* state() const { return env.window->stateMachine()->findChild<State*>(); }
    // Null both when slot 2 is empty and when it holds a layer of another type, since the cast
    // fails quietly.
    sim::FakeErblLayer* erbl() const { return dynamic_cast<sim::FakeErblLayer*>(main->fakeScene()->layer(2)); }
    sim::FakeLoupeContourLayer* contour() const
    {
        return dynamic_cast<sim::FakeLoupeContourLayer*>(main->fakeScene()->layer(6));
    }
    // Swaps the axes, as geoAt() puts longitude in x while QGeoCoordinate takes latitude first.
    // The answer depends on where the scene stands at the moment of the call, so after a pan or
    // zoom the same pixel gives another position.
    static QGeoCoordinate geo(sim::SceneFBO* item, QPointF pixel)
    {
        const QPointF p = geoAt(item, pixel);
        return QGeoCoordinate(p.y(), p.x());
    }
    // Press and release share one pixel with no move between, so this cannot pass for a drag.
    // Without an item the click goes to main.
    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton, sim::SceneFBO* item = nullptr) const
    {
        mouse(item ? item : main, QEvent::MouseButtonPress, at, button);
        mouse(item ? item : main, QEvent::MouseButtonRelease, at, button);
    }
    void hover(QPointF at) const
    {
        QHoverEvent move(QEvent::HoverMove, at, at);
        QCoreApplication::sendEvent(main, &move);
    }
};

// A billionth of a degree is about a tenth of a millimetre on the ground. An invalid coordinate
// holds NaN, which is near nothing, so two invalid positions fail here instead of passing as
// equal.
void expectSame(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    EXPECT_NEAR(a.latitude(), b.latitude(), 1e-9);
    EXPECT_NEAR(a.longitude(), b.longitude(), 1e-9);
}

}  // namespace

// ERBL

TEST(ErblTest, AClickMeasuresFromOwnShipWhoseMovesTheOriginFollows)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    ASSERT_NE(t.erbl(), nullptr);
    t.env.window->activateState(static_cast<int>(StateType::ERBL));
    EXPECT_TRUE(t.erbl()->isVisible());
    expectSame(t.erbl()->origin, kShip);
    EXPECT_DOUBLE_EQ(t.erbl()->heading, 80.0);
    EXPECT_FALSE(t.erbl()->point.isValid());

    t.click(QPointF(400, 200));
    expectSame(t.erbl()->point, Tools::geo(t.main, QPointF(400, 200)));
    const QGeoCoordinate moved(54.495, 2.96);
    t.ownShip()->SetPosition(moved.latitude(), moved.longitude(), 0, 0, 0, 0);
    t.ownShip()->setHdg(95.0, 0.0);
    expectSame(t.erbl()->origin, moved);
    EXPECT_DOUBLE_EQ(t.erbl()->heading, 95.0);
    // The pixel is converted afresh, so this would also fail if own ship's move had shifted the
    // chart under it or dragged the measured point along.
    expectSame(t.erbl()->point, Tools::geo(t.main, QPointF(400, 200)));
}

TEST(ErblTest, ALeftDragMeasuresBetweenTwoPointsInsteadOfPanning)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    t.env.window->activateState(static_cast<int>(StateType::ERBL));
    auto* state = t.state<ERBLState>();
    QSignalSpy cursor(t.env.window, &TolvekWindow::cursorGeoPositionChanged);
    const QGeoCoordinate centre = sceneCentre(t.main);
    mouse(t.main, QEvent::MouseButtonPress, QPointF(100, 100));
    mouse(t.main, QEvent::MouseMove, QPointF(150, 120));
    mouse(t.main, QEvent::MouseMove, QPointF(250, 200));
    mouse(t.main, QEvent::MouseButtonRelease, QPointF(250, 200));
    EXPECT_EQ(sceneCentre(t.main), centre);
    EXPECT_FALSE(state->followsOwnShip());
    // The origin is the pixel where the button went down, not 150, 120 where the first move
    // arrived. The far end is the last move's pixel.
    expectSame(t.erbl()->origin, Tools::geo(t.main, QPointF(100, 100)));
    // A freely placed origin has no heading, which the layer is told with NaN. NaN equals nothing,
    // itself included, so it takes isnan() and not a comparison.
    EXPECT_TRUE(std::isnan(t.erbl()->heading));
    expectSame(t.erbl()->point, Tools::geo(t.main, QPointF(250, 200)));
    EXPECT_EQ(cursor.count(), 2);

    // Own ship no longer moves the line; a click brings it back to own ship.
    t.ownShip()->SetPosition(54.5, 2.97, 0, 0, 0, 0);
    expectSame(t.erbl()->origin, Tools::geo(t.main, QPointF(100, 100)));
    t.click(QPointF(300, 300));
    EXPECT_TRUE(state->followsOwnShip());
    // Own ship moved to 54.5, 2.97 while the line was detached. The click has to fetch that
    // present position instead of waiting for the next fix, and the move after it shows that
    // following has resumed.
    expectSame(t.erbl()->origin, QGeoCoordinate(54.5, 2.97));
    t.ownShip()->SetPosition(54.51, 2.98, 0, 0, 0, 0);
    expectSame(t.erbl()->origin, QGeoCoordinate(54.51, 2.98));

    // The overview still pans.
    const QGeoCoordinate overviewCentre = sceneCentre(t.overview);
    mouse(t.overview, QEvent::MouseButtonPress, QPointF(50, 50));
    mouse(t.overview, QEvent::MouseMove, QPointF(50, 50));
    mouse(t.overview, QEvent::MouseMove, QPointF(90, 80));
    mouse(t.overview, QEvent::MouseButtonRelease, QPointF(90, 80));
    EXPECT_NE(sceneCentre(t.overview), overviewCentre);
}

TEST(ErblTest, TouchTapsAndDragsMeasureAndALongPressOpensTheRadialMenu)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    t.env.window->activateState(static_cast<int>(StateType::ERBL));
    QSignalSpy radial(t.env.window, &TolvekWindow::openRadialMenu);

    touch(t.main, QEvent::TouchBegin, {QPointF(200, 250)});
    touch(t.main, QEvent::TouchEnd, {QPointF(200, 250)});
    expectSame(t.erbl()->origin, kShip);
    expectSame(t.erbl()->point, Tools::geo(t.main, QPointF(200, 250)));

    // One finger with updates acts as the left drag does, its origin at the touch-begin pixel 120,
    // 130 and not at the first update's 160, 170.
    touch(t.main, QEvent::TouchBegin, {QPointF(120, 130)});
    touch(t.main, QEvent::TouchUpdate, {QPointF(160, 170)});
    touch(t.main, QEvent::TouchUpdate, {QPointF(220, 260)});
    touch(t.main, QEvent::TouchEnd, {QPointF(220, 260)});
    expectSame(t.erbl()->origin, Tools::geo(t.main, QPointF(120, 130)));
    expectSame(t.erbl()->point, Tools::geo(t.main, QPointF(220, 260)));
    EXPECT_EQ(radial.count(), 0);

    // No update and no end follow, so time alone has to open the menu while the finger rests.
    touch(t.main, QEvent::TouchBegin, {QPointF(300, 310)});
    EXPECT_TRUE(testsupport::waitFor([&] { return radial.count() == 1; }, 2000));
    touch(t.main, QEvent::TouchEnd, {QPointF(300, 310)});
}

TEST(ErblTest, LeavingHidesTheLineAndLetsGoOfOwnShip)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    QSignalSpy closed(t.env.window, &TolvekWindow::closeObjectSelectionMenu);
    t.env.window->activateState(static_cast<int>(StateType::ERBL));
    t.click(QPointF(400, 200));
    const QGeoCoordinate point = t.erbl()->point;
    // Entering the tool may already have closed the menu, so earlier signals are dropped and what
    // is counted below comes from leaving.
    closed.clear();
    t.env.window->activateState(static_cast<int>(StateType::Viewing));
    EXPECT_FALSE(t.erbl()->isVisible());
    // The base deactivation ran: the object menu is closed.
    EXPECT_EQ(closed.count(), 1);
    t.ownShip()->SetPosition(54.5, 2.97, 0, 0, 0, 0);
    // The hidden layer keeps its last origin, which shows that own ship's fixes no longer reach
    // it; otherwise it would stand at 54.5, 2.97.
    expectSame(t.erbl()->origin, kShip);

    // Back again: the origin at own ship, the old measured point kept.
    t.env.window->activateState(static_cast<int>(StateType::ERBL));
    EXPECT_TRUE(t.erbl()->isVisible());
    expectSame(t.erbl()->origin, QGeoCoordinate(54.5, 2.97));
    expectSame(t.erbl()->point, point);
}

// Each missing link to the layer is named when the state is made.
TEST(ErblTest, EveryMissingLinkToTheLayerIsNamed)
{
    // The cases cut the chain from scene to layer to ERBL layer one link further along each time.
    // Cutting an early link loses the later ones too, yet just the first break may be reported.
    const struct
    {
        const char* named;
        std::function<void(Tools&)> breakLink;
    } cases[] = {
        {"sdkScene nullptr", [](Tools& t) { t.main->setSdkSceneAbsent(true); }},
        {"layer nullptr", [](Tools& t) { t.main->fakeScene()->removeLayer(2); }},
        {"erbl layer nullptr",
         [](Tools& t) {
             t.main->fakeScene()->setLayer(2,
                                           std::make_unique<sim::FakeZoomToolLayer>(2, t.main->fakeScene()->journal()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Tools t;
        ASSERT_TRUE(t.ready());
        c.breakLink(t);
        t.env.logger->clear();
        // A second ERBLState is built by hand, since the machine's own was made with its links
        // intact. The log is cleared just before, so start-up lines cannot be taken for its
        // messages.
        ERBLState state(t.env.window->stateMachine());
        const auto lines = t.env.logger->lines();
        ASSERT_EQ(t.env.count("nullptr"), 1) << t.env.logText();
        const auto named = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
            // The leading ") " keeps the names apart: "erbl layer nullptr" also ends in "layer
            // nullptr", but not in ") layer nullptr".
            const std::string end = std::string(") ") + c.named;
            // The length test comes first because sizes are unsigned: for a line shorter than the
            // ending, the subtraction would wrap round to a huge offset and compare() would throw.
            return line.text.size() >= end.size() &&
                   line.text.compare(line.text.size() - end.size(), end.size(), end) == 0;
        });
        ASSERT_NE(named, lines.end()) << t.env.logText();
        EXPECT_EQ(static_cast<int>(named->severity), 4);
        state.initialize();
        EXPECT_FALSE(state.activate());
        t.main->setSdkSceneAbsent(false);
    }
}

TEST(ErblTest, WithoutItsLayerTheToolMeasuresNothing)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    // A layer 2 of the wrong kind when the state is made.
    t.main->fakeScene()->setLayer(2, std::make_unique<sim::FakeZoomToolLayer>(2, t.main->fakeScene()->journal()));
    ERBLState state(t.env.window->stateMachine());
    state.initialize();
    EXPECT_FALSE(state.activate());
    const QGeoCoordinate centre = sceneCentre(t.main);
    // The state is called directly because it is not the machine's current one, so events sent to
    // the item would not reach it. A second step is needed, as a pan starts only there.
    state.buttonDrag(t.main, Qt::LeftButton, QPointF(10, 10));
    state.buttonDrag(t.main, Qt::LeftButton, QPointF(60, 60));
    EXPECT_EQ(sceneCentre(t.main), centre);
    QSignalSpy radial(t.env.window, &TolvekWindow::openRadialMenu);
    state.buttonClicked(t.main, Qt::RightButton, QPointF(60, 60));
    EXPECT_EQ(radial.count(), 1);
}

// Loupe and lens

TEST(LoupeTest, TheOverviewFollowsTheCursorMagnifiedAndTheOutlineLagsOneStep)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    QSignalSpy pane(t.env.window, &TolvekWindow::showMFWIndex);
    t.env.window->activateState(static_cast<int>(StateType::Loupe));
    ASSERT_EQ(pane.count(), 1);
    EXPECT_EQ(pane.at(0).at(0).toUInt(), 0u);
    ASSERT_NE(t.contour(), nullptr);
    EXPECT_TRUE(t.contour()->isVisible());

    double best = 0;
    ASSERT_TRUE(t.overview->fakeScene()->getBestScale(best));
    // The overview's four corners, clockwise from the top left of its 200 by 200 pixels. The order
    // counts, as the outline is compared with this list element by element.
    const auto overviewArea = [&] {
        std::vector<QGeoCoordinate> corners;
        for (QPointF c : {QPointF(0, 0), QPointF(200, 0), QPointF(200, 200), QPointF(0, 200)})
            corners.push_back(Tools::geo(t.overview, c));
        return corners;
    };
    // Taken before the hover, because the outline shows the area the overview had before the step.
    // The first hover therefore outlines this area, and the second outlines the one the first
    // hover led to.
    const auto before = overviewArea();
    t.hover(QPointF(300, 300));
    expectSame(sceneCentre(t.overview), Tools::geo(t.main, QPointF(300, 300)));
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), best);
    EXPECT_EQ(t.contour()->contour, before);

    const auto first = overviewArea();
    t.hover(QPointF(100, 120));
    expectSame(sceneCentre(t.overview), Tools::geo(t.main, QPointF(100, 120)));
    EXPECT_EQ(t.contour()->contour, first);

    // Held down: a further 1.5 while the button is held, no pick and no pan.
    QSignalSpy menu(t.env.window, &TolvekWindow::showObjectSelectionMenu);
    const QGeoCoordinate mainCentre = sceneCentre(t.main);
    mouse(t.main, QEvent::MouseButtonPress, QPointF(200, 200));
    // The press alone enlarges, without a move. A smaller scale number is a closer view: a best
    // scale of 30 000 would become 20 000. The move that follows must not divide again, which
    // would give best / 2.25.
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), best / 1.5);
    mouse(t.main, QEvent::MouseMove, QPointF(240, 220));
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), best / 1.5);
    expectSame(sceneCentre(t.overview), Tools::geo(t.main, QPointF(240, 220)));
    mouse(t.main, QEvent::MouseButtonRelease, QPointF(240, 220));
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), best);
    EXPECT_EQ(sceneCentre(t.main), mainCentre);
    EXPECT_EQ(menu.count(), 0);

    QSignalSpy radial(t.env.window, &TolvekWindow::openRadialMenu);
    t.click(QPointF(250, 250), Qt::RightButton);
    EXPECT_EQ(radial.count(), 1);

    // A point that does not convert leaves the loupe where it is.
    const QGeoCoordinate kept = sceneCentre(t.overview);
    t.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    t.hover(QPointF(10, 10));
    t.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, false);
    EXPECT_EQ(sceneCentre(t.overview), kept);
}

TEST(LoupeTest, LeavingPutsTheOverviewBackAndHidesTheOutline)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    // Differs from the fixture's 40 000 and is set before the tool is entered, so that the scale
    // checked after leaving can only be the remembered one.
    t.overview->fakeScene()->setScale(250000);
    const QGeoCoordinate centre = sceneCentre(t.overview);
    t.env.window->activateState(static_cast<int>(StateType::Loupe));
    t.hover(QPointF(500, 500));
    // Without this, the check for the restored centre could pass on an overview that had never
    // moved.
    ASSERT_NE(sceneCentre(t.overview), centre);
    QSignalSpy closed(t.env.window, &TolvekWindow::closeObjectSelectionMenu);
    t.env.window->activateState(static_cast<int>(StateType::Viewing));
    expectSame(sceneCentre(t.overview), centre);
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), 250000);
    EXPECT_FALSE(t.contour()->isVisible());
    EXPECT_EQ(closed.count(), 1);

    // The overview gone at that moment: nothing is restored, the tool is still left properly.
    t.env.window->activateState(static_cast<int>(StateType::Loupe));
    t.hover(QPointF(500, 500));
    t.overview->setSdkSceneAbsent(true);
    closed.clear();
    t.env.window->activateState(static_cast<int>(StateType::Viewing));
    EXPECT_TRUE(t.env.logged("ov sdkScene nullptr", 4));
    EXPECT_FALSE(t.contour()->isVisible());
    EXPECT_EQ(closed.count(), 1);
    t.overview->setSdkSceneAbsent(false);
    EXPECT_NE(sceneCentre(t.overview), centre);
}

TEST(LoupeTest, WithoutTheOutlineLayerTheLoupeStillWorks)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    t.main->fakeScene()->removeLayer(6);
    t.env.window->activateState(static_cast<int>(StateType::Loupe));
    t.hover(QPointF(300, 300));
    expectSame(sceneCentre(t.overview), Tools::geo(t.main, QPointF(300, 300)));
}

TEST(LensTest, TheOverviewScaleOfActivationComesBack)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    t.overview->fakeScene()->setScale(150000);
    t.env.window->activateState(static_cast<int>(StateType::Lens));
    t.overview->fakeScene()->setScale(20000);
    t.env.window->activateState(static_cast<int>(StateType::Viewing));
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), 150000);

    // A scale that could not be read is not "restored" to anything.
    t.overview->fakeScene()->setFailing("getScale", true);
    t.env.window->activateState(static_cast<int>(StateType::Lens));
    EXPECT_TRUE(t.env.logged("failed to get ov scene scale", 4));
    t.overview->fakeScene()->setFailing("getScale", false);
    t.overview->fakeScene()->setScale(30000);
    t.env.window->activateState(static_cast<int>(StateType::Viewing));
    // The 150 000 remembered from the first round must not be put back either; the 30 000 set in
    // the meantime stays.
    EXPECT_DOUBLE_EQ(sceneScale(t.overview), 30000);
}

// Fixing position and POI

TEST(FixingPositionTest, ALeftClickStoresTheOffsetFromTheCentreAndEndsTheTool)
{
    // The main scene is 800 by 600 here, so its centre is pixel 400, 300, from which the expected
    // offsets below are taken.
    Tools t(R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    width: 1000; height: 600
    SceneFBO { objectName: "main"; width: 800; height: 600 }
    SceneFBO { objectName: "overview"; x: 800; width: 200; height: 200 }
}
)");
    ASSERT_TRUE(t.ready());
    EcsSettings* ecs = t.env.app->GetSettings()->ecsSettings();
    const struct
    {
        // x is the click's distance to the right of the centre and y its distance above it, so y
        // runs against the pixel rows: a click at 600, 150 stores 600 - 400 = 200 and 300 - 150 =
        // 150.
        QPointF click;
        double x, y;
    } cases[] = {{{400, 300}, 0, 0}, {{0, 0}, -400, 300}, {{800, 600}, 400, -300}, {{600, 150}, 200, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        t.env.window->activateState(static_cast<int>(StateType::FixingPosition));
        t.state<korvel::ecs::gui::FixingPositionState>()->buttonClicked(t.main, Qt::LeftButton, c.click);
        EXPECT_EQ(ecs->getSetting(EcsSettings::FIXING_POSITION_X).toDouble(), c.x);
        EXPECT_EQ(ecs->getSetting(EcsSettings::FIXING_POSITION_Y).toDouble(), c.y);
        EXPECT_EQ(t.env.window->getCurrentStateType(), StateType::Viewing);
    }
    // Saved with the file.
    ecs->loadSettings();
    // 200 is the last case's offset. The test asked for no save, so its survival of a reload shows
    // that handling the click also stored it.
    EXPECT_EQ(ecs->getSetting(EcsSettings::FIXING_POSITION_X).toDouble(), 200);

    // Anything but a left click on the main scene does nothing at all.
    t.env.window->activateState(static_cast<int>(StateType::FixingPosition));
    QSignalSpy radial(t.env.window, &TolvekWindow::openRadialMenu);
    t.click(QPointF(10, 10), Qt::RightButton);
    t.click(QPointF(10, 10), Qt::LeftButton, t.overview);
    EXPECT_EQ(radial.count(), 0);
    // Had the left click at 10, 10 been taken for one on main, x would now be 10 - 400 = -390.
    EXPECT_EQ(ecs->getSetting(EcsSettings::FIXING_POSITION_X).toDouble(), 200);
    EXPECT_EQ(t.env.window->getCurrentStateType(), StateType::FixingPosition);
    // A real click through the item ends it.
    t.click(QPointF(400, 300));
    EXPECT_EQ(ecs->getSetting(EcsSettings::FIXING_POSITION_X).toDouble(), 0);
    EXPECT_EQ(t.env.window->getCurrentStateType(), StateType::Viewing);
}

TEST(PoiTest, ALeftClickFindsNoPointsOfInterestModelOthersActAsViewing)
{
    Tools t;
    ASSERT_TRUE(t.ready());
    t.env.window->activateState(static_cast<int>(StateType::POI));
    QSignalSpy radial(t.env.window, &TolvekWindow::openRadialMenu);
    t.click(QPointF(100, 100));
    // The left click belongs to the tool, which looks for its model, logs the failure and stops
    // there; it does not fall through to the viewing behaviour.
    EXPECT_TRUE(t.env.logged("model nullptr", 4));
    EXPECT_EQ(radial.count(), 0);
    t.click(QPointF(100, 100), Qt::RightButton);
    EXPECT_EQ(radial.count(), 1);
    t.click(QPointF(20, 20), Qt::RightButton, t.overview);
    EXPECT_EQ(radial.count(), 1);
    EXPECT_EQ(t.env.window->getCurrentStateType(), StateType::POI);
}
