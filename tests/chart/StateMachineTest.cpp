/*
 * Checks how the chart window's state machine creates its states, moves between them and passes
 * input to the current one. Each test builds its own ChartEnv, loads a QML scene and takes the
 * machine from the window. The order matters: loading alone leaves the machine in StateType::None,
 * and initialize() makes the states and enters Viewing. The tests then drive it through
 * activateState() and deactivateState(), or send mouse events to the scene items, and read the
 * outcome from signal spies, the captured log and the current state.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>

#include "ChartFixture.h"
#include "chart/IState.h"
#include "chart/StateMachine.h"
#include "chart/ViewingState.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::StateMachine;
using korvel::ecs::gui::StateType;

namespace {

// Returns null when the QML does not load or the window has no machine, so callers assert the
// pointer before using it. The result of initialize() is dropped here; a test that cares about it
// calls initialize() itself.
StateMachine* startedMachine(ChartEnv& env, const char* qml = charttest::kBothScenes)
{
    if (!env.load(qml))
        return nullptr;
    StateMachine* machine = env.window->stateMachine();
    if (machine)
        machine->initialize();
    return machine;
}

StateType current(StateMachine* machine)
{
    return machine->getCurrentStateType();
}

}  // namespace

TEST(StateMachineTest, InitializeMakesEveryStateAndStartsInViewing)
{
    ChartEnv env;
    ASSERT_TRUE(env.load());
    StateMachine* machine = env.window->stateMachine();
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->getWindow(), env.window);
    EXPECT_EQ(current(machine), StateType::None);
    // The spy is attached before initialize(), so the one signal it counts is the entry into
    // Viewing.
    QSignalSpy changed(machine, &StateMachine::stateChanged);
    ASSERT_TRUE(machine->initialize());
    EXPECT_EQ(current(machine), StateType::Viewing);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<StateType>(), StateType::Viewing);

    // Qt lists direct children in the order they were added, so this compares the creation order
    // of the states with the table below. The size is asserted first because the loop indexes both
    // lists up to 13.
    const auto states = machine->findChildren<korvel::ecs::gui::IState*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(states.size(), 14);
    const struct
    {
        StateType type;
        const char* cursor;
    } table[] = {
        {StateType::Viewing, "cursor_cross.png"},
        {StateType::Route, "cursor_cross.png"},
        {StateType::FixingPosition, "cursor_fix_pos.png"},
        {StateType::ERBL, "cursor_measure.png"},
        {StateType::ZoomTool, "cursor_zoom.png"},
        {StateType::ObjectInspector, "cursor_frame.png"},
        {StateType::Loupe, "cursor_lens.png"},
        {StateType::UserMarker, "cursor_marker.png"},
        {StateType::Lens, "cursor_zoom.png"},
        {StateType::POI, "cursor_geo.png"},
        {StateType::EditGeometry, "cursor_cross.png"},
        {StateType::LOP, "cursor_frame.png"},
        {StateType::ManualUpdateSelect, "cursor_frame.png"},
        {StateType::ARPA, "cursor_arpa_add.png"},
    };
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states[i]->getStateType(), table[i].type);
        EXPECT_EQ(states[i]->getCursorFileName(), QLatin1String(table[i].cursor));
        // Every state's cursor exists in each palette.
        for (const char* palette : {"Day/", "Dusk/", "Night/"})
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/common/images/CursorIcons/") + palette + table[i].cursor));
    }
}

TEST(StateMachineTest, ActivateSwitchesOnlyToAHeldOtherState)
{
    ChartEnv env;
    StateMachine* machine = startedMachine(env);
    ASSERT_TRUE(machine);
    QSignalSpy changed(machine, &StateMachine::stateChanged);

    // The current state again: nothing happens.
    EXPECT_TRUE(machine->activateState(StateType::Viewing));
    EXPECT_EQ(changed.count(), 0);

    for (int bad : {0, 15, -1}) {
        // Clearing the log on every pass ties the "State not found" message to this request;
        // otherwise the one left by the previous bad number would satisfy the check.
        env.logger->clear();
        EXPECT_FALSE(machine->activateState(static_cast<StateType>(bad)));
        EXPECT_TRUE(env.logged("State not found", 4));
        EXPECT_EQ(current(machine), StateType::Viewing);
    }
    EXPECT_EQ(changed.count(), 0);
    // The previous state is still none: leaving goes to viewing, silently.
    EXPECT_TRUE(machine->deactivateState());
    EXPECT_EQ(current(machine), StateType::Viewing);
    EXPECT_EQ(changed.count(), 0);

    EXPECT_TRUE(machine->activateState(StateType::Loupe));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<StateType>(), StateType::Loupe);
}

TEST(StateMachineTest, LeavingReturnsToTheStateItCameFrom)
{
    ChartEnv env;
    StateMachine* machine = startedMachine(env);
    ASSERT_TRUE(machine);
    QSignalSpy changed(machine, &StateMachine::stateChanged);

    // Leaving also records the state being left. From Viewing to UserMarker, the first
    // deactivateState() returns to Viewing and remembers UserMarker, so the second one goes back
    // to UserMarker instead of staying put.
    machine->activateState(StateType::UserMarker);
    EXPECT_TRUE(machine->deactivateState());
    EXPECT_EQ(current(machine), StateType::Viewing);
    EXPECT_TRUE(machine->deactivateState());
    EXPECT_EQ(current(machine), StateType::UserMarker);

    machine->activateState(StateType::Route);
    machine->activateState(StateType::UserMarker);
    EXPECT_TRUE(machine->deactivateState());
    EXPECT_EQ(current(machine), StateType::Route);
    // The six changes are UserMarker, Viewing, UserMarker, Route, UserMarker and Route;
    // activations and returns both emit the signal.
    EXPECT_EQ(changed.count(), 6);
    EXPECT_EQ(changed.last().at(0).value<StateType>(), StateType::Route);
}

TEST(StateMachineTest, FailuresAndInputWithoutState)
{
    ChartEnv env;
    // Not under a chart window: nothing is created.
    StateMachine orphan;
    EXPECT_FALSE(orphan.initialize());
    EXPECT_TRUE(env.logged("window is nullptr", 4));
    EXPECT_EQ(orphan.getCurrentStateType(), StateType::None);
    EXPECT_EQ(orphan.createState(StateType::None), nullptr);
    EXPECT_TRUE(env.logged("Unknown state", 3));

    // Input before any state is current is dropped.
    ASSERT_TRUE(env.load());
    // The window is loaded but its machine is not initialized, so its current state is still None
    // when the two handlers are called directly. An unchanged scale shows that the wheel step was
    // not applied.
    sim::SceneFBO* main = env.item("main");
    ASSERT_TRUE(main);
    double before = 0;
    main->fakeScene()->getScale(before);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    env.window->stateMachine()->onMouseEvent(main, &press);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    env.window->stateMachine()->onWheelEvent(main, &wheel);
    double scale = 0;
    main->fakeScene()->getScale(scale);
    EXPECT_DOUBLE_EQ(scale, before);
}

TEST(StateMachineTest, WindowWithoutScenesStillGetsItsStates)
{
    ChartEnv env;
    // This QML has a window and no scene items. Initialization must still reach Viewing, and later
    // switches must work, with the absent main scene only logged.
    StateMachine* machine = startedMachine(env, R"(
import TolvekWindow 1.0
TolvekWindow { objectName: "EcsWindow" }
)");
    ASSERT_TRUE(machine);
    EXPECT_EQ(current(machine), StateType::Viewing);
    EXPECT_TRUE(machine->activateState(StateType::ARPA));
    // The viewing state found no "main" to put its cursor on.
    EXPECT_TRUE(env.logged("mainScene nullptr", 4));
}

TEST(StateMachineTest, SceneItemsHandTheirInputToTheCurrentState)
{
    ChartEnv env;
    StateMachine* machine = startedMachine(env);
    ASSERT_TRUE(machine);
    QSignalSpy radial(env.window, &korvel::ecs::gui::TolvekWindow::openRadialMenu);
    QSignalSpy closed(env.window, &korvel::ecs::gui::TolvekWindow::closeRadialMenu);
    sim::SceneFBO* main = env.item("main");
    sim::SceneFBO* overview = env.item("overview");
    ASSERT_TRUE(main && overview);

    // The events go through Qt's normal delivery to each item, not straight to the machine, so the
    // item's forwarding is tested too. Two items with a press and a release each give the four
    // close signals expected below, while the menu opens once, at the point clicked in "main".
    for (sim::SceneFBO* item : {main, overview}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 40), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item, &press);
        QCoreApplication::sendEvent(item, &release);
    }
    // Both scenes' input reached the state; only "main" answers a right click.
    EXPECT_EQ(closed.count(), 4);
    ASSERT_EQ(radial.count(), 1);
    EXPECT_EQ(radial.at(0).at(0).toPointF(), QPointF(30, 40));
}
