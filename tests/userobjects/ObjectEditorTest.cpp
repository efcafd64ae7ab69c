// The object editor over a started chart window: loading a class or a stored object, the
// geometry on the chart's edit layer and back, keeping points in the cell, and saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QSignalSpy>

#include "FakeLayers.h"
#include "chart/ChartFixture.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"
#include "userobjects/TestCells.h"
#include "common/TestSupport.h"

// Drives the object editor from both of its sides and follows the geometry between them. Loading a
// class or setting a stored object fills a working copy and opens editing on the main scene's edit
// layer. Page edits change the working copy and are drawn on that layer, while points moved on the
// chart come back through setGeometryPoints. Saving writes the working copy to the user-objects
// store, as a user chart object or as a manual update when a cell is set; cancelling ends the
// editing and leaves the store alone.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using charttest::ChartEnv;
using Points = std::vector<QGeoCoordinate>;
using userobjects_test::cellWithExtent;

// The store reference is bound from env.sdk in its initializer, so env has to stay declared before
// it. The raw pointers are filled in SetUp and belong to the application.
struct Editor : ::testing::Test
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    ManualUpdatesObjectEditorModel* editor = nullptr;
    sim::FakeGeometryEditLayer* layer = nullptr;
    sim::FakeUserObjectsManager& store = env.sdk->fakeUserObjectsManager();

    void SetUp() override
    {
        ASSERT_TRUE(env.load());
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        main = env.item("main");
        editor = env.app->GetGui()->manualUpdates()->getManualUpdatesObjectEditorModel();
        layer = dynamic_cast<sim::FakeGeometryEditLayer*>(main->fakeScene()->layer(CLT_GeometryEdit));
        ASSERT_TRUE(editor && layer);
        env.logger->clear();
    }
    // True when objectLoaded came exactly once and carried true. False covers both a reported
    // failure and no signal at all, so a test that must tell them apart uses its own spy. The
    // count is read right after the call, so the signal has to come before loadObjectTemplate
    // returns.
    bool load(const char* theme, const char* name)
    {
        QSignalSpy loaded(editor, &ManualUpdatesObjectEditorModel::objectLoaded);
        editor->loadObjectTemplate(theme, name);
        return loaded.count() == 1 && loaded[0][0].toBool();
    }
    // The window state as a number, for comparing: it is 11 while a geometry is being edited and 1
    // after a return to viewing.
    int state() const { return static_cast<int>(env.window->getCurrentStateType()); }
};

TEST_F(Editor, ANewObjectGetsTheDefaultsAndTheFirstGeometryTypeOnTheChart)
{
    ASSERT_TRUE(load("Mariners Objects", "Caution area"));
    const MU::MasterObject& o = editor->editingObject();
    EXPECT_EQ(o.name, L"Caution area");
    EXPECT_EQ(o.themeName, L"Mariners Objects");
    EXPECT_EQ(o.code, 0);
    ASSERT_EQ(o.attributes.size(), 2u);
    EXPECT_EQ(o.attributes[1].value.toString(), "mariner");
    EXPECT_EQ(editor->objectAttributesModel()->rowCount(), 2);
    EXPECT_TRUE(editor->objectAttributesModel()->availableAttributes().contains("Object name"));
    // The class offers types 4 and 18 in this order, and the first becomes the current one. Type 4
    // is drawn as an Area on the layer, type 18 as a Circle.
    EXPECT_EQ(editor->availableGeometryTypes(), QList<int>({4, 18}));
    EXPECT_EQ(editor->getCurrGeometryType(), 4);
    EXPECT_TRUE(editor->visibility());
    EXPECT_TRUE(editor->editingActive());
    EXPECT_EQ(layer->getGeometryType(), IGeometryEditLayer::Area);
    EXPECT_EQ(state(), 11);

    const struct
    {
        const char* theme;
        const char* name;
        const char* logged;
    } failures[] = {
        {"Dangers", "Unicorn", "failed to get object template"},
        {"Empty", "No geometry", "no options for geometry types"},
    };
    // Adds a class that exists but lists no geometry types, so its load gets past the template
    // lookup and stops at the next step.
    ASSERT_TRUE(store.catalogue().loadJson(
        R"({"themes": [{"name": "Empty", "classes": [{"name": "No geometry", "code": 5}]}]})"));
    for (const auto& f : failures) {
        EXPECT_FALSE(load(f.theme, f.name)) << f.logged;
        EXPECT_TRUE(env.logged(f.logged, 4)) << f.logged;
        // After a failed load the working copy still carries the requested name, but editing is
        // not active, so the name alone does not mean that an object is open.
        EXPECT_EQ(editor->editingObject().name, QString(f.name).toStdWString());
        EXPECT_FALSE(editor->editingActive());
    }
    // Without the user-objects manager the load just ends.
    env.sdk->setUserObjectsManagerPresent(false);
    env.logger->clear();
    // Watched directly because load would return false for a failure signal too, and here no
    // signal may come.
    QSignalSpy loaded(editor, &ManualUpdatesObjectEditorModel::objectLoaded);
    editor->loadObjectTemplate("Dangers", "Wreck");
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_TRUE(env.logger->lines().empty());
}

TEST_F(Editor, WithoutTheEditLayerTheLoadFailsAndResumingStillMarksEditing)
{
    main->fakeScene()->removeLayer(CLT_GeometryEdit);
    EXPECT_FALSE(load("Dangers", "Wreck"));
    EXPECT_TRUE(env.logged("editLayer nullptr", 4));
    EXPECT_TRUE(env.logged("failed to start geometry editing", 4));
    // Resuming meets the same missing layer and logs it, yet editingActive becomes true.
    editor->setWidgetActive(true);
    EXPECT_TRUE(env.logged("failed to resume editing geometry", 4));
    EXPECT_TRUE(editor->editingActive());
}

// Each missing link on the way to the edit layer is logged in its own words, none in another's.
TEST_F(Editor, AMissingLinkToTheEditLayerIsNamed)
{
    // Compares the end of a log line with "() " plus the message. Without that prefix "sdkScene
    // nullptr" would also match a line ending in "main sdkScene nullptr", and the test could not
    // tell the two apart.
    const auto logged = [this](const std::string& message) {
        const auto texts = env.logger->texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            // The length is checked first, because subtracting from a shorter text would wrap
            // round to a huge position and compare would throw.
            return text.size() >= message.size() + 3 &&
                   text.compare(text.size() - message.size() - 3, std::string::npos, "() " + message) == 0;
        });
    };
    const struct
    {
        const char* missing;
        std::function<void(bool)> take;  // away (true) or back
        const char* named;
    } cases[] = {
        {"scene item", [this](bool away) { main->setObjectName(away ? "elsewhere" : "main"); }, "scene nullptr"},
        {"engine scene", [this](bool away) { main->setSdkSceneAbsent(away); }, "sdkScene nullptr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        env.logger->clear();
        c.take(true);
        EXPECT_FALSE(load("Dangers", "Wreck"));
        // The editor is cleared while the link is still missing, so the next case starts from an
        // empty editor.
        editor->clear();
        c.take(false);
        EXPECT_TRUE(logged(c.named));
        for (const char* other :
             {"scene nullptr", "sdkScene nullptr", "chart window nullptr", "main sdkScene nullptr"}) {
            if (std::string(other) != c.named) {
                EXPECT_FALSE(logged(other)) << other;
            }
        }
    }
    // With both links back the same load succeeds, so the earlier failures left nothing behind
    // that blocks it.
    EXPECT_TRUE(load("Dangers", "Wreck"));
}

TEST_F(Editor, PointsFromTheChartAreTakenOnlyWhileEditing)
{
    ASSERT_TRUE(load("Mariners Objects", "Caution area"));
    QSignalSpy points(editor, &ManualUpdatesObjectEditorModel::pointsChanged);
    const Points area = {QGeoCoordinate(10, 20), QGeoCoordinate(10, 21), QGeoCoordinate(11, 21)};
    // The chart gives an area as a closed ring, four points with the last equal to the first. The
    // working copy holds the three distinct ones.
    Points closed = area;
    closed.push_back(area.front());
    editor->setGeometryPoints(closed);
    EXPECT_EQ(editor->editingObject().geometry.points, area);
    ASSERT_EQ(points.count(), 1);
    // The signal carries one text for each point kept, so the closing point is not listed on the
    // page.
    EXPECT_EQ(points[0][0].toStringList().size(), 3);
    // Reordered points are a change; the same ones only refresh the page.
    const Points reordered = {area[1], area[0], area[2]};
    editor->setGeometryPoints(reordered);
    EXPECT_EQ(editor->editingObject().geometry.points, reordered);
    editor->setGeometryPoints(reordered);
    // Three calls, three signals: the ring, the new order, and the repeat that changed nothing.
    EXPECT_EQ(points.count(), 3);
    // Two equal points are no closed area.
    editor->setGeometryPoints({area[0], area[0]});
    EXPECT_EQ(editor->editingObject().geometry.points.size(), 2u);

    editor->btnCancelClicked();
    EXPECT_EQ(state(), 1);  // back to viewing
    EXPECT_TRUE(layer->getPoints().empty());
    // Editing has ended, so these three points are ignored and the working copy still has the two
    // from before the cancel.
    editor->setGeometryPoints(area);
    EXPECT_EQ(editor->editingObject().geometry.points.size(), 2u);
}

TEST_F(Editor, ACircleIsItsCentreAndARadiusOnTheChartAndBack)
{
    ASSERT_TRUE(load("Mariners Objects", "Caution area"));
    editor->checkoutGeometryType(18);
    QSignalSpy radius(editor, &ManualUpdatesObjectEditorModel::radiusChanged);
    // The radius is set before there is a centre; the point added next is then drawn as a circle
    // of that radius.
    editor->updateRadius(1.0);
    editor->addEmptyCoord();
    // The layer has the centre and the point due north at the radius.
    const Points shown = layer->getPoints();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(layer->getGeometryType(), IGeometryEditLayer::Circle);
    // One nautical mile is about one minute of latitude, so the second point lies 1/60°, or
    // 0.0167°, north of the centre on the same meridian.
    EXPECT_NEAR(shown[1].latitude() - shown[0].latitude(), 1.0 / 60.0, 1e-3);
    EXPECT_DOUBLE_EQ(shown[1].longitude(), shown[0].longitude());

    const QGeoCoordinate centre(10, 20);
    editor->setGeometryPoints({centre, QGeoCoordinate(10.05, 20)});
    EXPECT_EQ(editor->editingObject().geometry.points, Points{centre});
    // The points are 0.05°, or 3 minutes of latitude, apart. Near the equator a minute is slightly
    // shorter than a nautical mile on the ellipsoid, which gives 2.986 instead of 3.
    EXPECT_NEAR(editor->getCircleRadius(), 2.986, 0.001);
    // The spy was already watching when the page set 1.0, so a count of one shows that
    // radiusChanged came from the chart's points and not from updateRadius.
    ASSERT_EQ(radius.count(), 1);
    // A failed distance keeps the radius; a single point gives 0.
    env.sdk->setGeodesyFailing("inverseGreatCircle", true);
    editor->setGeometryPoints({centre, QGeoCoordinate(10.1, 20)});
    EXPECT_NEAR(editor->getCircleRadius(), 2.986, 0.001);
    editor->setGeometryPoints({QGeoCoordinate(10.2, 20)});
    EXPECT_EQ(editor->getCircleRadius(), 0.0);
    // The radius box: the same value changes nothing, NaN counts as a change.
    const int calls = layer->calls();
    editor->updateRadius(0.0);
    EXPECT_EQ(layer->calls(), calls);
    // NaN is not equal to any number, itself included, so an equality test cannot treat it as
    // unchanged.
    editor->updateRadius(qQNaN());
    EXPECT_TRUE(std::isnan(editor->getCircleRadius()));
    // The point on the circle comes from solving the direct problem from the centre; when that
    // fails there is nothing to draw, and it is logged.
    env.sdk->setGeodesyFailing("directGreatCircle", true);
    editor->updateRadius(2.0);
    EXPECT_TRUE(env.logged("failed to draw circle", 4));
}

TEST_F(Editor, PageEditsChangeTheWorkingCopyAsTheControlsAsk)
{
    ASSERT_TRUE(load("Mariners Objects", "Mariner line"));
    QSignalSpy points(editor, &ManualUpdatesObjectEditorModel::pointsChanged);
    const QGeoCoordinate a(10, 20), b(10, 21), c(11, 21);
    // A batch goes in front of the existing points and keeps its own order: {b, c} followed by {a}
    // gives a, b, c.
    editor->addCoords({b, c});
    editor->addCoords({a});
    EXPECT_EQ(editor->editingObject().geometry.points, Points({a, b, c}));  // in front
    EXPECT_EQ(layer->getPoints(), Points({a, b, c}));
    // The second argument is the index the point ends up at: moving 0 to 2 turns a, b, c into b,
    // c, a.
    editor->moveCoords(0, 2);
    EXPECT_EQ(editor->editingObject().geometry.points, Points({b, c, a}));
    editor->deletePoint(1);
    EXPECT_EQ(editor->editingObject().geometry.points, Points({b, a}));
    const int before = points.count();
    // Two points are left, so -1 and 2 lie just outside. The four calls leave both the points and
    // the signal count as they were.
    for (int index : {-1, 2})
        editor->updatePointCoords(index, 1, 1), editor->deletePoint(index), editor->centerOnPoint(index),
            editor->moveCoords(index, 0);
    // The source is valid here and the target is not, which must also change nothing.
    editor->moveCoords(0, 2);
    EXPECT_EQ(editor->editingObject().geometry.points, Points({b, a}));
    EXPECT_EQ(points.count(), before);
    editor->centerOnPoint(1);
    QGeoCoordinate centre;
    main->fakeScene()->getCenter(centre);
    EXPECT_NEAR(centre.latitude(), a.latitude(), 1e-9);

    // Another type: the chart shows nothing of it, the working copy keeps its points.
    editor->checkoutGeometryType(1);
    EXPECT_TRUE(layer->getPoints().empty());
    EXPECT_EQ(editor->editingObject().geometry.points.size(), 2u);
    // A point that has one takes no second, silently.
    points.clear();
    // The spy is cleared first, so a count of zero shows that the page was not told of a change
    // either.
    editor->addEmptyCoord();
    EXPECT_EQ(points.count(), 0);
    editor->checkoutGeometryType(0);
    editor->addEmptyCoord();
    EXPECT_EQ(editor->editingObject().geometry.points.size(), 2u);
}

TEST_F(Editor, ThePositionEditKeepsTheDepthAndTheDepthEditedIsTheOneShown)
{
    ASSERT_TRUE(load("Mariners Objects", "Mariner point"));
    editor->checkoutGeometryType(100);
    EXPECT_EQ(editor->getDepth(), 0.0);
    editor->updateDepth(5.0);  // no point: nothing
    EXPECT_TRUE(editor->editingObject().geometry.points.empty());
    MU::MasterObject stored;
    stored.code = 30003;
    stored.geometry.type = 100;
    stored.geometry.points = {QGeoCoordinate(10, 20, 3.0), QGeoCoordinate(10, 20.1, 7.5)};
    // The depth index picks the second point, so the depth shown is 7.5 and not the 3.0 of the
    // first.
    stored.geometry.depthPointIndex = 1;
    editor->setEditingObject(stored);
    EXPECT_EQ(editor->getDepth(), 7.5);
    editor->updateDepth(9.25);
    EXPECT_EQ(editor->getDepth(), 9.25);
    // The other point keeps its own depth, since the edit goes to the indexed one.
    EXPECT_EQ(editor->editingObject().geometry.points[0].altitude(), 3.0);
    editor->updatePointCoords(1, 10.5, 20.5);
    // Comparing coordinates includes the altitude, so this fails if the position edit drops the
    // 9.25 set before it.
    EXPECT_EQ(editor->editingObject().geometry.points[1], QGeoCoordinate(10.5, 20.5, 9.25));
}

TEST_F(Editor, PointsGoingToTheChartStayInTheSelectedCellAlsoAcross180)
{
    // The extent is given as south, west, north, east. A west limit greater than the east one, 170
    // against -170, means that the cell crosses the 180° meridian. A longitude outside goes to the
    // nearer edge: 160 is 10° from 170 but 30° from -170, so it becomes 170.
    const struct
    {
        const char* what;
        std::shared_ptr<sim::FakeChartCell> cell;
        QGeoCoordinate typed;
        QGeoCoordinate kept;
    } cases[] = {
        {"north-east", cellWithExtent("ZZ5CELL1", "Test", 54, 10, 55, 11), QGeoCoordinate(56, 12),
         QGeoCoordinate(55, 11)},
        {"south-west", cellWithExtent("ZZ5CELL1", "Test", 54, 10, 55, 11), QGeoCoordinate(0, 0),
         QGeoCoordinate(54, 10)},
        {"inside", cellWithExtent("ZZ5CELL1", "Test", 54, 10, 55, 11), QGeoCoordinate(54.5, 10.5),
         QGeoCoordinate(54.5, 10.5)},
        {"across 180, west part", cellWithExtent("ZZ5DATE1", "Test", -20, 170, -10, -170), QGeoCoordinate(-15, 175),
         QGeoCoordinate(-15, 175)},
        {"across 180, east part", cellWithExtent("ZZ5DATE1", "Test", -20, 170, -10, -170), QGeoCoordinate(-15, -175),
         QGeoCoordinate(-15, -175)},
        {"across 180, nearer west", cellWithExtent("ZZ5DATE1", "Test", -20, 170, -10, -170), QGeoCoordinate(-15, 160),
         QGeoCoordinate(-15, 170)},
        {"across 180, nearer east", cellWithExtent("ZZ5DATE1", "Test", -20, 170, -10, -170), QGeoCoordinate(-15, -160),
         QGeoCoordinate(-15, -170)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load("Dangers", "Wreck"));
        editor->setSelectedDataset(c.cell);
        editor->addEmptyCoord();
        // Created after the empty point was added, so it counts the signals of the coordinate edit
        // alone.
        QSignalSpy points(editor, &ManualUpdatesObjectEditorModel::pointsChanged);
        editor->updatePointCoords(0, c.typed.latitude(), c.typed.longitude());
        EXPECT_EQ(layer->getPoints(), Points{c.kept}) << c.what;
        EXPECT_EQ(editor->editingObject().geometry.points, Points{c.kept}) << c.what;
        // A corrected point is announced once, so the page can replace what was typed; an accepted
        // one needs no signal.
        EXPECT_EQ(points.count(), c.typed == c.kept ? 0 : 1) << c.what;
        editor->clear();
    }
    // Without a cell, or with one whose extent does not read, points go as typed.
    ASSERT_TRUE(load("Dangers", "Wreck"));
    auto unreadable = cellWithExtent("ZZ5CELL1", "Test", 54, 10, 55, 11);
    // One limit that cannot be read makes the whole extent unusable. The point at (0, 0), far
    // outside 54 to 55 north, is therefore left where it is.
    unreadable->attributes.setThrows(CA_EastLongitude);
    editor->setSelectedDataset(unreadable);
    editor->addEmptyCoord();
    EXPECT_EQ(layer->getPoints(), Points{QGeoCoordinate(0, 0)});
}

TEST_F(Editor, SavingStoresByKindAndAFailureKeepsTheEditOpen)
{
    ASSERT_TRUE(load("Mariners Objects", "Caution area"));
    editor->setGeometryPoints({QGeoCoordinate(10, 20), QGeoCoordinate(10, 21), QGeoCoordinate(11, 21)});
    editor->objectAttributesModel()->setNewValue("Caution text", 0, "shoal");
    QSignalSpy saved(editor, &ManualUpdatesObjectEditorModel::objectSaved);
    store.setFailing("createUserChartFeature", true);
    EXPECT_FALSE(editor->btnSaveClicked());
    EXPECT_TRUE(env.logged("failed to create user chart feature in sdk", 4));
    EXPECT_TRUE(env.logged("failed to save object", 4));
    EXPECT_TRUE(editor->editingActive());
    EXPECT_EQ(store.userChartCount(), 0);
    store.setFailing("createUserChartFeature", false);
    EXPECT_TRUE(editor->btnSaveClicked());
    EXPECT_FALSE(editor->editingActive());
    // The refused save and the accepted one each give a signal, false and then true.
    ASSERT_EQ(saved.count(), 2);
    EXPECT_FALSE(saved[0][0].toBool());
    EXPECT_TRUE(saved[1][0].toBool());
    // No cell was selected, so the object went to the user chart and not to a manual update.
    EXPECT_FALSE(editor->editingObject().cell);

    // A stored user-chart object is updated as one, by the shared dataset name.
    std::vector<MU::MasterObject> objects;
    ASSERT_TRUE(store.getUserChartObjects(objects));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].attributes[0].value.toString(), "shoal");
    // The ring is closed again by hand to show that setEditingObject drops the repeated point,
    // just as points from the chart are treated.
    Points closed = objects[0].geometry.points;
    closed.push_back(closed.front());
    objects[0].geometry.points = closed;
    objects[0].visible = false;
    QSignalSpy visibility(editor, &ManualUpdatesObjectEditorModel::visibilityChanged);
    editor->setEditingObject(objects[0]);
    EXPECT_EQ(editor->editingObject().geometry.points.size(), 3u);
    EXPECT_FALSE(editor->visibility());
    EXPECT_EQ(visibility.count(), 1);
    editor->checkoutGeometryType(18);
    editor->setGeometryPoints({QGeoCoordinate(10.5, 20.5), QGeoCoordinate(10.55, 20.5)});
    // Cancelling leaves the store as it was.
    editor->btnCancelClicked();
    objects.clear();
    store.getUserChartObjects(objects);
    EXPECT_EQ(objects[0].geometry.type, 4);
    // Cancelling kept the working copy, so this save stores the circle that was edited before it:
    // the type in the store goes from 4 to 18.
    EXPECT_TRUE(editor->btnSaveClicked());
    objects.clear();
    store.getUserChartObjects(objects);
    EXPECT_EQ(objects[0].geometry.type, 18);
    EXPECT_NEAR(objects[0].geometry.radius, 2.986, 0.001);

    // A new object with a cell selected is a manual update of that cell.
    auto cell = cellWithExtent("ZZ5CELL1", "Test", 54, 10, 55, 11);
    ASSERT_TRUE(load("Dangers", "Wreck"));
    editor->setSelectedDataset(cell);
    editor->setGeometryPoints({QGeoCoordinate(54.5, 10.5)});
    EXPECT_TRUE(editor->btnSaveClicked());
    EXPECT_EQ(editor->editingObject().cell, cell);
    // Emptied before reading, so that index 0 can only come from the new read.
    objects.clear();
    ASSERT_TRUE(store.getManualUpdateObjects(objects));
    ASSERT_EQ(objects.size(), 1u);
    // The stored object brings its cell with it, so the second save updates the existing feature.
    // The journal's single entry shows that the first save took the other path.
    editor->setEditingObject(objects[0]);
    EXPECT_TRUE(editor->btnSaveClicked());
    EXPECT_EQ(env.sdk->journal().entries("IUserObjectsManager::updateManualUpdateFeature").size(), 1u);

    // A stored object without a cell cannot be updated; only the editor's line says so.
    objects[0].cell.reset();
    editor->setEditingObject(objects[0]);
    env.logger->clear();
    EXPECT_FALSE(editor->btnSaveClicked());
    EXPECT_TRUE(env.logged("failed to update object", 4));
    EXPECT_EQ(env.logger->lines().size(), 1u);
}

TEST_F(Editor, SlavesGoToTheSlavesEditorAndComeBack)
{
    ASSERT_TRUE(load("Aids to navigation", "Lateral buoy"));
    auto* slaves = editor->slavesEditorModel();
    editor->btnSlavesClicked();
    EXPECT_EQ(slaves->listAvailableSlaves(), QStringList({"Light", "Notice", "Topmark"}));
    // A class marked single can be attached once. After Topmark and Notice are created, Topmark
    // leaves the list of available ones while Notice stays.
    EXPECT_TRUE(editor->objectTemplate().singleSlaveTemplates[0].single);
    slaves->createSlaves({"Topmark", "Notice"});
    EXPECT_EQ(slaves->listAvailableSlaves(), QStringList({"Light", "Notice"}));
    EXPECT_TRUE(editor->editingObject().slaves.empty());
    // The order matters: the slaves editor first accepts its own list, then btnSaveSlavesClicked
    // takes it into the working copy. Until then the object has no slaves.
    slaves->btnSaveClicked();
    editor->btnSaveSlavesClicked();
    ASSERT_EQ(editor->editingObject().slaves.size(), 2u);
    EXPECT_EQ(editor->editingObject().slaves[0].code, 144);
}

}  // namespace
