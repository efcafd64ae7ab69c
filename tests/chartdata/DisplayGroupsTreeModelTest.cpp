// The display-group tree: one tree at a time as rows, the names translated from the resource,
// check-box clicks that switch a group and everything below it, and switches by name; the demo
// engine's groups cover the chart-objects page.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "ChartData.h"

#include "DisplayGroupsFixture.h"
#include "chartdata/DisplayGroupsTreeModel.h"
#include "common/TestSupport.h"

// Exercises the tree model: a list of trees is handed in, one is selected, and its groups become
// nested rows of a visible flag and a name. A click or a switch by name goes to the main scene,
// and the model's own flag follows only where the scene accepts it, so the tests compare both.
// Names are translated while the trees are being set, so the language and the translation file
// have to be chosen before setDisplayGroupsTrees. The last two tests create no model and check the
// texts and the demo chart data against the group names in use.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::DisplayGroupsTreeModel;
using korvel::ecs::settings::ChartSettings;
using korvel::ecs::settings::EcsSettings;

// Element 0 is the visible flag and element 1 the shown name. An invalid index gives an empty
// list, which fails the comparison.
QVariantList row(const DisplayGroupsTreeModel& model, int r, const QModelIndex& parent = QModelIndex())
{
    return model.index(r, 0, parent).data(DisplayGroupsTreeModel::DataRole).toList();
}

class TreeModelTest : public DisplayGroupsTest
{
protected:
    void SetUp() override
    {
        DisplayGroupsTest::SetUp();
        // The expected names are the English ones, so the language is fixed here; `ecs` is null
        // until the base SetUp has run.
        ecs->setSetting(EcsSettings::SYSTEM_LANGUAGE, "en-EN", false);
    }
    DisplayGroupsTreeModel model;
};

TEST_F(TreeModelTest, OneTreeAtATimeBelowItsRootGroup)
{
    // A second model, so that the added role does not change the role names checked on `model`.
    DisplayGroupsTreeModel other;
    other.setProperty("roles", QVariantList{"extraRole"});
    // Custom roles are numbered from Qt::UserRole + 1: "dataRole" has 257, and the added role gets
    // 258.
    EXPECT_EQ(other.roleNames().value(258), "extraRole");
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{257, "dataRole"}}));
    EXPECT_EQ(model.property("roles").toList(), QVariantList{QByteArray("dataRole")});

    EXPECT_TRUE(model.setDisplayGroupsTrees(trees()));
    EXPECT_EQ(model.getTreesCount(), 3);
    // Setting the trees selects none of them, so there are no rows until selectTree.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.selectTree(0));
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex unknown = model.index(0, 0);
    // The resource's wording in place of the engine's.
    EXPECT_EQ(row(model, 0), (QVariantList{false, "Unknown objects"}));
    EXPECT_EQ(row(model, 1), (QVariantList{true, "Soundings (SOUNDG)"}));
    EXPECT_EQ(model.rowCount(unknown), 2);
    EXPECT_EQ(row(model, 0, unknown), (QVariantList{false, "Chart scale boundaries"}));
    EXPECT_EQ(row(model, 0, model.index(0, 0, unknown)), (QVariantList{false, "Over scale data (OVERSCO1)"}));
    // 258 is no role of this model, which has only 257, so the result is an invalid QVariant.
    EXPECT_FALSE(unknown.data(258).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), 257).isValid());

    // With three trees the last index is 2. A refused selection leaves the rows of the current
    // tree in place.
    EXPECT_FALSE(model.selectTree(3));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.selectTree(2));
    EXPECT_EQ(model.rowCount(), 3);
    model.clear();
    EXPECT_EQ(model.getTreesCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.selectTree(0));
}

TEST_F(TreeModelTest, NamesWithoutTextsKeepTheEnginesWording)
{
    // "ru-RU" has no text for the overscale group; "zh-CN" has none at all.
    const std::vector<std::pair<QString, QString>> languages{
        {"ru-RU", "Overscale"}, {"zh-CN", "Overscale"}, {"en-EN", "Over scale data (OVERSCO1)"}};
    for (const auto& [language, name] : languages) {
        ecs->setSetting(EcsSettings::SYSTEM_LANGUAGE, language, false);
        // Set again in each round, because a change of language does not touch names that were
        // already translated.
        model.setDisplayGroupsTrees(trees());
        // The path leads from the root through 21010 and 21030 to 21040, so the translation is
        // checked on a deeply nested group.
        const auto& overscale = model.trees()[0].root.children[0].children[0].children[0];
        EXPECT_EQ(QString::fromStdWString(overscale.displayName), name) << language.toStdString();
    }
    EXPECT_EQ(QString::fromStdWString(model.trees()[0].root.displayName), "");
    EXPECT_FALSE(env.logger->contains("json", 4) || env.logger->contains("translate file", 4));
}

TEST_F(TreeModelTest, ABrokenResourceLeavesTheEnginesNames)
{
    QTemporaryDir dir;
    // The second member is the log line to expect, or null where the file is accepted. An array is
    // valid JSON but not the object that is needed. In the third case the entry for group 2 is a
    // plain string, not a map of languages, and is skipped without spoiling its neighbour. In the
    // last case the bytes after the NUL are ignored.
    const std::vector<std::pair<QByteArray, const char*>> resources{
        {"not json", "invalid json document"},
        {R"(["viewing_group.2"])", "invalid json document"},
        {QByteArray(R"({"viewing_group.2": "Drying line", "viewing_group.33010": {"en-EN": "Depths"}})"), nullptr},
        {QByteArray(R"({"viewing_group.33010": {"en-EN": "Depths"}})") + '\0' + "trailing bytes", nullptr},
    };
    for (const auto& [bytes, line] : resources) {
        QFile file(dir.filePath("ts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closed before the model reads the path, so that the bytes are flushed to disk.
        file.close();
        model.setTranslationFile(file.fileName());
        env.logger->clear();
        model.setDisplayGroupsTrees(trees());
        const auto& groups = model.trees()[0].root.children;
        // No case offers a usable text for group 2, so the engine's "Drying" stays throughout,
        // while 33010 becomes "Depths" only in the two accepted files.
        EXPECT_EQ(QString::fromStdWString(groups[0].children[1].displayName), "Drying") << bytes.toStdString();
        EXPECT_EQ(QString::fromStdWString(groups[1].displayName), line ? "Soundings" : "Depths");
        EXPECT_EQ(env.logger->countContaining("invalid json document"), line ? 1 : 0);
    }
    model.setTranslationFile(dir.filePath("missing.json"));
    model.setDisplayGroupsTrees(trees());
    EXPECT_TRUE(env.logged("Translate file not exist"));
}

TEST_F(TreeModelTest, ACheckBoxSwitchesTheGroupAndEverythingBelowIt)
{
    model.setDisplayGroupsTrees(trees());
    model.selectTree(0);
    QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy switched(&model, &DisplayGroupsTreeModel::groupsVisibleChanged);
    // Watches the chart settings, since a click also has to report a change of the current preset.
    QSignalSpy preset(chart, &ChartSettings::settingChanged);
    const QModelIndex unknown = model.index(0, 0);

    model.onGroupCheckboxClicked(unknown);
    for (const char* name : {"viewing_group.21010", "viewing_group.21030", "viewing_group.21040", "viewing_group.2"})
        EXPECT_TRUE(visible(main, name)) << name;
    EXPECT_FALSE(visible(overview, "viewing_group.21010"));  // the dialog switches "main" only
    // One dataChanged for each switched group: 21010, 21030, 21040 and 2. The model's own signal
    // comes once for the whole click.
    EXPECT_EQ(rows.count(), 4);
    EXPECT_EQ(row(model, 0), (QVariantList{true, "Unknown objects"}));
    EXPECT_EQ(row(model, 0, model.index(0, 0, unknown)).value(0), true);
    EXPECT_EQ(switched.count(), 1);
    ASSERT_EQ(preset.count(), 1);
    EXPECT_EQ(preset.at(0).at(0).value<ChartSettings::E_ChartSettings>(), ChartSettings::CHART_OBJECTS_CURRENT_PRESET);
    // The new value is invalid: after a change by hand no named preset is current any more.
    EXPECT_FALSE(preset.at(0).at(1).value<QVariant>().isValid());
    EXPECT_TRUE(env.logged("set visibility 1 for group:viewing_group.21030 (Chart scale boundaries)", 0));

    // From the engine's state, not the stored flag.
    main->setDisplayGroupVisible(L"viewing_group.21010", false);
    // The stored flag is true from the first click, but the scene was just set to false. A flip of
    // the stored flag would hide the group; a flip of the scene's state shows it.
    model.onGroupCheckboxClicked(unknown);
    EXPECT_TRUE(visible(main, "viewing_group.21010"));

    // An invalid index is ignored, so the count stays at the two real clicks.
    model.onGroupCheckboxClicked(QModelIndex());
    EXPECT_EQ(switched.count(), 2);
}

TEST_F(TreeModelTest, ARefusedGroupKeepsItsSubtreeWhileItsSiblingsSwitch)
{
    // The dialog shows a group the scene does not know, between two it knows.
    auto shown = trees();
    auto& children = shown[0].root.children[0].children;
    // Its child 21040 is a group the scene does know, so the scene would accept the child if the
    // model went on below the refused parent.
    DisplayGroup unknown{
        L"viewing_group.777", L"Unknown to the scene", false, {{L"viewing_group.21040", L"", false, {}}}};
    // The children are now 21030, 777 and 2, which puts the refused group between two that switch.
    children.insert(children.begin() + 1, unknown);
    model.setDisplayGroupsTrees(shown);
    model.selectTree(0);
    model.onGroupCheckboxClicked(model.index(0, 0));
    EXPECT_TRUE(env.logged("failed to set display group visibility: viewing_group.777"));
    const auto& group = model.trees()[0].root.children[0];
    EXPECT_TRUE(group.visible);
    EXPECT_TRUE(group.children[0].visible);
    EXPECT_FALSE(group.children[1].visible);
    // Off because the refusal of 777 ends the descent there. The scene itself shows 21040 by now,
    // through its other entry below 21030.
    EXPECT_FALSE(group.children[1].children[0].visible);
    EXPECT_TRUE(group.children[2].visible);
    EXPECT_TRUE(visible(main, "viewing_group.2"));
}

TEST_F(TreeModelTest, SwitchingByNameFindsTheFirstShownGroup)
{
    auto twice = trees();
    // A second entry for 21040, at the top level of the same tree and after the nested one.
    twice[0].root.children.push_back({L"viewing_group.21040", L"again", false, {}});
    model.setDisplayGroupsTrees(twice);
    model.selectTree(0);
    const int before = setCalls(main);
    // 31030 is in tree 1 while tree 0 is selected. The search covers the selected tree only and
    // fails without a call to the scene.
    EXPECT_FALSE(model.setDisplayGroupVisibility("viewing_group.31030", true));  // in another tree
    EXPECT_EQ(setCalls(main), before);
    EXPECT_TRUE(model.setDisplayGroupVisibility("viewing_group.21040", true));
    EXPECT_EQ(setCalls(main), before + 1);
    // The nested entry comes first in depth-first order, so its flag changes; the later top-level
    // entry keeps its own false flag, and the scene gets a single call.
    EXPECT_TRUE(model.trees()[0].root.children[0].children[0].children[0].visible);
    EXPECT_FALSE(model.trees()[0].root.children[2].visible);
}

TEST(DisplayGroupTextsTest, EveryGroupOfTheFixtureAndTheDemoHasAText)
{
    QFile resource(DisplayGroupsTreeModel::kTranslationResource);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QJsonObject texts = QJsonDocument::fromJson(resource.readAll()).object();
    // Unparsable JSON also gives an empty object, so this stops the test before every name is
    // reported as missing.
    ASSERT_FALSE(texts.isEmpty());
    sim::FakeSDKScene fixture;
    ASSERT_TRUE(
        fixture.loadDisplayGroupsTrees(testsupport::sourceDir() + "/platform/engine/fixtures/display-groups.json"));
    std::vector<DisplayGroupsTree> trees;
    ASSERT_TRUE(fixture.getDisplayGroupsTrees(trees));
    const auto demo = sim::ChartStore::load(testsupport::sourceDir() + "/data/charts");
    // Makes sure the demo charts were really loaded before their groups are added to those of the
    // fixture file.
    ASSERT_FALSE(demo->cellsByScale().empty());
    for (const DisplayGroupsTree& tree : demo->displayGroupsTrees())
        trees.push_back(tree);
    int groups = 0;
    const std::function<void(const DisplayGroup&)> check = [&](const DisplayGroup& group) {
        for (const DisplayGroup& child : group.children) {
            const QString name = QString::fromStdWString(child.name);
            // A missing name, an entry that is not an object and an empty text all end as an empty
            // string here, so one check covers the three.
            EXPECT_FALSE(texts.value(name).toObject().value("en-EN").toString().isEmpty()) << name.toStdString();
            ++groups;
            check(child);
        }
    };
    for (const DisplayGroupsTree& tree : trees)
        check(tree.root);
    // Guards against passing with nothing checked. A group that occurs in both sources is counted
    // twice.
    EXPECT_GT(groups, 40);
}

// Every group a check box of the chart-objects page switches is one the demo engine holds, so
// that each box reads and switches its groups before any chart draws in them.
TEST(DisplayGroupTextsTest, TheDemoEngineHoldsEveryGroupTheChartObjectsPageSwitches)
{
    // The page's source (the built-in resource holds its compiled form only).
    QFile page(testsupport::sourceDir() + "/qml/common/qml/Settings/TamrixSettingsPages/ChartObjects.qml");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QSet<QString> named;
    // Matches names wherever they stand in the source, so a list such as
    // "viewing_group.33010;texts.11" gives two. The set drops repeats.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral(R"((viewing_group|texts)\.\d+)"))
                                             .globalMatch(QString::fromUtf8(page.readAll()));
    while (it.hasNext())
        named.insert(it.next().captured(0));
    // If the page wrote its names in another form, the loop below would have little or nothing to
    // check; this stops the test instead.
    ASSERT_GT(named.size(), 40);
    sim::FakeSDKScene scene;
    scene.setChartStore(sim::ChartStore::load(testsupport::sourceDir() + "/data/charts"));
    for (const QString& name : named) {
        bool visible = false;
        EXPECT_TRUE(scene.getDisplayGroupVisible(name.toStdWString(), visible)) << name.toStdString();
        EXPECT_TRUE(scene.setDisplayGroupVisible(name.toStdWString(), false)) << name.toStdString();
        // The read runs first and refills `visible`, which && then tests. A group that started
        // shown must now read as hidden, which proves that the switch was stored and not just
        // accepted.
        EXPECT_TRUE(scene.getDisplayGroupVisible(name.toStdWString(), visible) && !visible) << name.toStdString();
    }
}

}  // namespace
