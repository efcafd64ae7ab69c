/*
 * Starts a core with two fake scenes that hold identical group trees, so that a test can tell from
 * their differences which scene an edit reached. SetUp starts the core, loads the window, finds
 * the scenes by item name and gives them their trees, then fetches the settings and empties the
 * log. Derived fixtures call it before they use any of the pointers. The helpers ask the scenes
 * directly, so expectations do not depend on the model under test.
 */
#pragma once
// A started core whose GUI root shows the scene items "main" and "overview", both with the same
// display-group trees: a two-level "Standard" tree, "Other" and "Text".
#include <QDir>
#include <QSignalSpy>

#include "ChartDataFixture.h"
#include "common/TestSupport.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace chartdatatest {

// Tests address groups by position, so order and nesting matter: 21010 holds 21030 (which holds
// 21040) and 2, four groups switched by one click. Shown and hidden groups are mixed so that
// switching can be seen in both directions.
inline const char* const kNestedGroups = R"({"trees": [
  {"name": "Standard", "groups": [
    {"name": "viewing_group.21010", "displayName": "Unknown", "visible": false, "children": [
      {"name": "viewing_group.21030", "displayName": "Boundaries", "visible": false, "children": [
        {"name": "viewing_group.21040", "displayName": "Overscale", "visible": false}]},
      {"name": "viewing_group.2", "displayName": "Drying", "visible": false}]},
    {"name": "viewing_group.33010", "displayName": "Soundings", "visible": true}]},
  {"name": "Other", "groups": [
    {"name": "viewing_group.31030", "displayName": "Info", "visible": false},
    {"name": "viewing_group.31010", "displayName": "Accuracy", "visible": true}]},
  {"name": "Text", "groups": [
    {"name": "texts.11", "displayName": "Important", "visible": true},
    {"name": "texts.23", "displayName": "Lights", "visible": true},
    {"name": "texts.50", "displayName": "Notes", "visible": true}]}
]})";

class DisplayGroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.initializeCore();
        QObject* window = loadChartScenes(env.app->getEngine());
        testsupport::takeQtWarnings();
        main = sceneIn(window, "main");
        overview = sceneIn(window, "overview");
        // sceneIn gives null for a missing window as well as for a missing item, so these two
        // checks also catch a window that did not load.
        ASSERT_NE(main, nullptr);
        ASSERT_NE(overview, nullptr);
        ASSERT_TRUE(main->loadDisplayGroupsTreesJson(kNestedGroups));
        ASSERT_TRUE(overview->loadDisplayGroupsTreesJson(kNestedGroups));
        chart = env.app->GetSettings()->chartSettings();
        ecs = env.app->GetSettings()->ecsSettings();
        ASSERT_NE(chart, nullptr);
        env.logger->clear();
    }
    // An unknown name fails the test instead of passing as a hidden group.
    static bool visible(sim::FakeSDKScene* scene, const QString& name)
    {
        bool shown = false;
        EXPECT_TRUE(scene->getDisplayGroupVisible(name.toStdWString(), shown)) << name.toStdString();
        return shown;
    }
    // SetUp does not empty the journal, so compare a count taken before an action with one taken
    // after it.
    static int setCalls(sim::FakeSDKScene* scene)
    {
        return static_cast<int>(scene->journal().entries("ISDKScene::setDisplayGroupVisible").size());
    }
    // Returned by value: a test may add or change groups without touching the scene.
    std::vector<DisplayGroupsTree> trees() const
    {
        std::vector<DisplayGroupsTree> all;
        EXPECT_TRUE(main->getDisplayGroupsTrees(all));
        return all;
    }

    ChartDataEnv env;
    // The pointers are not owned here; they are null until SetUp and point into objects that live
    // with `env`.
    sim::FakeSDKScene* main = nullptr;
    sim::FakeSDKScene* overview = nullptr;
    korvel::ecs::settings::ChartSettings* chart = nullptr;
    korvel::ecs::settings::EcsSettings* ecs = nullptr;
};

}  // namespace chartdatatest
