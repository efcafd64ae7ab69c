// Chart object picking in the viewing state and the picking tools (ARPA, lines of position,
// manual-update selection, object inspector), driven by clicks and hovers on a started window
// whose chart holds a handful of objects at one spot.
#include <gtest/gtest.h>

#include <QHoverEvent>
#include <QSignalSpy>

#include <chrono>

#include "ChartFixture.h"
#include "FakeChartObjects.h"
#include "FakeTargets.h"
#include "chart/ARPAState.h"
#include "chart/ChartObjectKinds.h"
#include "chart/ViewingState.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "core/GuiRoot.h"
#include "core/utils/EcsUtils.h"
#include "gui/GuiBase.h"
#include "korvel/radar/IRadarPlugin.h"
#include "sensors/ObservationModel.h"
#include "sensors/OwnShip.h"
#include "shell/MessagesModel.h"
#include "targets/Targets.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using korvel::ecs::gui::ARPAState;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::gui::ViewingState;
namespace kinds = korvel::ecs::gui::chartobjects;

namespace {

// Near the place where the tests add their objects; clicks at the other point, 200 pixels off in
// both directions, find none of them.
const QPointF kSpot(300, 300);
const QPointF kAway(100, 100);
constexpr unsigned long kAisId = 244123456;

// The logbook as the picking sees it, until its tables exist.
class FakeLogbook : public QObject, public korvel::ecs::ILogbookHighlight
{
public:
    bool widgetVisible() const override { return visible; }
    void highlightAlert(unsigned long row) override { alerts.push_back(row); }
    void highlightTrackPoint(unsigned long number) override { trackPoints.push_back(number); }

    bool visible = true;
    // Rows and numbers are kept in the order they were highlighted, so a test sees repeated calls
    // too.
    std::vector<unsigned long> alerts;
    std::vector<unsigned long> trackPoints;
};

// Keeps the clicked position of acquire and cancel requests in separate lists, so a test can tell
// which of the two the tool asked for and with what radius.
class FakeRadar : public IRadarPlugin
{
public:
    void acquireTarget(int, const ClickedPosInfo& position) override { acquired.push_back(position); }
    void cancelTarget(int, const ClickedPosInfo& position) override { cancelled.push_back(position); }
    std::vector<ClickedPosInfo> acquired;
    std::vector<ClickedPosInfo> cancelled;
};

// A started window over one cell whose objects the test adds at the spot clicked.
struct Picks
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    // Shared with the chart store and with the objects added. A test may clear its features
    // directly; the next add() publishes the cell again.
    std::shared_ptr<sim::FakeChartCell> cell = std::make_shared<sim::FakeChartCell>();
    FakeLogbook logbook;

    // The window has to be started before the view is set and the chart published, since both work
    // on the main scene. If loading fails, main stays null and nothing else is set up, which is
    // why the tests assert it first.
    Picks()
    {
        // The bounds enclose the scene centre set below, so the spot clicked lies within the cell.
        cell->name = QStringLiteral("TE5PICK1");
        cell->dataset = QStringLiteral("Test");
        cell->south = 54.3;
        cell->north = 54.7;
        cell->west = 2.7;
        cell->east = 3.2;
        cell->compilationScale = 22000;
        if (!env.load())
            return;
        main = env.item("main");
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
        main->fakeScene()->setScale(40000);
        publish();
        // The call returns the model it replaces, and the caller has to delete it. The fake is a
        // member of this struct, so the gui only borrows it.
        delete gui()->replaceViewModel("LogbookModel", &logbook);
    }
    // The logbook is declared after the environment and so is destroyed before it. Taking it out
    // here keeps the gui from holding a pointer to a dead object. The returned pointer is the
    // member itself and must not be deleted.
    ~Picks()
    {
        if (gui())
            gui()->replaceViewModel("LogbookModel", nullptr);
    }

    korvel::ecs::gui::GuiBase* gui() const { return env.app->GetGui(); }
    TolvekWindow* window() const { return env.window; }
    template<class State> State* state() const { return env.window->stateMachine()->findChild<State*>(); }
    // The viewing state itself (the tools derive from it).
    ViewingState* viewing() const
    {
        // findChild<ViewingState*>() could return a tool, because the tools match this class as
        // well. The state type tells them apart.
        for (auto* state : env.window->stateMachine()->findChildren<ViewingState*>())
            if (state->getStateType() == StateType::Viewing)
                return state;
        return nullptr;
    }

    // An object at the spot (or at `at`), in pick order after those added before.
    std::shared_ptr<sim::FakeChartObject> add(int kind, int classCode, std::map<int, QVariant> attributes = {},
                                              QPointF at = kSpot)
    {
        auto object = std::make_shared<sim::FakeChartObject>();
        object->group = kind;
        object->classCode = classCode;
        for (const auto& [code, value] : attributes)
            object->attributes.setValue(code, value);
        // Converted with the view as it is now, so objects have to be added after the centre and
        // scale are set. The result is longitude in x and latitude in y.
        const QPointF lonLat = geoAt(main, at);
        object->geometry.type = sim::FeatureGeometry::Point;
        object->geometry.parts = {{lonLat}};
        // A point has bounds of no size; the area around the click is what makes it possible to
        // hit.
        object->geometry.bounds = QRectF(lonLat, QSizeF(0, 0));
        object->cell = cell;
        cell->features.push_back(object);
        publish();
        return object;
    }
    std::shared_ptr<sim::FakeChartObject> addTarget(int type, unsigned long id, QPointF at = kSpot)
    {
        // The target is attached after the object was published. That works because the cell holds
        // the same shared object and not a copy made earlier.
        auto object = add(1, kinds::kTargetClass, {}, at);
        object->target = std::make_shared<sim::FakeTarget>(type, id, QStringLiteral("test"));
        return object;
    }
    void publish()
    {
        // Wraps the same cell in a new data set and store at each call.
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = QStringLiteral("Test");
        dataset->cells = {cell};
        auto store = std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
        // Scene and chart manager get the same store, so a pick on the chart and a request to the
        // object inspector see the same objects.
        main->fakeScene()->setChartStore(store);
        env.sdk->fakeSencManager().setChartStore(store);
    }
    void click(QPointF at = kSpot, Qt::MouseButton button = Qt::LeftButton) const
    {
        // Press and release fall on the same pixel, so the pair counts as a click and not as a
        // drag.
        mouse(main, QEvent::MouseButtonPress, at, button);
        mouse(main, QEvent::MouseButtonRelease, at, button);
    }
    void hover(QPointF at) const
    {
        QHoverEvent move(QEvent::HoverMove, at, at);
        QCoreApplication::sendEvent(main, &move);
    }
    QStringList messages() const { return gui()->messagesModel()->messageTexts(); }
};

// Makes an object with class and attributes but without geometry or cell. That is enough for the
// menu line, which is made from the object alone; objects to be clicked come from Picks::add().
std::shared_ptr<sim::FakeChartObject> object(int kind, int classCode, std::map<int, QVariant> attributes = {})
{
    auto o = std::make_shared<sim::FakeChartObject>();
    o->group = kind;
    o->classCode = classCode;
    for (const auto& [code, value] : attributes)
        o->attributes.setValue(code, value);
    return o;
}

std::shared_ptr<sim::FakeChartObject> target(int type, unsigned long id, bool idReadable = true,
                                             std::map<int, QVariant> attributes = {})
{
    auto o = object(1, kinds::kTargetClass);
    auto t = std::make_shared<sim::FakeTarget>(type, id, QStringLiteral("test"));
    // With the id unreadable the menu line has to do without the number.
    t->setIdReadable(idReadable);
    for (const auto& [code, value] : attributes)
        t->pinAttribute(code, value);
    o->target = t;
    return o;
}

}  // namespace

// The object selection menu

TEST(ObjectPickingTest, EachPickedObjectHasItsMenuLine)
{
    // Two rows, of which the menu line shows the first: "Track point 7".
    const QVariantList rows{7u, 9u};
    // For an ARPA target the number comes from its attribute, 12, and not from its id, 3; a text
    // that is no number leaves it out. A point of interest shows its name, then its number if the
    // name is empty. A number that cannot be read becomes 0, while a missing one leaves the space
    // after "POI". Classes 100010 and 100046 count as alerts, 100047 does not. A target class
    // without a target is unknown.
    const struct
    {
        std::shared_ptr<sim::FakeChartObject> object;
        const char* line;
    } cases[] = {
        {target(ITarget::Ais, kAisId), "AIS target 244123456"},
        {target(ITarget::Ais, kAisId, false), "AIS target"},
        {target(ITarget::Arpa, 3, true, {{kinds::kArpaNumberAttribute, 12}}), "ARPA target 12"},
        {target(ITarget::Arpa, 3, true, {{kinds::kArpaNumberAttribute, QStringLiteral("x")}}), "ARPA target"},
        {target(ITarget::RadioStation, 42), "USW target 42"},
        {target(7, 42), "Unknown"},
        {object(1, kinds::kTargetClass), "Unknown"},
        {object(1000, 100010), "Alert"},
        {object(1000, 100046), "Alert"},
        {object(1000, kinds::kPoiClass, {{kinds::kPoiNameAttribute, "Pier"}, {kinds::kPoiNumberAttribute, 4}}),
         "POI Pier"},
        {object(1000, kinds::kPoiClass, {{kinds::kPoiNameAttribute, ""}, {kinds::kPoiNumberAttribute, 4}}), "POI 4"},
        {object(1000, kinds::kPoiClass, {{kinds::kPoiNumberAttribute, "four"}}), "POI 0"},
        {object(1000, kinds::kPoiClass), "POI "},
        {object(1, kinds::kEventClass, {{kinds::kEventNameAttribute, "Drill"}, {kinds::kEventNumberAttribute, 5u}}),
         "Event Drill"},
        {object(1, kinds::kEventClass, {{kinds::kEventNumberAttribute, 5u}}), "Event 5"},
        {object(1, kinds::kEventClass), "Event "},
        {object(1, kinds::kTrackPointClass, {{kinds::kRowListAttribute, rows}}), "Track point 7"},
        {object(1, kinds::kTrackPointClass, {{kinds::kRowListAttribute, QVariantList()}}), "Track point"},
        {object(1, 75), "Unknown"},
        {object(1000, 100047), "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewingState::objectMenuLine(*c.object), QString::fromUtf8(c.line)) << c.line;
    auto throwing = object(1000, kinds::kPoiClass);
    // Reads that throw have to count as missing attributes: the line is the same as for a point of
    // interest with none, and no exception gets out.
    throwing->attributes.setThrowOnEveryRead(true);
    EXPECT_EQ(ViewingState::objectMenuLine(*throwing), QStringLiteral("POI "));
}

TEST(ObjectPickingTest, SeveralCandidatesOpenTheMenuInPickOrderAndTheChoiceActs)
{
    Picks p;
    ASSERT_TRUE(p.main);
    auto ais = p.addTarget(ITarget::Ais, kAisId);
    p.add(1, 75);  // a light: not acted on
    p.add(1, kinds::kTrackPointClass, {{kinds::kRowListAttribute, QVariantList{3u}}});
    // The spy is set up before the click, as it sees only signals sent after it exists.
    QSignalSpy menu(p.window(), &TolvekWindow::showObjectSelectionMenu);

    p.click();
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPointF(), kSpot);
    EXPECT_EQ(menu.at(0).at(1).toStringList(), (QStringList{"AIS target 244123456", "Track point 3"}));
    EXPECT_TRUE(p.viewing()->menuConnected());

    emit p.window()->objectSelectionMenuSelected(0);
    auto selected = p.env.app->GetTargets()->getSelectedTarget();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->isEqual(ais->target));
    // A target's selection keeps the menu's pick: the second line still acts.
    emit p.window()->objectSelectionMenuSelected(1);
    EXPECT_EQ(p.logbook.trackPoints, (std::vector<unsigned long>{3}));
    // The track point, unlike the target, ends the pick: the window's choice is disconnected and
    // the candidates are dropped.
    EXPECT_FALSE(p.viewing()->menuConnected());
    EXPECT_TRUE(p.viewing()->candidates().empty());
}

TEST(ObjectPickingTest, ASingleCandidateActsAtOnceWithoutAMenu)
{
    Picks p;
    ASSERT_TRUE(p.main);
    QSignalSpy menu(p.window(), &TolvekWindow::showObjectSelectionMenu);
    QSignalSpy event(p.window(), &TolvekWindow::showEventEditWidget);
    QSignalSpy poi(p.window(), &TolvekWindow::showPoiEditWidget);
    auto mark = p.add(1, kinds::kEventClass,
                      {{kinds::kEventNumberAttribute, 17u},
                       {kinds::kEventNameAttribute, "Drill"},
                       {kinds::kEventTextAttribute, "Fire drill"}});
    // One candidate at the spot is acted on directly, and the edit signal carries the pixel
    // clicked with the number, name and text.
    p.click();
    ASSERT_EQ(event.count(), 1);
    EXPECT_EQ(event.at(0), (QVariantList{kSpot, 17, "Drill", "Fire drill"}));

    // The event has to go first. With two candidates at the spot the click would open the menu
    // instead.
    p.cell->features.clear();
    p.add(1000, kinds::kPoiClass, {{kinds::kPoiNumberAttribute, 8}});
    p.click();
    ASSERT_EQ(poi.count(), 1);
    EXPECT_EQ(poi.at(0), (QVariantList{kSpot, 8}));

    // An alert highlights its row only while the logbook is shown, and a hidden logbook keeps the
    // pick pending.
    p.cell->features.clear();
    // The list holds rows 5 and 1, and the first of them is highlighted, in the order given and
    // not by size.
    p.add(1000, 100020, {{kinds::kRowListAttribute, QVariantList{5u, 1u}}});
    p.logbook.visible = false;
    p.click();
    EXPECT_TRUE(p.logbook.alerts.empty());
    // The alert is still a candidate although it was not highlighted. Once the logbook is shown
    // again, a second click is needed to act on it.
    EXPECT_EQ(p.viewing()->candidates().size(), 1u);
    p.logbook.visible = true;
    p.click();
    EXPECT_EQ(p.logbook.alerts, (std::vector<unsigned long>{5}));
    EXPECT_TRUE(p.viewing()->candidates().empty());
    // Checked at the end so that it covers the event, the point of interest and both clicks on the
    // alert.
    EXPECT_EQ(menu.count(), 0);
}

TEST(ObjectPickingTest, PicksThatActOnNothing)
{
    Picks p;
    ASSERT_TRUE(p.main);
    QSignalSpy menu(p.window(), &TolvekWindow::showObjectSelectionMenu);
    QSignalSpy event(p.window(), &TolvekWindow::showEventEditWidget);

    // Chart features, a track point without its row and an overlay of another class.
    p.add(1, 75);
    // Such an object has a menu line, "Track point", but without a row there is nothing to
    // highlight, so it does not become a candidate.
    p.add(1, kinds::kTrackPointClass);
    p.add(1000, 100001);
    p.click();
    EXPECT_EQ(menu.count(), 0);
    EXPECT_TRUE(p.viewing()->candidates().empty());

    // An object whose class cannot be read cancels the whole pick, targets and all.
    p.addTarget(ITarget::Ais, kAisId);
    p.add(1, kinds::kEventClass, {{kinds::kEventNumberAttribute, 1u}});
    // The AIS target and the event would be two candidates and open the menu. The one unreadable
    // object added after them is enough to stop both.
    p.add(1, 75)->classUnreadable = true;
    p.click();
    EXPECT_EQ(menu.count(), 0);
    EXPECT_EQ(event.count(), 0);
    EXPECT_FALSE(p.env.app->GetTargets()->getSelectedTarget());

    // A click elsewhere, and a right click, pick nothing.
    p.cell->features.clear();
    // The event alone would open its editor at a left click on the spot, so the two clicks below
    // really test the place and the button.
    p.add(1, kinds::kEventClass, {{kinds::kEventNumberAttribute, 1u}});
    p.click(kAway);
    p.click(kSpot, Qt::RightButton);
    EXPECT_EQ(event.count(), 0);
}

TEST(ObjectPickingTest, AStaleChoiceAndALeftToolDoNothing)
{
    Picks p;
    ASSERT_TRUE(p.main);
    QSignalSpy event(p.window(), &TolvekWindow::showEventEditWidget);
    QSignalSpy closed(p.window(), &TolvekWindow::closeObjectSelectionMenu);
    // Two events are needed, as a single one would be acted on at once and no menu would be open.
    p.add(1, kinds::kEventClass, {{kinds::kEventNumberAttribute, 1u}});
    p.add(1, kinds::kEventClass, {{kinds::kEventNumberAttribute, 2u}});
    p.click();
    ASSERT_TRUE(p.viewing()->menuConnected());

    emit p.window()->objectSelectionMenuSelected(2);
    emit p.window()->objectSelectionMenuSelected(static_cast<uint>(-1));
    EXPECT_EQ(p.env.count("index invalid"), 2);
    EXPECT_EQ(event.count(), 0);

    // Switching tools closes the menu and lets go of its choice.
    ViewingState* viewing = p.viewing();
    // Forgets earlier close signals, so that the count comes from the switch of tools.
    closed.clear();
    ASSERT_TRUE(p.window()->activateState(StateType::ObjectInspector));
    EXPECT_GE(closed.count(), 1);
    EXPECT_FALSE(viewing->menuConnected());
    emit p.window()->objectSelectionMenuSelected(1);
    EXPECT_EQ(event.count(), 0);
}

// ARPA

TEST(ArpaToolTest, HoverChoosesBetweenAcquiringAndCancellingAndTheClickAsksTheRadar)
{
    Picks p;
    ASSERT_TRUE(p.main);
    auto radar = std::make_shared<FakeRadar>();
    p.env.app->setRadarPlugin(radar);
    p.env.app->GetOwnShip()->SetPosition(54.49, 2.95, 0, 0, 0, 0);
    p.env.app->GetOwnShip()->setHdg(10.0, 0.0);
    const QPointF other(200, 300);
    // Added ahead of the ARPA target at the same spot, so the tool has to pass over it instead of
    // taking the first object found.
    p.addTarget(ITarget::Ais, kAisId);  // an AIS target is no radar track
    auto arpa = p.addTarget(ITarget::Arpa, 4);
    p.addTarget(ITarget::Arpa, 5, other);
    ASSERT_TRUE(p.window()->activateState(StateType::ARPA));
    auto* tool = p.state<ARPAState>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->getCursorFileName(), QStringLiteral("cursor_arpa_add.png"));

    p.hover(kSpot);
    EXPECT_EQ(tool->getCursorFileName(), QStringLiteral("cursor_arpa_remove.png"));
    EXPECT_EQ(tool->hoveredTarget(), arpa);
    // The hover before the click decides what it does: with a target under the cursor the radar is
    // asked to cancel, otherwise to acquire.
    p.click();
    ASSERT_EQ(radar->cancelled.size(), 1u);
    EXPECT_TRUE(radar->acquired.empty());

    // The radius is half the pick square's half-size in miles.
    double pixelsPerNm = 0;
    ASSERT_TRUE(p.main->fakeScene()->getOneNmInPixels(pixelsPerNm));
    // Half size divided by pixels per mile gives miles, and half of that is the radius. With a
    // half size of 10 and 50 pixels to the mile it would be 10 / 50 × 0.5 = 0.1.
    EXPECT_NEAR(radar->cancelled[0].radius, tool->pickHalfSize() / pixelsPerNm * 0.5, 1e-12);
    const QPointF clicked = geoAt(p.main, kSpot);
    EXPECT_NEAR(radar->cancelled[0].lat, clicked.y(), 1e-9);
    EXPECT_NEAR(radar->cancelled[0].lon, clicked.x(), 1e-9);

    // Moving off the target has to clear it, or the next click would cancel again instead of
    // acquiring.
    p.hover(kAway);
    EXPECT_EQ(tool->getCursorFileName(), QStringLiteral("cursor_arpa_add.png"));
    EXPECT_FALSE(tool->hoveredTarget());
    p.click(kAway);
    EXPECT_EQ(radar->acquired.size(), 1u);

    // The hovered target outlives a switch of tools: a click then cancels it.
    p.hover(other);
    p.window()->deactivateState();
    ASSERT_TRUE(p.window()->activateState(StateType::ARPA));
    EXPECT_TRUE(tool->hoveredTarget());
    // The click is far from the target at (200, 300) and no hover comes before it. The cancel
    // request therefore follows the target remembered, not the place clicked.
    p.click(kAway);
    EXPECT_EQ(radar->cancelled.size(), 2u);
    EXPECT_TRUE(p.messages().filter("No radar connected").isEmpty());
}

TEST(ArpaToolTest, WithoutARadarTheOfficerIsTold)
{
    Picks p;
    ASSERT_TRUE(p.main);
    p.env.app->GetOwnShip()->SetPosition(54.49, 2.95, 0, 0, 0, 0);
    p.env.app->GetOwnShip()->setHdg(10.0, 0.0);
    ASSERT_TRUE(p.window()->activateState(StateType::ARPA));
    // No radar has been set, so the click ends in a log entry and one message to the officer.
    p.click();
    EXPECT_TRUE(p.env.logged("radarPlugin in nullptr", 4));
    EXPECT_EQ(p.messages().filter("No radar connected").size(), 1);
    // A right click opens the radial menu as in the viewing state.
    QSignalSpy radial(p.window(), &TolvekWindow::openRadialMenu);
    p.click(kSpot, Qt::RightButton);
    EXPECT_EQ(radial.count(), 1);
}

// Lines of position, manual-update selection, object inspector

TEST(PickingToolsTest, LinesOfPositionTakeOnlyConspicuousObjects)
{
    Picks p;
    ASSERT_TRUE(p.main);
    auto* observations = p.gui()->observationModel();
    ASSERT_TRUE(observations);
    // Counts how often a pick is handed over, which tells an empty pick from one that was not
    // handed over at all.
    QSignalSpy picked(observations, &korvel::ecs::gui::ObservationModel::objectsUnderCursorChanged);
    p.add(1, 75, {{OBJNAM, "Light A"}});
    p.add(1, 17, {{OBJNAM, "Buoy"}});  // a lateral buoy is no mark for a line of position
    p.add(1, 74, {{OBJNAM, "Tower"}});
    // An unreadable class leaves out this one object here. In the viewing state the same fault
    // cancels the whole pick.
    p.add(1, 39, {{OBJNAM, "Daymark"}})->classUnreadable = true;
    ASSERT_TRUE(p.window()->activateState(StateType::LOP));

    p.click();
    ASSERT_EQ(picked.count(), 1);
    const QPointF clicked = geoAt(p.main, kSpot);
    const QStringList listed = observations->getObjectsUnderCursor();
    // The cursor's own position always comes first, followed here by the light and the tower. The
    // buoy and the unreadable object are left out.
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0], "Cursor;" + ecsUtils::latToStr(clicked.y()) + ";" + ecsUtils::lonToStr(clicked.x()));
    EXPECT_TRUE(listed[1].startsWith("Light A;"));
    EXPECT_TRUE(listed[2].startsWith("Tower;"));

    // Nothing conspicuous nearby: the position still goes over, with no objects.
    p.click(kAway);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(observations->getObjectsUnderCursor().size(), 1);

    // When the pixel cannot be turned into a position there is nothing to hand over, so the count
    // stays at 2 and the failure is logged.
    p.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    p.click();
    EXPECT_EQ(picked.count(), 2);
    EXPECT_TRUE(p.env.logged("failed to convert coordinates", 4));
}

TEST(PickingToolsTest, ManualUpdateSelectionHandsThePickedObjectsToTheHistory)
{
    Picks p;
    ASSERT_TRUE(p.main);
    auto* history = p.gui()->manualUpdates()->getManualUpdatesHistoryTreeModel();
    QSignalSpy changed(history, &korvel::ecs::gui::ManualUpdatesHistoryTreeModel::modelReseted);
    const QPointF spot = geoAt(p.main, kSpot);
    auto& manager = p.env.sdk->fakeUserObjectsManager();
    // Stores a user object with a single point. ASSERT_TRUE inside the lambda leaves only the
    // lambda, so after a failed store the test goes on to the checks below.
    const auto store = [&](const wchar_t* name, QGeoCoordinate at) {
        MU::MasterObject object;
        object.themeName = L"Mariners Objects";
        object.name = name;
        object.geometry.type = 1;
        object.geometry.points = {at};
        ASSERT_TRUE(manager.createUserChartFeature(object));
    };
    store(L"Mariner point", QGeoCoordinate(spot.y(), spot.x()));
    // Same name, 0.1° further north, which is six nautical miles. Finding one object below shows
    // that the place decides and not the name.
    store(L"Mariner point", QGeoCoordinate(spot.y() + 0.1, spot.x()));
    ASSERT_TRUE(p.window()->activateState(StateType::ManualUpdateSelect));

    p.click();
    ASSERT_EQ(history->objects().size(), 1u);
    EXPECT_EQ(history->objects()[0].name, L"Mariner point");
    p.click(kAway);
    // A click on an empty place is a result as well: it clears the history and counts as the
    // second change.
    EXPECT_TRUE(history->objects().empty());
    EXPECT_EQ(changed.count(), 2);

    // A right click, or a click on the overview, does nothing at all.
    QSignalSpy radial(p.window(), &TolvekWindow::openRadialMenu);
    p.click(kSpot, Qt::RightButton);
    sim::SceneFBO* overview = p.env.item("overview");
    ASSERT_TRUE(overview);
    mouse(overview, QEvent::MouseButtonPress, QPointF(50, 50));
    mouse(overview, QEvent::MouseButtonRelease, QPointF(50, 50));
    EXPECT_EQ(radial.count(), 0);
    EXPECT_EQ(changed.count(), 2);

    const struct
    {
        const char* message;
        // Switches one fault on or off. The loop switches it off again after its click, so that
        // the next case fails for its own reason.
        std::function<void(bool)> fault;
    } faults[] = {
        {"failed to pick objects to update", [&](bool on) { manager.setFailing("getObjectsInArea", on); }},
        {"user objects manager nullptr", [&](bool on) { p.env.sdk->setUserObjectsManagerPresent(!on); }},
        {"failed to get rectangle",
         [&](bool on) { p.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, on); }},
    };
    for (const auto& f : faults) {
        f.fault(true);
        p.click();
        f.fault(false);
        EXPECT_TRUE(p.env.logged(f.message, 4)) << f.message;
    }
    // Still the two changes from before: a pick that fails leaves the history as it was and does
    // not clear it.
    EXPECT_EQ(changed.count(), 2);
}

TEST(PickingToolsTest, TheObjectInspectorShowsTheSpotClicked)
{
    Picks p;
    ASSERT_TRUE(p.main);
    auto* tree = p.gui()->objInfoTreeModel();
    ASSERT_TRUE(tree);
    auto wreck = p.add(1, 159);
    wreck->acronym = QStringLiteral("WRECKS");
    wreck->namedAttributes[QStringLiteral("VALSOU")] = 1.4;
    // The wreck is added first but has the higher pick order, 5 against 2 for the buoy, so the
    // rows below show sorting by pick order and not by order of adding.
    wreck->pickOrder = 5;
    auto buoy = p.add(1, 17);
    buoy->acronym = QStringLiteral("BOYLAT");
    buoy->pickOrder = 2;
    ASSERT_TRUE(p.window()->activateState(StateType::ObjectInspector));

    p.click();
    ASSERT_TRUE(tree->objectInfo());
    const auto& info = *tree->objectInfo();
    ASSERT_EQ(info.cells.size(), 1u);
    ASSERT_EQ(info.features.size(), 2u);
    const QPointF clicked = geoAt(p.main, kSpot);
    EXPECT_NEAR(info.coordinate.latitude(), clicked.y(), 1e-9);
    EXPECT_NEAR(info.coordinate.longitude(), clicked.x(), 1e-9);
    // The cell under "Chart", the features under "Object" in pick order.
    EXPECT_EQ(tree->rowCount(tree->getMapNodeIndex()), 1);
    const QModelIndex objects = tree->getObjectsNodeIndex();
    ASSERT_EQ(tree->rowCount(objects), 2);
    EXPECT_EQ(tree->index(0, 0, objects).data(korvel::ecs::gui::ObjInfoTreeModel::NameRole).toString(),
              QStringLiteral("BOYLAT"));
    const QModelIndex wreckRow = tree->index(1, 0, objects);
    EXPECT_EQ(wreckRow.data(korvel::ecs::gui::ObjInfoTreeModel::NameRole).toString(), QStringLiteral("WRECKS"));
    // Only a part of the text is compared, so other details in the same row do not matter.
    EXPECT_TRUE(
        wreckRow.data(korvel::ecs::gui::ObjInfoTreeModel::InfoRole).toString().contains(QStringLiteral("VALSOU: 1.4")));
    EXPECT_EQ(tree->coordinates(), ecsUtils::latToStr(clicked.y()) + ' ' + ecsUtils::lonToStr(clicked.x()));

    p.env.sdk->fakeSencManager().setFailing(QStringLiteral("getObjectInspectorInfo"), true);
    p.click(kAway);
    EXPECT_TRUE(p.env.logged("failed to get object inspector info", 4));
    // A failed request keeps what was shown before: the two features from the first click are
    // still there although the second click was elsewhere.
    EXPECT_EQ(tree->objectInfo()->features.size(), 2u);
    // Without a manager the request cannot be made at all, which is logged with a message of its
    // own.
    p.env.sdk->setSencManagerPresent(false);
    p.click(kAway);
    EXPECT_TRUE(p.env.logged("senc manager nullptr", 4));
}
