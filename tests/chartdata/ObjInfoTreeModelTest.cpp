// The object information tree: its nodes and roles, the tree built from one inspection, the
// summaries, opening a node in the table, and framing cells and marking features on "main".
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "FakeChartObjects.h"
#include "FakeLayers.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/utils/EcsUtils.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

// Checks the object information tree model against faked cells and chart objects. Small helpers
// build the cells and features, a fixture starts the core and ties the tree to a table, and the
// tests fill the shared `info`, pass it to setObjectInfo and read the rows back by index and role.
// A second fixture adds the chart scenes, so that a highlight can be checked both in the model's
// role and on the fake scene with its frame layer. The last test runs the model where that scene
// is missing.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::ObjInfoTableModel;
using korvel::ecs::gui::ObjInfoTreeModel;
using korvel::ecs::gui::ObjInfoTreeModelNode;
using testsupport::HostEnv;

// Lies apart from the point moveAway() uses, so a chart centred here was moved by the model.
const QGeoCoordinate kSpot(54.5, 3.25);

// The four attribute values are what the summary test spells out as "Edition number: 2 | Update
// number: 3 | Compilation scale: 22000 | Official: Yes", and the table test reads 22000 again.
// Changing one here means changing those expectations too.
std::shared_ptr<sim::FakeChartCell> cell(const QString& name, const QString& dataset = "Demo")
{
    auto c = std::make_shared<sim::FakeChartCell>();
    c->name = name;
    c->dataset = dataset;
    c->attributes.setValue(CA_Edition, 2);
    c->attributes.setValue(CA_UpdateNumber, 3);
    c->attributes.setValue(CA_CompilationScale, 22000u);
    c->attributes.setValue(CA_Official, true);
    return c;
}

// The pick order goes on the chart object, not on the feature itself. The alias is derived from
// the name, so "BOYLAT" gets "BOYLAT-alias", and a test can tell from the text which role it has
// read.
ObjectInspectorFeature feature(const QString& name, int pickOrder,
                               std::vector<ObjectInspectorFeatureAttribute> attributes = {})
{
    auto object = std::make_shared<sim::FakeChartObject>();
    object->acronym = name;
    object->pickOrder = pickOrder;
    ObjectInspectorFeature f;
    f.chartObject = object;
    f.name = name.toStdWString();
    f.alias = (name + "-alias").toStdWString();
    f.attributes = std::move(attributes);
    return f;
}

// The value is handed over as text even for a number, so any rounding seen in a summary is done by
// the model.
ObjectInspectorFeatureAttribute plain(const QString& name, const QString& value, int unit = 0)
{
    ObjectInspectorFeatureAttribute a;
    a.name = name.toStdWString();
    a.value = value.toStdWString();
    a.unit = unit;
    return a;
}

// Lists direct children only, in row order. An invalid parent stands for the root and gives the
// top rows, "Chart" and "Object".
QStringList names(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList list;
    for (int r = 0; r < model.rowCount(parent); ++r)
        list << model.index(r, 0, parent).data(ObjInfoTreeModel::NameRole).toString();
    return list;
}

// Member order matters: the models are built after the environment and destroyed before it, and
// the table outlives the tree, which was given its address.
class TreeTest : public ::testing::Test
{
protected:
    // The core has to run before the tree is tied to the table. Without that tie, summaries lack
    // their values, as the untied model in the summaries test shows.
    void SetUp() override
    {
        env.initializeCore();
        testsupport::takeQtWarnings();
        tree.initialize(&table);
        info.coordinate = kSpot;
    }

    // Both branch indexes are asked for afresh at each call, so none is kept over a setObjectInfo
    // that rebuilds the rows below them.
    QModelIndex chart() const { return tree.getMapNodeIndex(); }
    QModelIndex objects() const { return tree.getObjectsNodeIndex(); }

    ChartDataEnv env;
    ObjInfoTableModel table;
    ObjInfoTreeModel tree;
    // The tree copies this struct, but the copy shares the chart objects behind it. That is why
    // the highlight tests can compare the scene's marked object with
    // `info.features[0].chartObject`.
    ObjectInspectorInfo info;
};

// Qt leaves the roles from Qt::UserRole (256) upwards to the application, so the first own role is
// 257.
TEST(TreeRolesTest, RolesAreNumberedPerInstanceFrom257)
{
    ObjInfoTreeModel first;
    ObjInfoTreeModel second;
    // Two models live side by side because a counter shared between them would start the second
    // one at 261.
    for (ObjInfoTreeModel* model : {&first, &second}) {
        const auto roles = model->roleNames();
        EXPECT_EQ(roles.size(), 4);
        EXPECT_EQ(roles.value(257), "nameRole");
        EXPECT_EQ(roles.value(258), "aliasRole");
        EXPECT_EQ(roles.value(259), "infoRole");
        EXPECT_EQ(roles.value(260), "highlightRole");
    }
    // The four built-in roles take 257 to 260, so the first added name gets 261. The other model
    // must keep its four.
    second.setProperty("roles", QVariantList{"extraRole"});
    EXPECT_EQ(second.roleNames().value(261), "extraRole");
    EXPECT_EQ(first.roleNames().size(), 4);
    // A role that was registered but has no data behind it answers with an invalid value, and the
    // built-in roles go on working beside it.
    EXPECT_FALSE(second.data(second.getMapNodeIndex(), 261).isValid());
    EXPECT_EQ(second.data(second.getMapNodeIndex(), 257), "Chart");
}

// Starts with an inspection that found nothing: it is still announced, and both branches stay in
// place with no rows.
TEST_F(TreeTest, AnInspectionBecomesChartAndObjectBranches)
{
    QSignalSpy opened(&tree, &ObjInfoTreeModel::openObjectInfo);
    tree.setObjectInfo(info);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(names(tree, QModelIndex()), QStringList({"Chart", "Object"}));
    EXPECT_EQ(tree.rowCount(chart()), 0);
    EXPECT_EQ(tree.rowCount(objects()), 0);
    EXPECT_EQ(tree.coordinates(), ecsUtils::latToStr(54.5) + ' ' + ecsUtils::lonToStr(3.25));

    info.cells = {cell("ZZ5SKV01"), cell("ZZ3SKV01", "")};
    auto light = feature("LIGHTS", 1);
    light.relatedFeatures[L"deeper"] = {feature("TOPMAR", 1)};  // one level only
    // Pick orders 5, 2 and 5 put WRECKS first and leave BOYLAT before OBSTRN, so the buoy is
    // looked up at row 1 below.
    auto buoy = feature("BOYLAT", 5);
    // The groups are filled as B, then A, but the rows come out by key. Each group row shows its
    // key and its number of features, as in "A (2)".
    buoy.relatedFeatures[L"B"] = {light};
    buoy.relatedFeatures[L"A"] = {feature("TOPMAR", 1), feature("DAYMAR", 1)};
    info.features = {buoy, feature("WRECKS", 2), feature("OBSTRN", 5)};
    // Set away from 0 first, so that the 0 expected below shows that a new inspection leaves the
    // extended view.
    tree.setWidgetMode(1);
    tree.setObjectInfo(info);
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(tree.widgetMode(), 0);
    EXPECT_EQ(names(tree, chart()), QStringList({"ZZ5SKV01", "ZZ3SKV01"}));
    EXPECT_EQ(tree.index(0, 0, chart()).data(ObjInfoTreeModel::AliasRole), "Demo");
    // By pick order; equal orders keep the engine's order.
    EXPECT_EQ(names(tree, objects()), QStringList({"WRECKS", "BOYLAT", "OBSTRN"}));
    const QModelIndex buoyRow = tree.index(1, 0, objects());
    EXPECT_EQ(buoyRow.data(ObjInfoTreeModel::AliasRole), "BOYLAT-alias");
    EXPECT_EQ(names(tree, buoyRow), QStringList({"A (2)", "B (1)"}));
    EXPECT_EQ(names(tree, tree.index(0, 0, buoyRow)), QStringList({"TOPMAR", "DAYMAR"}));
    // From the buoy, row 1 is the group "B (1)" and its row 0 is the light. The light has a
    // related feature of its own, yet gets no children.
    const QModelIndex lightRow = tree.index(0, 0, tree.index(1, 0, buoyRow));
    EXPECT_EQ(lightRow.data(ObjInfoTreeModel::NameRole), "LIGHTS");
    EXPECT_EQ(tree.rowCount(lightRow), 0);
    // Features inside a group carry no alias, although the helper gave this one "TOPMAR-alias".
    EXPECT_EQ(tree.index(0, 0, buoyRow).data(ObjInfoTreeModel::AliasRole), "");

    // The tree keeps its own copy of the inspection.
    info = ObjectInspectorInfo();
    EXPECT_EQ(tree.objectInfo()->features.size(), 3u);
    EXPECT_EQ(names(tree, objects()).size(), 3);
}

TEST_F(TreeTest, SummariesShowShortValuesWithUnits)
{
    // Set before the tree is filled, so that the expected text does not hang on the default depth
    // unit.
    env.app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::UNITS_DEPTH, 0u, false);
    info.cells = {cell("ZZ5SKV01")};
    auto broken = cell("ZZ1BROKN");
    // Reading these two attributes throws. The summary then falls back to 0 and "No" and keeps the
    // two readable values between them.
    broken->attributes.setThrows(CA_Official);
    broken->attributes.setThrows(CA_Edition);
    info.cells.push_back(broken);
    // 12.34 is cut to one decimal. The 30 characters of INFORM are cut to their first 20, ending
    // at "t", and the line break in NOTE becomes a space.
    info.features = {feature("HEIGHTS", 1, {plain("Height", "12.34", 19)}),
                     feature("LONG", 2, {plain("INFORM", "abcdefghijklmnopqrstuvwxyz1234"), plain("NOTE", "one\ntwo")}),
                     feature("EMPTY", 3)};
    tree.setObjectInfo(info);
    const auto summary = [&](const QModelIndex& parent, int row) {
        return tree.index(row, 0, parent).data(ObjInfoTreeModel::InfoRole).toString();
    };
    // A feature's summary puts " | " after each attribute, the last one included, while a cell's
    // summary has it only between the parts. A feature without attributes gives an empty text.
    EXPECT_EQ(summary(objects(), 0), "Height: 12.3 m | ");
    EXPECT_EQ(summary(objects(), 1), "INFORM: abcdefghijklmnopqrst | NOTE: one two | ");
    EXPECT_EQ(summary(objects(), 2), "");
    EXPECT_EQ(summary(QModelIndex(), 0), "");
    EXPECT_EQ(summary(chart(), 0), "Edition number: 2 | Update number: 3 | Compilation scale: 22000 | Official: Yes");
    // Cleared just before the broken cell is read, so the counts of 1 below belong to this single
    // read of its summary.
    env.logger->clear();
    EXPECT_EQ(summary(chart(), 1), "Edition number: 0 | Update number: 3 | Compilation scale: 22000 | Official: No");
    EXPECT_EQ(env.logger->countContaining("failed to get oficial status"), 1);
    EXPECT_EQ(env.logger->countContaining("failed to get edition number"), 1);

    // Before the table is there, values and units stay out.
    ObjInfoTreeModel bare;
    // This model was never tied to a table, so the name is there but the value after it is empty.
    bare.setObjectInfo(info);
    EXPECT_EQ(bare.index(0, 0, bare.getObjectsNodeIndex()).data(ObjInfoTreeModel::InfoRole), "Height:  | ");
}

TEST_F(TreeTest, OpeningANodeFillsTheTable)
{
    info.cells = {cell("ZZ5SKV01")};
    auto buoy = feature("BOYLAT", 1, {plain("OBJNAM", "SK 2"), plain("COLOUR", "3")});
    buoy.relatedFeatures[L"Lights"] = {feature("LIGHTS", 1)};
    info.features = {buoy, feature("EMPTY", 2)};
    tree.setObjectInfo(info);
    QSignalSpy mode(&tree, &ObjInfoTreeModel::widgetModeChanged);
    const QModelIndex buoyRow = tree.index(0, 0, objects());
    // In order: the two branches, a group of related features, a feature without attributes and an
    // invalid index. None has anything to list, so neither the mode nor the object name may
    // change.
    for (const QModelIndex& nothing :
         {chart(), objects(), tree.index(0, 0, buoyRow), tree.index(1, 0, objects()), QModelIndex()})
        tree.extendedInfoClicked(nothing);
    EXPECT_EQ(mode.count(), 0);
    EXPECT_EQ(tree.extendedInfoObjectName(), "");

    tree.extendedInfoClicked(buoyRow);
    EXPECT_EQ(tree.widgetMode(), 1);
    EXPECT_EQ(tree.extendedInfoObjectName(), "BOYLAT");
    ASSERT_EQ(table.rowCount(), 2);
    // Column 1 holds the value, and rows follow the order in which the attributes were given.
    EXPECT_EQ(table.index(0, 1).data(ObjInfoTableModel::ValueRole), "SK 2");

    // Opened while the extended view is already up: the cell's attributes replace the buoy's.
    // Compilation scale is at row 2, the same place it has in the summary.
    tree.extendedInfoClicked(tree.index(0, 0, chart()));
    EXPECT_EQ(tree.extendedInfoObjectName(), "ZZ5SKV01");
    EXPECT_EQ(table.index(2, 1).data(ObjInfoTableModel::ValueRole), "22000");
}

// Nothing is called on the table or the tree after the setting changes, so the table has to pick
// up the new code by itself.
TEST_F(TreeTest, TheTableFollowsTheEncodingSetting)
{
    auto* ecs = env.app->GetSettings()->ecsSettings();
    EXPECT_EQ(table.currentCode(), ecs->getSetting(korvel::ecs::settings::EcsSettings::SYSTEM_USING_CODE).toString());
    ecs->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_USING_CODE, "Windows-1251", false);
    EXPECT_EQ(table.currentCode(), "Windows-1251");
}

TEST_F(TreeTest, NodesAndIndexesFindEachOther)
{
    auto buoy = feature("BOYLAT", 1);
    buoy.relatedFeatures[L"Lights"] = {feature("LIGHTS", 1)};
    info.features = {buoy};
    tree.setObjectInfo(info);
    // Only rows 0 and 1 exist at the top; a row on either side of them gives nullptr.
    EXPECT_EQ(tree.getNodeByRow(-1), nullptr);
    ASSERT_NE(tree.getNodeByRow(1), nullptr);
    EXPECT_EQ(tree.getNodeByRow(1)->name(), "Object");
    EXPECT_EQ(tree.getNodeByRow(2), nullptr);
    EXPECT_EQ(tree.getObjectNodeRow(), 1);
    // The way down is Object, BOYLAT, the "Lights" group and then LIGHTS.
    const QModelIndex light = tree.index(0, 0, tree.index(0, 0, tree.index(0, 0, objects())));
    ObjInfoTreeModelNode* node = tree.getNodeByIndex(light);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.getIndexByNode(node), light);
    EXPECT_FALSE(tree.getIndexByNode(nullptr).isValid());
    // Four steps up from LIGHTS pass the group, BOYLAT and Object and end at the root, which has
    // no index of its own. A node outside the tree has none either.
    EXPECT_FALSE(tree.getIndexByNode(node->parentNode()->parentNode()->parentNode()->parentNode()).isValid());
    ObjInfoTreeModelNode stray("stray", "", nullptr);
    EXPECT_FALSE(tree.getIndexByNode(&stray).isValid());
    EXPECT_EQ(tree.getNodeByIndex(QModelIndex()), nullptr);
    EXPECT_TRUE(tree.rootIsParent(objects()));
    EXPECT_FALSE(tree.rootIsParent(light));
    EXPECT_FALSE(tree.rootIsParent(QModelIndex()));

    auto* extra = new ObjInfoTreeModelNode("extra", "", nullptr);
    // The position has to be below the number of children, so with one child only 0 is accepted
    // and a node cannot be appended this way. A refused node is still usable and goes in on the
    // next call.
    EXPECT_FALSE(tree.insertNode(extra, objects(), 1));  // at the child count: refused
    EXPECT_TRUE(tree.insertNode(extra, objects(), 0));
    EXPECT_EQ(names(tree, objects()), QStringList({"extra", "BOYLAT"}));
    EXPECT_EQ(extra->pos(), 0);
    // Removal needs a row that exists: leaving it out is refused, and so is 2 when the two
    // children are rows 0 and 1.
    EXPECT_FALSE(tree.removeNode(objects()));
    EXPECT_FALSE(tree.removeNode(objects(), 2));
    EXPECT_TRUE(tree.removeNode(objects(), 0));
    EXPECT_EQ(names(tree, objects()), QStringList({"BOYLAT"}));
}

// Adds the "main" scene and its layer 10, which holds the cell frames, and starts with two cells
// and two features, none of them highlighted.
class HighlightTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        QObject* window = loadChartScenes(env.app->getEngine());
        testsupport::takeQtWarnings();
        main = sceneIn(window, "main");
        ASSERT_NE(main, nullptr);
        // The layer is added only where the loaded scene lacks it. A failed ASSERT in SetUp keeps
        // the test body from running, so tests may use `main` and `frames` unchecked.
        if (!main->getLayer(10))
            main->addCustomLayer(10);
        frames = dynamic_cast<sim::FakeCellBoundaryLayer*>(main->getLayer(10));
        ASSERT_NE(frames, nullptr);
        info.cells = {cell("ZZ5SKV01"), cell("ZZ3SKV01")};
        info.features = {feature("WRECKS", 1), feature("BOYLAT", 2)};
        tree.setObjectInfo(info);
        // Messages from the set-up are dropped, so a log check in a test sees only what that test
        // caused.
        env.logger->clear();
    }
    QModelIndex row(const QModelIndex& parent, int r) const { return tree.index(r, 0, parent); }
    bool highlighted(const QModelIndex& index) const { return index.data(ObjInfoTreeModel::HighlightRole).toBool(); }
    void moveAway() { main->setCenter(QGeoCoordinate(50.0, 1.0)); }
    QGeoCoordinate centre() const
    {
        QGeoCoordinate c;
        main->getCenter(c);
        return c;
    }
    IChartObjectSP marked() const { return main->highlightedObject(); }

    // Both pointers are borrowed, not owned. Once a test removes layer 10, `frames` must not be
    // used any more.
    sim::FakeSDKScene* main = nullptr;
    sim::FakeCellBoundaryLayer* frames = nullptr;
};

// changeObjectHighlight returns the row's state after the call, not whether the call worked.
// Frames add up, one per cell, while the scene holds a single marked feature.
TEST_F(HighlightTest, CellsAreFramedAndFeaturesMarkedOneAtATime)
{
    moveAway();
    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 0)));
    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 1)));
    EXPECT_EQ(frames->shown.size(), 2u);
    EXPECT_EQ(centre(), kSpot);

    EXPECT_TRUE(tree.changeObjectHighlight(row(objects(), 0)));
    EXPECT_EQ(marked(), info.features[0].chartObject);
    // Created after the first mark, so it counts only the signals of the move from one feature to
    // the other.
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(tree.changeObjectHighlight(row(objects(), 1)));
    EXPECT_EQ(marked(), info.features[1].chartObject);
    EXPECT_FALSE(highlighted(row(objects(), 0)));
    EXPECT_TRUE(highlighted(row(objects(), 1)));
    EXPECT_GE(changed.count(), 1);

    // A marked feature clicked again stays marked and brings the chart back.
    moveAway();
    EXPECT_TRUE(tree.changeObjectHighlight(row(objects(), 1)));
    EXPECT_EQ(marked(), info.features[1].chartObject);
    EXPECT_EQ(centre(), kSpot);
    EXPECT_EQ(frames->shown.size(), 2u);

    // A framed cell clicked loses its frame; the chart stays where it is.
    moveAway();
    EXPECT_FALSE(tree.changeObjectHighlight(row(chart(), 0)));
    EXPECT_EQ(frames->shown.size(), 1u);
    EXPECT_FALSE(highlighted(row(chart(), 0)));
    EXPECT_EQ(centre(), QGeoCoordinate(50.0, 1.0));
    EXPECT_FALSE(tree.changeObjectHighlight(QModelIndex()));
}

TEST_F(HighlightTest, ANewInspectionTakesDownOnlyThePanelsFrames)
{
    // A frame the officer drew elsewhere (the dataset tree) for a cell this panel did not frame.
    frames->showCellBoundaries({info.cells[1]});
    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 0)));
    EXPECT_TRUE(tree.changeObjectHighlight(row(objects(), 0)));
    ASSERT_EQ(frames->shown.size(), 2u);

    // Passing the same inspection again counts as a new one: the panel's frame and the mark go,
    // and the foreign frame is the one left.
    tree.setObjectInfo(info);
    ASSERT_EQ(frames->shown.size(), 1u);
    EXPECT_TRUE(frames->shown.front()->isEqual(info.cells[1]));
    EXPECT_EQ(marked(), nullptr);
    EXPECT_FALSE(highlighted(row(chart(), 0)));

    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 0)));
    // clearHighlight keeps to the same rule and leaves the foreign frame standing.
    tree.clearHighlight();
    EXPECT_EQ(frames->shown.size(), 1u);
}

// When the layer refuses, the row keeps the state it had: an unframed cell stays unframed (false),
// and a framed one stays framed (true).
TEST_F(HighlightTest, ARefusedFrameKeepsTheButton)
{
    frames->refusing = true;
    EXPECT_FALSE(tree.changeObjectHighlight(row(chart(), 0)));
    EXPECT_FALSE(highlighted(row(chart(), 0)));
    frames->refusing = false;
    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 0)));
    frames->refusing = true;
    EXPECT_TRUE(tree.changeObjectHighlight(row(chart(), 0)));
    EXPECT_TRUE(highlighted(row(chart(), 0)));

    main->removeLayer(10);
    EXPECT_FALSE(tree.changeObjectHighlight(row(chart(), 1)));
    EXPECT_TRUE(env.logged("layer is nullptr"));
}

TEST(TreeWithoutSceneTest, HighlightNeedsTheMainScene)
{
    {
        // The inner scope ends this environment, which has no GUI, before the next one is built.
        HostEnv env(false);
        ObjInfoTreeModel tree;
        EXPECT_FALSE(tree.changeObjectHighlight(tree.getMapNodeIndex()));
        EXPECT_TRUE(env.logged("gui is nullptr"));
    }
    HostEnv env;
    env.initializeCore();
    // Without a chart window (whatever the core could load).
    for (QObject* root : env.app->getEngine()->rootObjects())
        delete root;
    testsupport::takeQtWarnings();
    ObjInfoTreeModel tree;
    EXPECT_FALSE(tree.changeObjectHighlight(tree.getMapNodeIndex()));
    EXPECT_TRUE(env.logged("main scene is nullptr"));
}

}  // namespace
