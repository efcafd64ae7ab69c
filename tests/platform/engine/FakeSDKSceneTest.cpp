// A scene as the chart settings, presets and settings record drive it.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>

#include "FakeSDKScene.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using sim::FakeSDKScene;

namespace {

// Walks the tree depth first, each child before its own children. The name of the group passed in
// is not part of the result.
std::vector<std::wstring> flatten(const DisplayGroup& group)
{
    std::vector<std::wstring> names;
    for (const DisplayGroup& child : group.children) {
        names.push_back(child.name);
        const auto below = flatten(child);
        names.insert(names.end(), below.begin(), below.end());
    }
    return names;
}

// Shared by the tests below, which rely on its starting state: viewing_group.21030 is nested and
// visible, texts.11 is hidden, and only the first tree has a second text.
const char* const kNestedTrees = R"({"trees": [
  {"name": "Standard", "secondText": "s", "groups": [
    {"name": "viewing_group.21010", "displayName": "Depths", "visible": true,
     "children": [{"name": "viewing_group.21030", "displayName": "Contours", "visible": true}]}]},
  {"name": "Other", "groups": [{"name": "texts.11", "displayName": "Names", "visible": false}]}
]})";

}  // namespace

// The scene keeps a list of the calls as well as answering the latest value for an id, so ids 2
// and 22 are sent twice here to tell the two apart.
TEST(FakeSDKScene, PortrayalParametersKeepOrderTypeAndRepeats)
{
    FakeSDKScene scene;
    ISDKScene& sdk = scene;
    const std::vector<std::pair<int, QVariant>> sent = {
        {2, 10.0},
        {PP_DangerInShallowWaters, true},
        {22, QDate(2024, 5, 1)},
        {23, 0},  // "today"
        {22, QDate()},  // no date
        {3038, 2047u},
        {2, 12.5},
    };
    for (const auto& [id, value] : sent)
        sdk.setPortrayalParameter(id, value);

    const auto got = scene.portrayalParameters();
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].first, sent[i].first);
        // QVariant equality converts between number types, so a 2047 stored as a signed int would
        // still equal 2047u. The type is therefore compared separately.
        EXPECT_EQ(got[i].second.userType(), sent[i].second.userType());
        EXPECT_EQ(got[i].second, sent[i].second);
    }
    EXPECT_EQ(scene.portrayalParameter(2), QVariant(12.5));
    // The invalid date sent last is a stored value and replaces the earlier one. That differs from
    // id 4, which was not sent and gives an empty optional.
    EXPECT_FALSE(scene.portrayalParameter(22)->toDate().isValid());
    EXPECT_FALSE(scene.portrayalParameter(4).has_value());
}

TEST(FakeSDKScene, SceneParameterResultsAreScriptedPerId)
{
    FakeSDKScene scene;
    ISDKScene& sdk = scene;
    // Scripts a refusal for this one id; the other ids in the test go on accepting.
    scene.setSceneParameterResult(SP_FixedScale, false);

    EXPECT_TRUE(sdk.setSceneParameter(SP_DisplayMode, 1));
    EXPECT_FALSE(sdk.setSceneParameter(SP_FixedScale, 25000.0));
    EXPECT_TRUE(sdk.setSceneParameter(SP_PortrayalStyle, 1));

    // -7 is not set anywhere in the scene, so finding it later proves that a failed read did not
    // write to the output.
    QVariant value(-7);
    EXPECT_TRUE(sdk.getSceneParameter(SP_DisplayMode, value));
    EXPECT_EQ(value, QVariant(1));

    // A refused set keeps nothing; a failed read leaves the output alone.
    value = -7;
    EXPECT_FALSE(sdk.getSceneParameter(SP_FixedScale, value));
    EXPECT_EQ(value, QVariant(-7));
    EXPECT_FALSE(scene.sceneParameter(SP_FixedScale).has_value());

    // Storing a value this way bypasses setSceneParameter, so it does not show up in the journal
    // checked at the end.
    scene.setStoredSceneParameter(SP_DisplayMode, 3);
    scene.setSceneParameterReadable(SP_DisplayMode, false);
    EXPECT_FALSE(sdk.getSceneParameter(SP_DisplayMode, value));
    EXPECT_EQ(value, QVariant(-7));
    scene.setSceneParameterReadable(SP_DisplayMode, true);
    EXPECT_TRUE(sdk.getSceneParameter(SP_DisplayMode, value));
    EXPECT_EQ(value, QVariant(3));

    // The refused call for id 2 is in the journal, while the reads and the test's own scripting
    // calls are not. The first number of each entry is the parameter's enum value.
    EXPECT_EQ(scene.journal().texts(),
              QStringList({"ISDKScene::setSceneParameter(0, 1)", "ISDKScene::setSceneParameter(2, 25000)",
                           "ISDKScene::setSceneParameter(5, 1)"}));
}

// A layer is absent until a test adds it, so code that looks one up can be tested both with and
// without it.
TEST(FakeSDKScene, LayersArePresentOnlyWhenAddedAndRecordVisibilityInOrder)
{
    FakeSDKScene scene;
    ISDKScene& sdk = scene;
    EXPECT_EQ(sdk.getLayer(ISDKScene::kEventMarksLayer), nullptr);

    sim::FakeLayer* added = scene.addLayer(ISDKScene::kEventMarksLayer);
    // Adding a layer a second time returns the existing one, so pointers already handed out stay
    // valid.
    EXPECT_EQ(scene.addLayer(ISDKScene::kEventMarksLayer), added);
    ILayer* layer = sdk.getLayer(ISDKScene::kEventMarksLayer);
    ASSERT_EQ(layer, added);
    EXPECT_TRUE(layer->isVisible());

    // The layer call is placed between two scene calls because scene and layer write to one
    // journal, which lets the test check the order across both.
    sdk.setPortrayalParameter(1066, true);
    layer->setVisible(false);
    sdk.setSceneParameter(SP_DisplayMode, 1);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(added->setVisibleCalls(), 1);
    EXPECT_EQ(scene.journal().texts(),
              QStringList({"ISDKScene::setPortrayalParameter(1066, true)", "ILayer::setVisible(7, false)",
                           "ISDKScene::setSceneParameter(0, 1)"}));

    scene.removeLayer(ISDKScene::kEventMarksLayer);
    EXPECT_EQ(sdk.getLayer(ISDKScene::kEventMarksLayer), nullptr);
}

// Ties the shipped fixture to the group names listed here: a group renamed or dropped from the
// JSON file fails by its name.
TEST(FakeSDKScene, ShippedFixtureHoldsEveryGroupTheModuleNames)
{
    const QString path = testsupport::sourceDir() + "/platform/engine/fixtures/display-groups.json";
    FakeSDKScene scene;
    QString error;
    ASSERT_TRUE(scene.loadDisplayGroupsTrees(path, &error)) << error.toStdString();

    std::vector<DisplayGroupsTree> trees;
    ASSERT_TRUE(static_cast<ISDKScene&>(scene).getDisplayGroupsTrees(trees));
    // This has to be an assertion, because trees[0] is read next.
    ASSERT_GE(trees.size(), 4u);  // the settings record reads the first, second and fourth
    EXPECT_EQ(trees[0].name, L"Standard");

    std::vector<std::wstring> all;
    for (const DisplayGroupsTree& tree : trees) {
        const auto names = flatten(tree.root);
        all.insert(all.end(), names.begin(), names.end());
    }
    QStringList wanted;
    for (int n : {2,     21010, 21030, 21040, 31010, 31011,  31030,  31031,  31032,  31033, 31080,
                  32400, 32410, 32440, 33010, 33020, 33021,  33022,  33040,  34010,  34020, 34070,
                  36000, 36010, 36020, 36040, 36050, 101000, 101010, 101020, 101030, 101040})
        wanted << QStringLiteral("viewing_group.%1").arg(n);
    for (int n : {11, 21, 23, 25, 26, 27, 28, 29, 30, 50, 51, 4000})
        wanted << QStringLiteral("texts.%1").arg(n);
    for (const QString& name : wanted) {
        // A group is switched by its name alone, so a name must occur exactly once over all trees
        // together, not just within one.
        EXPECT_EQ(std::count(all.begin(), all.end(), name.toStdWString()), 1) << name.toStdString();
    }
}

TEST(FakeSDKScene, GroupVisibilityChangesNestedGroupsAndRejectsUnknownNames)
{
    FakeSDKScene scene;
    ISDKScene& sdk = scene;
    ASSERT_TRUE(scene.loadDisplayGroupsTreesJson(kNestedTrees));

    // Only the named group changes: its parent viewing_group.21010 is checked below and is still
    // visible.
    EXPECT_TRUE(sdk.setDisplayGroupVisible(L"viewing_group.21030", false));
    EXPECT_TRUE(sdk.setDisplayGroupVisible(L"texts.11", true));
    EXPECT_FALSE(sdk.setDisplayGroupVisible(L"viewing_group.99999", false));
    EXPECT_FALSE(sdk.setDisplayGroupVisible(L"", true));

    std::vector<DisplayGroupsTree> trees;
    ASSERT_TRUE(sdk.getDisplayGroupsTrees(trees));
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0].secondText, L"s");
    const DisplayGroup& depths = trees[0].root.children.at(0);
    EXPECT_TRUE(depths.visible);
    EXPECT_EQ(depths.displayName, L"Depths");
    EXPECT_FALSE(depths.children.at(0).visible);
    EXPECT_TRUE(trees[1].root.children.at(0).visible);
    // An empty optional does not equal false, so this line also proves that the group is known.
    EXPECT_EQ(scene.displayGroupVisible("viewing_group.21030"), false);
    EXPECT_FALSE(scene.displayGroupVisible("viewing_group.99999").has_value());

    // Every call is recorded, the refused ones too.
    EXPECT_EQ(scene.journal().texts(), QStringList({"ISDKScene::setDisplayGroupVisible(\"viewing_group.21030\", false)",
                                                    "ISDKScene::setDisplayGroupVisible(\"texts.11\", true)",
                                                    "ISDKScene::setDisplayGroupVisible(\"viewing_group.99999\", false)",
                                                    "ISDKScene::setDisplayGroupVisible(\"\", true)"}));
}

// The trees of the chart data: the groups the cells use and the engine's own, among them the
// isolated dangers of the display base, which no call hides; what the officer switched stays
// switched when new chart data comes.
TEST(FakeSDKScene, DataTreesKeepTheDisplayBaseAndTheSwitchesAcrossNewData)
{
    // Builds a store with a single cell. The group number is passed as text and lands unquoted in
    // the JSON, so the reader sees it as a number.
    const auto cell = [](const char* name, const char* group) {
        QString error;
        auto dataset = std::make_shared<sim::FakeChartDataSet>();
        dataset->name = "Test";
        dataset->cells.push_back(sim::ChartStore::readCell(QStringLiteral(R"({"type": "FeatureCollection",
  "cell": {"name": "%1", "edition": 1, "update": 0, "compilationScale": 20000,
           "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1}},
  "features": [{"type": "Feature", "id": 1, "properties": {"class": "SOUNDG", "_viewingGroup": %2},
                "geometry": {"type": "MultiPoint", "coordinates": [[20.02, 10.01, 12.5]]}}]})")
                                                               .arg(name, group)
                                                               .toUtf8(),
                                                           "Test", &error));
        EXPECT_TRUE(dataset->cells.front()) << error.toStdString();
        return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
    };
    FakeSDKScene scene;
    scene.setChartStore(cell("ZZ9DATA1", "33010"));
    ISDKScene& sdk = scene;
    // The cell uses only group 33010, so these three can come only from the scene's own set.
    for (const wchar_t* engines : {L"viewing_group.14010", L"viewing_group.33020", L"texts.11"}) {
        bool visible = false;
        EXPECT_TRUE(sdk.getDisplayGroupVisible(engines, visible)) << QString::fromWCharArray(engines).toStdString();
    }
    // Hiding a display base group is refused, while a call that asks for it to be visible
    // succeeds.
    EXPECT_FALSE(sdk.setDisplayGroupVisible(L"viewing_group.14010", false)) << "display base";
    EXPECT_TRUE(sdk.setDisplayGroupVisible(L"viewing_group.14010", true));
    ASSERT_TRUE(sdk.setDisplayGroupVisible(L"viewing_group.33010", false));

    // The second cell has another name but uses the same group, so the switch must be kept by the
    // scene and not by the chart data it replaced.
    scene.setChartStore(cell("ZZ9DATA2", "33010"));
    // Starts as the opposite of the expected answer, so a call that succeeds without writing the
    // output is noticed.
    bool visible = true;
    ASSERT_TRUE(sdk.getDisplayGroupVisible(L"viewing_group.33010", visible));
    EXPECT_FALSE(visible);
    // The snapshot is what the painting code receives, so the hidden group must be there as well
    // as in the query.
    EXPECT_TRUE(scene.snapshot().hiddenViewingGroups.count(33010));
}

TEST(FakeSDKScene, FailingTreeQueryLeavesTheCallersVectorAlone)
{
    FakeSDKScene scene;
    ASSERT_TRUE(scene.loadDisplayGroupsTreesJson(kNestedTrees));
    scene.setDisplayGroupsTreesFail(true);

    // The vector starts with one marked entry; a query that cleared or resized it before failing
    // would be caught.
    std::vector<DisplayGroupsTree> trees(1);
    trees[0].name = L"caller's";
    EXPECT_FALSE(static_cast<ISDKScene&>(scene).getDisplayGroupsTrees(trees));
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees[0].name, L"caller's");
}

TEST(FakeSDKScene, BadFixturesAreRejectedAndKeepTheLoadedTrees)
{
    // In order: no JSON at all, an array at the top, no "trees", a tree without a name, a group
    // without a name, and "children" that is an object instead of an array.
    const char* const bad[] = {
        "not json",
        R"(["trees"])",
        R"({"groups": []})",
        R"({"trees": [{"groups": []}]})",
        R"({"trees": [{"name": "T", "groups": [{"displayName": "no name"}]}]})",
        R"({"trees": [{"name": "T", "groups": [{"name": "g", "children": {}}]}]})",
    };
    FakeSDKScene scene;
    ASSERT_TRUE(scene.loadDisplayGroupsTreesJson(kNestedTrees));
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        QString error;
        EXPECT_FALSE(scene.loadDisplayGroupsTreesJson(json, &error));
        EXPECT_FALSE(error.isEmpty());
        // The earlier trees must survive each rejected load, so a fixture has to be checked
        // completely before it replaces them.
        EXPECT_EQ(scene.displayGroupVisible("texts.11"), false);
    }
    QString error;
    // The variant that takes a path reports a missing file in the same way, through its result and
    // the error text.
    EXPECT_FALSE(scene.loadDisplayGroupsTrees("/nonexistent/display-groups.json", &error));
    EXPECT_FALSE(error.isEmpty());
}
