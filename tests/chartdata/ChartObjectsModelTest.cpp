// The chart-objects page's model: presets under their shown names, display groups and portrayal
// parameters read and switched on the chart scenes, and the tree dialog's snapshot and cancel.
#include <gtest/gtest.h>

#include <QFile>

#include "DisplayGroupsFixture.h"
#include "chartdata/ChartObjectsModel.h"
#include "chartdata/DisplayGroupsTreeModel.h"
#include "common/TestSupport.h"

// Drives a ChartObjectsModel against a started core with two fake scenes and checks the outcome on
// the scenes, the chart settings and the log, not just in the model. Each ChartObjectsTest begins
// with three system presets, one user preset and an empty log. Edits on the page and clicks in the
// tree dialog report through one change signal, whose count adds up over a test. The dialog tests
// fill the trees before they select one, and a cancel writes the snapshot from that filling back
// to the main scene.
ECS_STARTS_THREADS;

namespace {

using namespace chartdatatest;
using korvel::ecs::gui::ChartObjectsModel;
using korvel::ecs::gui::DisplayGroupsTreeModel;
using korvel::ecs::settings::ChartSettings;
using testsupport::HostEnv;

// ASSERT_TRUE returns from this helper only: a file that cannot be opened is recorded as a
// failure, but the caller carries on with its next preset.
void writePreset(const QString& directory, const QString& name)
{
    QDir().mkpath(directory);
    QFile file(QDir(directory).filePath(name + ".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Every preset gets the same content, so the tests can tell presets apart by file name alone.
    file.write(R"({"version": 1, "display_mode": 1})");
}

class ChartObjectsTest : public DisplayGroupsTest
{
protected:
    void SetUp() override
    {
        // Has to run first: `chart` is null until the base assigns it, and the preset directories
        // below come from it.
        DisplayGroupsTest::SetUp();
        for (const char* name : {"Base", "Standard", "Full"})
            writePreset(chart->systemPresetsDirectory(), name);
        writePreset(chart->userPresetsDirectory(), "Harbour");
        // The files were written after the core had started, so the settings have to read the
        // directories again before the model can list them.
        chart->readChartObjectsPresets();
        env.logger->clear();
    }
    QSignalSpy* changes() { return &spy; }

    // The model is declared before the spy, which takes its address, and `env` in the base class
    // outlives both.
    ChartObjectsModel model;
    QSignalSpy spy{&model, &ChartObjectsModel::displayGroupsVisibleChanged};
};

TEST_F(ChartObjectsTest, PresetsGoByTheirShownNames)
{
    // The user preset "Harbour" stands between "Full" and "Standard": the list is sorted by name,
    // not split into system and user presets.
    EXPECT_EQ(model.getPresetsList(), QStringList({"Base", "Full", "Harbour", "Standard"}));
    EXPECT_EQ(model.getEditableChartObjectsPresetsList(), QStringList({"Harbour"}));
    EXPECT_FALSE(model.isPresetEditable("Standard"));
    EXPECT_FALSE(model.isPresetEditable(ChartObjectsModel::tr("Standard")));
    EXPECT_TRUE(model.isPresetEditable("Harbour"));

    EXPECT_TRUE(model.loadPreset("Harbour"));
    EXPECT_EQ(model.getCurrentPreset(), "Harbour");
    // A delete that fails leaves the current preset alone.
    EXPECT_FALSE(model.deletePreset("Missing"));
    EXPECT_EQ(model.getCurrentPreset(), "Harbour");
    // Deleting the preset in use makes "Standard" the current one in the settings, and the name
    // leaves the list without another explicit read.
    EXPECT_TRUE(model.deletePreset("Harbour"));
    EXPECT_EQ(chart->getSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET).toString(), "Standard");
    EXPECT_EQ(model.getPresetsList(), QStringList({"Base", "Full", "Standard"}));
}

TEST(ChartObjectsWithoutSettingsTest, PresetsAreEmpty)
{
    HostEnv env(false);
    ChartObjectsModel model;
    EXPECT_TRUE(model.getPresetsList().isEmpty());
    EXPECT_TRUE(model.getEditableChartObjectsPresetsList().isEmpty());
    EXPECT_EQ(model.getCurrentPreset(), "");
    EXPECT_FALSE(model.isPresetEditable("Harbour"));
    EXPECT_FALSE(model.loadPreset("Standard"));
    EXPECT_FALSE(model.deletePreset("Harbour"));
    // Checked before the trees are filled: the preset calls give empty or false results silently,
    // while fillDisplayGroupsTrees logs its failure.
    EXPECT_TRUE(env.logger->lines().empty());
    EXPECT_FALSE(model.fillDisplayGroupsTrees());
    EXPECT_TRUE(env.logged("gui is nullptr"));
}

TEST_F(ChartObjectsTest, GroupListsAreShownOnlyWhenEveryGroupIs)
{
    // 21010 hidden, 33010 shown in the trees.
    const std::vector<std::pair<QString, bool>> reads{
        {"", false},
        {"viewing_group.33010", true},
        {"viewing_group.33010;viewing_group.21010", false},
        {"viewing_group.33010;texts.11", true},
        {"viewing_group.33010;", false},
    };
    // One hidden name makes the whole list hidden. The trailing separator in
    // "viewing_group.33010;" has the same effect although 33010 is shown, just as the empty string
    // alone reads as hidden.
    for (const auto& [group, shown] : reads)
        EXPECT_EQ(model.isDisplayGroupVisible(group), shown) << group.toStdString();
    // Emptied so that the count of one belongs to the next call alone, where 99 is unknown and
    // 33010 is not.
    env.logger->clear();
    EXPECT_FALSE(model.isDisplayGroupVisible("viewing_group.99;viewing_group.33010"));
    EXPECT_EQ(env.logger->countContaining("failed to get display group visibility: "), 1);
    EXPECT_TRUE(env.logged("failed to get display group visibility: viewing_group.99"));
}

TEST_F(ChartObjectsTest, SwitchingFlipsEachGroupFromItsOwnState)
{
    // The two groups start in opposite states, so one call hides 33010 and shows 21010. The signal
    // comes once for the call, not once for each group.
    EXPECT_TRUE(model.switchDisplayGroup("viewing_group.33010;viewing_group.21010"));
    EXPECT_FALSE(visible(main, "viewing_group.33010"));
    EXPECT_TRUE(visible(main, "viewing_group.21010"));
    EXPECT_EQ(changes()->count(), 1);

    // Unknown names are logged and the others still switched.
    EXPECT_TRUE(model.switchDisplayGroup("viewing_group.99;viewing_group.31030"));
    EXPECT_TRUE(env.logged("failed to get display group visibility: viewing_group.99"));
    EXPECT_TRUE(visible(main, "viewing_group.31030"));

    // Some groups are kept in step on the overview.
    EXPECT_TRUE(model.switchDisplayGroup("texts.11"));
    EXPECT_FALSE(visible(main, "texts.11"));
    EXPECT_FALSE(visible(overview, "texts.11"));
    // Still hidden here although the main scene shows it since the previous call: 31030 is not
    // among the groups that the overview follows.
    EXPECT_FALSE(visible(overview, "viewing_group.31030"));

    EXPECT_TRUE(model.setDisplayGroupVisible("texts.23;texts.50", false));
    for (auto* scene : {main, overview}) {
        EXPECT_FALSE(visible(scene, "texts.23"));
        EXPECT_FALSE(visible(scene, "texts.50"));
    }
    // Four successful calls, four signals; the call with the unknown name 99 counts too, because
    // its other group was switched.
    EXPECT_EQ(changes()->count(), 4);
}

TEST_F(ChartObjectsTest, PortrayalKeysReadAndSetTheMainScene)
{
    // Emptied so that the check for no setPortrayalParameter entries covers just the call below.
    overview->journal().clear();
    EXPECT_TRUE(model.setDisplayGroupVisible("PP_SafeDepthsShown", true));
    QVariant value;
    EXPECT_TRUE(main->getPortrayalParameter(35, value));
    EXPECT_EQ(value, QVariant(true));
    EXPECT_TRUE(overview->journal().entries("ISDKScene::setPortrayalParameter").empty());
    EXPECT_EQ(changes()->count(), 1);

    // An unknown key is refused and sends no signal, so the count stays at 1.
    EXPECT_FALSE(model.setDisplayGroupVisible("PP_Unknown", true));
    EXPECT_TRUE(env.logged("no pp parameter"));
    EXPECT_EQ(changes()->count(), 1);

    // Written to the scene behind the model's back: both reads must follow it, so the model cannot
    // answer from a value it remembered.
    main->setPortrayalParameter(48, true);
    EXPECT_TRUE(model.isDisplayGroupVisible("PP_UseNationalAttributes"));
    main->setPortrayalParameter(48, false);
    EXPECT_FALSE(model.isDisplayGroupVisible("PP_UseNationalAttributes"));
    EXPECT_FALSE(model.isDisplayGroupVisible("PP_Unknown"));
}

TEST_F(ChartObjectsTest, CancelPutsTheSnapshotBackOnMain)
{
    ASSERT_TRUE(model.fillDisplayGroupsTrees());
    DisplayGroupsTreeModel* tree = model.treeModel();
    ASSERT_EQ(model.getDisplayGroupTreeModel(), tree);
    EXPECT_EQ(tree->getTreesCount(), 3);
    model.selectDisplayGroupTree(0);
    EXPECT_EQ(tree->rowCount(), 2);
    // Valid indexes are 0 to 2. Index 3 is ignored and the first tree keeps its two rows.
    model.selectDisplayGroupTree(3);
    EXPECT_EQ(tree->rowCount(), 2);

    // Dialog and page edits change "main" (the page also "overview"); the dialog follows both.
    tree->onGroupCheckboxClicked(tree->index(0, 0));
    model.switchDisplayGroup("viewing_group.33010;texts.11");
    // Row 1 is 33010, which the page call has just hidden; the dialog's row shows that without
    // being filled again.
    EXPECT_FALSE(tree->index(1, 0).data(DisplayGroupsTreeModel::DataRole).toList().value(0).toBool());
    EXPECT_EQ(changes()->count(), 2);

    // Copied before the cancel, which empties the tree model, so that the expected flags are still
    // at hand afterwards.
    const auto before = model.snapshot();
    model.btnCancelEditingDisplayGroupsClicked();
    EXPECT_EQ(changes()->count(), 3);
    EXPECT_EQ(tree->getTreesCount(), 0);
    // A std::function, because the lambda calls itself to reach nested groups. It compares the
    // children of the group passed in, so a tree's root is not looked up on the scene.
    const std::function<void(const DisplayGroup&)> same = [&](const DisplayGroup& group) {
        for (const DisplayGroup& child : group.children) {
            EXPECT_EQ(visible(main, QString::fromStdWString(child.name)), child.visible)
                << QString::fromStdWString(child.name).toStdString();
            same(child);
        }
    };
    for (const DisplayGroupsTree& t : before)
        same(t.root);
    EXPECT_FALSE(visible(overview, "texts.11"));  // a cancel restores "main" only

    model.clearDisplayGroupsTrees();
    EXPECT_TRUE(model.snapshot().empty());
}

TEST_F(ChartObjectsTest, AnEngineThatCannotGiveItsTreesKeepsTheSnapshot)
{
    ASSERT_TRUE(model.fillDisplayGroupsTrees());
    model.selectDisplayGroupTree(0);
    model.treeModel()->onGroupCheckboxClicked(model.treeModel()->index(0, 0));
    // From here on the engine refuses to give its trees, after the click has already switched
    // 21010 on.
    main->setDisplayGroupsTreesFail(true);
    // Still true, because the trees from the first filling remain, along with the selected one and
    // its two rows.
    EXPECT_TRUE(model.fillDisplayGroupsTrees());
    EXPECT_EQ(model.snapshot().size(), 3u);
    EXPECT_EQ(model.treeModel()->rowCount(), 2);
    model.btnCancelEditingDisplayGroupsClicked();
    // Hidden again as before the click: the failed second filling did not replace the snapshot
    // with the edited state.
    EXPECT_FALSE(visible(main, "viewing_group.21010"));
}

}  // namespace
