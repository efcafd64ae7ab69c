// The settings menu tree by application type and its navigation: by node, by id, back and
// start, with the back button following.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>

#include <functional>

#include "common/HostFixture.h"
#include "core/App.h"
#include "shell/SettingsModel.h"
#include "shell/SettingsPageNames.h"
#include "common/TestSupport.h"

// Builds the real settings tree and checks its contents and navigation. The first test starts a
// new host for each application type and compares the top tiles with a fixed list; the fixture's
// tests call build() themselves, because until then the model has neither a root nor a current
// node. After that a test moves the current node with changeNode, goBack and goStart and reads the
// outcome from getCurrentNode, btnBackIsVisible and signal spies. The last test walks down to the
// leaves and compares their page names with kSettingsPageNames.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::App;
using korvel::ecs::gui::SettingsModel;
using korvel::ecs::gui::SettingsNode;

// Tile names keep their line breaks, so expected lists must spell them, as in "Depth\nalarms".
QStringList childNames(const SettingsNode* node)
{
    QStringList names;
    for (uint i = 0; i < node->getChildrenCount(); ++i)
        names << node->getChild(i)->name();
    return names;
}

struct SettingsModelTest : ::testing::Test
{
    // Stands before the model: members are destroyed in reverse order, so the host outlives it.
    testsupport::HostEnv env;
    SettingsModel model;
    // Not done in SetUp, so that a test can use the model before there is a tree. A failed ASSERT
    // leaves only build(), not the test that called it.
    void build()
    {
        env.initializeCore();  // as the module runs: VARUVO
        ASSERT_TRUE(model.initialize());
    }
};

TEST(SettingsTreeTest, TheTreeFollowsTheApplicationType)
{
    const struct
    {
        App::ApplicationType type;
        QStringList top;
        // Whether changeNode("Master") finds a node in this type's tree; wifi says the same of
        // "Wi-Fi". In these three cases exactly one of the two is true.
        bool master;
        bool wifi;
    } cases[] = {
        {App::Zintra_VARUVO,
         {"Charts", "Targets", "Grounding Check", "Alerts", "Depth\nalarms", "AIS\nmessages", "NAVTEX", "Tools", "Echo",
          "Ownship", "System"},
         true,
         false},
        {App::Zintra_ECS,
         {"Charts", "Targets", "Grounding Check", "Alerts", "Depth\nalarms", "NAVTEX", "Tools", "Echo", "Ownship",
          "System"},
         false,
         true},
        {App::Zintra_Tour,
         {"Charts", "Targets", "Grounding Check", "Alerts", "Depth\nalarms", "Tools", "Echo", "Ownship", "System"},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        testsupport::HostEnv env;
        env.app->Initialize(c.type, env.paths.getApplicationPaths());
        SettingsModel menu;
        // Attached before initialize(), so the single signal counted below is the one that sets
        // the root as current node.
        QSignalSpy current(&menu, &SettingsModel::currentNodeChanged);
        EXPECT_EQ(menu.getRootNode(), nullptr);
        ASSERT_TRUE(menu.initialize());
        EXPECT_EQ(current.count(), 1);
        SettingsNode* root = menu.getRootNode();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(menu.getCurrentNode(), root);
        EXPECT_FALSE(menu.btnBackIsVisible());
        EXPECT_EQ(root->name(), "Settings");
        EXPECT_EQ(root->source(), "qrc:/common/qml/Settings/SettingsMenu.qml");
        EXPECT_EQ(childNames(root), c.top);
        // The index one past the last child gives null.
        EXPECT_EQ(root->getChild(root->getChildrenCount()), nullptr);

        menu.changeNode("Master");
        // Both sides are bools. Where the id is not in the tree the current node stays the root,
        // named "Settings", so the left side is false as well.
        EXPECT_EQ(menu.getCurrentNode()->name() == "Work\nstations", c.master);
        // Without this step VARUVO would still stand on the Master node, and its back button would
        // be visible where the Wi-Fi check expects it hidden.
        menu.goStart();
        menu.changeNode("Wi-Fi");
        EXPECT_EQ(menu.getCurrentNode()->name() == "Wi-Fi", c.wifi);
        EXPECT_EQ(menu.btnBackIsVisible(), c.wifi);
    }
}

TEST_F(SettingsModelTest, NodesCarryTheirPagesAndIcons)
{
    build();
    SettingsNode* charts = model.getRootNode()->getChild(0);
    EXPECT_EQ(charts->id(), "charts");
    EXPECT_EQ(charts->iconSource(), "qrc:/common/icons/settings/ENC.svg");
    EXPECT_EQ(childNames(charts), (QStringList{"Portrayal", "Navigational", "Chart\nobjects", "Certificates"}));
    SettingsNode* root = model.getRootNode();
    SettingsNode* system = root->getChild(root->getChildrenCount() - 1);
    EXPECT_EQ(system->name(), "System");
    EXPECT_EQ(system->getChild(0)->source(), "qrc:/common/qml/Settings/TamrixSettingsPages/Interface.qml");
    EXPECT_EQ(system->getChild(1)->name(), "Shortcuts");
    EXPECT_EQ(childNames(system->getChild(system->getChildrenCount() - 1)),
              (QStringList{"Connection permissions", "Network connections", "Network devices"}));
    // The water-level data source's connection has its node, which the posts page opens.
    model.changeNode("Waterposts");
    EXPECT_EQ(model.getCurrentNode()->parent(), system);
    EXPECT_EQ(model.getCurrentNode()->name(), "Water\nlevels");
    EXPECT_EQ(model.getCurrentNode()->source(), "qrc:/common/qml/Settings/TamrixSettingsPages/Waterposts.qml");
    EXPECT_TRUE(SettingsModel::isPageBuilt(model.getCurrentNode()->source()));
    model.goStart();
    // QML writes a node's texts.
    EXPECT_TRUE(charts->setProperty("name", "Karten"));
    // setProperty returns true only for a declared property, so the line before also shows that
    // QML can write the name.
    EXPECT_EQ(charts->name(), "Karten");

    EXPECT_TRUE(SettingsModel::isPageBuilt("qrc:/common/qml/Settings/TamrixSettingsPages/Interface.qml"));
    // The whole address counts: a suffix after the document's name makes it unknown, as does a
    // path outside the resources.
    EXPECT_FALSE(SettingsModel::isPageBuilt("qrc:/common/qml/Settings/NetworkPages/WifiApPage.qml.none"));
    EXPECT_FALSE(SettingsModel::isPageBuilt("file:///etc/passwd"));
}

TEST_F(SettingsModelTest, NavigationOpensParentsRootAndNodesById)
{
    model.changeNode("Master");  // before the tree: nothing
    EXPECT_EQ(model.getCurrentNode(), nullptr);
    build();
    // The spies start after build(), whose own signal would otherwise be counted.
    QSignalSpy current(&model, &SettingsModel::currentNodeChanged);
    QSignalSpy back(&model, &SettingsModel::btnBackIsVisibleChanged);

    model.goStart();
    model.goBack();
    EXPECT_EQ(current.count(), 0);  // at the root: nothing

    model.changeNode("Master");
    EXPECT_EQ(model.getCurrentNode()->name(), "Work\nstations");
    EXPECT_TRUE(model.btnBackIsVisible());
    model.goBack();
    EXPECT_EQ(model.getCurrentNode()->name(), "System");
    model.goBack();
    EXPECT_EQ(model.getCurrentNode(), model.getRootNode());
    EXPECT_FALSE(model.btnBackIsVisible());
    // Shown on leaving the root, hidden on reaching it again. The step from the Master node to
    // System keeps the button visible and adds no signal.
    EXPECT_EQ(back.count(), 2);

    model.changeNode("");  // the first node without an id
    // The empty string is looked up like any other id. The result hangs on the tree's contents:
    // give this node an id and the lookup ends elsewhere.
    EXPECT_EQ(model.getCurrentNode()->name(), "Chart\nobjects");
    const int before = current.count();
    // The settings widget depends on this repeated signal to reload an open page, see
    // ShellPagesTest.
    model.changeNode(model.getCurrentNode());  // again: signalled again
    EXPECT_EQ(current.count(), before + 1);
    model.changeNode(static_cast<SettingsNode*>(nullptr));
    model.changeNode("no such node");
    model.changeNode("master");  // exact
    // A null node, an unknown id and an id in the wrong case each leave without a signal.
    EXPECT_EQ(current.count(), before + 1);

    model.goStart();
    EXPECT_EQ(model.getCurrentNode(), model.getRootNode());
    for (const char* id : {"ChartsPortrayal", "TargetsPortrayal", "AisFilter", "GcFilter", "DepthAlarms", "AisMessages",
                           "AisSend", "Echo", "DR", "Dimensions", "Odometer", "Master"}) {
        // No goStart stands between the ids, so each lookup after the first runs while another
        // page is open.
        model.changeNode(id);
        EXPECT_NE(model.getCurrentNode(), model.getRootNode()) << id;
        EXPECT_TRUE(SettingsModel::isPageBuilt(model.getCurrentNode()->source())) << id;
    }
}

// The demo host names a settings page by its document's file name, and lists the names before the
// module is there: the tree's pages are exactly those, one name each.
TEST_F(SettingsModelTest, EachPageHasTheOneNameTheHostLists)
{
    build();
    QStringList pages;
    // A std::function captured by reference, because the lambda calls itself by name.
    const std::function<void(const SettingsNode*)> walk = [&](const SettingsNode* node) {
        if (node->getChildrenCount() == 0)
            pages << QFileInfo(QUrl(node->source()).path()).completeBaseName();
        // Groups only pass the walk on to their children; a name is taken from leaves alone.
        // "qrc:/common/qml/Settings/TamrixSettingsPages/Interface.qml" gives "Interface".
        for (uint i = 0; i < node->getChildrenCount(); ++i)
            walk(node->getChild(i));
    };
    walk(model.getRootNode());
    QStringList listed;
    for (const char* name : korvel::ecs::gui::kSettingsPageNames)
        listed << name;
    // The comparison includes the order: kSettingsPageNames must follow the tree depth first. A
    // page added to, moved in or dropped from the tree needs the same change there.
    EXPECT_EQ(pages, listed);
    // Returns how many entries it removed and alters the list, so it comes after the comparison.
    EXPECT_EQ(pages.removeDuplicates(), 0);
}

}  // namespace
