/*
 * Checks the list model that shows the bridge's stations together with one row for this console,
 * whose id is empty. On the BridgeTest fixture, start() fills the model from a map of nodes,
 * receive() feeds in bridge events, and cell(), ids() and masters() read the rows back. The own
 * row takes its values from the settings, the role handler and the SFI, while the other rows come
 * from the bridge's node lists. Two tests build the model directly, to see it empty or without the
 * objects it works with.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "sensors/BridgeFixture.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"
#include "system/SystemInfoModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::deviceNodes::Node;
using korvel::ecs::gui::DeviceNodesSettings;
using korvel::ecs::settings::SensorSettings;
using namespace bridge_test;

namespace {

// Fields without a parameter keep the defaults of Node, so a row built here can be compared as a
// whole with what getNode() returns.
Node row(const std::string& id, const std::string& sfi, const std::wstring& name = L"", bool master = false,
         int64_t syncFlags = 0)
{
    Node n;
    n.id = id;
    n.sfi = sfi;
    n.name = name;
    n.master = master;
    n.syncFlags = syncFlags;
    return n;
}

}  // namespace

TEST_F(BridgeTest, RowsShowTheirRolesWithNoDataMarks)
{
    auto* settings = env.app->GetSettings()->sensorSettings();
    settings->setSetting(SensorSettings::DEVICE_NAME, "Console 1");
    settings->setSetting(SensorSettings::LOCATION, "");
    NodeInfo wing = node("b", "EI0002", L"Wing", {"10.0.0.2", "10.0.1.2"}, true);
    wing.location = L"Port";
    start({{"b", wing}, {"c", node("c", "", L"")}});

    // Qt::UserRole is 256, so the custom roles run from UserRole + 1 to UserRole + 6. QML
    // delegates bind to role names, so both names and numbers are pinned. The size of 6 also shows
    // that Qt's default roles are not in the map.
    const auto roles = list()->roleNames();
    EXPECT_EQ(roles.value(257), "nameRole");
    EXPECT_EQ(roles.value(258), "placementRole");
    EXPECT_EQ(roles.value(259), "masterRole");
    EXPECT_EQ(roles.value(260), "sfiRole");
    EXPECT_EQ(roles.value(261), "idRole");
    EXPECT_EQ(roles.value(262), "ipsRole");
    EXPECT_EQ(roles.size(), 6);

    struct Expected
    {
        const char* name;
        const char* placement;
        bool master;
        const char* sfi;
        const char* id;
        const char* ips;
    };
    // Stations come in the order of their ids and the own row is last. An empty name, placement or
    // SFI is shown as "N/D", but an empty id or address list stays empty. Several addresses are
    // joined with ", ".
    const Expected expected[] = {
        {"Wing", "Port", true, "EI0002", "b", "10.0.0.2, 10.0.1.2"},
        {"N/D", "N/D", false, "N/D", "c", ""},
        {"Console 1", "N/D", false, "EI0001", "", ""},
    };
    ASSERT_EQ(list()->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(cell(i, DeviceNodesSettings::NameRole).toString(), e.name) << i;
        EXPECT_EQ(cell(i, DeviceNodesSettings::PlacementRole).toString(), e.placement) << i;
        EXPECT_EQ(cell(i, DeviceNodesSettings::MasterRole).toBool(), e.master) << i;
        EXPECT_EQ(cell(i, DeviceNodesSettings::SfiRole).toString(), e.sfi) << i;
        EXPECT_EQ(cell(i, DeviceNodesSettings::IdRole).toString(), e.id) << i;
        EXPECT_EQ(cell(i, DeviceNodesSettings::IpsRole).toString(), e.ips) << i;
    }
    EXPECT_FALSE(cell(0, Qt::DisplayRole).isValid());
    // With three rows index(3) is invalid, and data() must answer it with an invalid QVariant
    // instead of reading past the list.
    EXPECT_FALSE(list()->data(list()->index(3), DeviceNodesSettings::NameRole).isValid());
    EXPECT_TRUE(env.logged("[Brevant]", 2));
    EXPECT_TRUE(env.logger->contains("online node:EI0002", 2));
}

TEST_F(BridgeTest, OwnRowFollowsNameLocationRoleAndSfi)
{
    start();
    ASSERT_EQ(list()->rowCount(), 1);
    auto* settings = env.app->GetSettings()->sensorSettings();
    settings->setSetting(SensorSettings::DEVICE_NAME, "Wing");
    settings->setSetting(SensorSettings::LOCATION, "Starboard");
    EXPECT_EQ(cell(0, DeviceNodesSettings::NameRole).toString(), "Wing");
    EXPECT_EQ(cell(0, DeviceNodesSettings::PlacementRole).toString(), "Starboard");

    handler()->setIsMaster(true);
    EXPECT_TRUE(cell(0, DeviceNodesSettings::MasterRole).toBool());

    // A new talker reaches the own row through the system information model.
    auto* info = gui()->systemInfoModel();
    ASSERT_TRUE(info);
    info->initialize();
    // The talker replaces the first two letters of the SFI and keeps the number: "EI0001" becomes
    // "EC0001".
    info->setSfiTalker("EC");
    EXPECT_EQ(cell(0, DeviceNodesSettings::SfiRole).toString(), "EC0001");
    // The new SFI is announced by hand through sfiChanged(), the signal on which the own row reads
    // it again.
    env.sensorManager->setSfi("EC0042");
    emit info->sfiChanged();
    EXPECT_EQ(cell(0, DeviceNodesSettings::SfiRole).toString(), "EC0042");
    // All these updates rewrite the one own row; none of them appends another.
    EXPECT_EQ(list()->rowCount(), 1);
}

// The two ids differ only in a trailing blank, so a comparison that trims would mark both rows or
// the wrong one.
TEST_F(BridgeTest, NewMasterIsMarkedByExactId)
{
    start({{"b", node("b", "EI0002")}, {"b ", node("b ", "EI0003")}});
    QSignalSpy changed(list(), &QAbstractItemModel::dataChanged);
    list()->setNewMaster("b ");
    EXPECT_EQ(masters(), (std::vector<bool>{false, true, false}));
    // The change is announced once for the whole range, rows 0 to 2, because the old mark and the
    // new one may be on different rows.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 2);
    // An empty id clears the stations' marks. It also equals the own row's id, yet does not mark
    // that row, which follows the handler's flag alone.
    list()->setNewMaster("");
    EXPECT_EQ(masters(), (std::vector<bool>{false, false, false}));
    handler()->setIsMaster(true);
    list()->setNewMaster("");
    EXPECT_EQ(masters(), (std::vector<bool>{false, false, true})) << "the own row shows the handler's flag";

    Node master;
    ASSERT_TRUE(list()->getMasterNode(master));
    EXPECT_TRUE(master.id.empty());
}

TEST_F(BridgeTest, NodeRowsAreReplacedNotAdded)
{
    start({{"b", node("b", "EI0002")}});
    QSignalSpy changed(list(), &QAbstractItemModel::dataChanged);
    // An unknown id is refused: the call returns false, no row is added and no signal is sent.
    EXPECT_FALSE(list()->setNodeInfo(row("z", "EI0099")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", ""}));

    EXPECT_TRUE(list()->setNodeInfo(row("b", "EI0012", L"Wing", true, 2)));
    EXPECT_EQ(changed.count(), 1);
    Node b;
    ASSERT_TRUE(list()->getNode(0, b));
    EXPECT_EQ(b, row("b", "EI0012", L"Wing", true, 2));
    // Two rows exist, so 2 is the first index past the end; it and -1 must both be refused.
    EXPECT_FALSE(list()->getNode(2, b));
    EXPECT_FALSE(list()->getNode(-1, b));

    // The bridge reporting this workstation (its SFI without the blank) adds no second own row.
    list()->setNodes({row("a", "EI0001"), row("c", "EI0003")});
    EXPECT_EQ(ids(), (std::vector<std::string>{"c", ""}));

    // A list given with an own row keeps it in place.
    list()->setNodes({row("", "X"), row("c", "EI0003")});
    EXPECT_EQ(ids(), (std::vector<std::string>{"", "c"}));
    // The "X" given with the own row is not kept: its SFI comes from this console.
    EXPECT_EQ(cell(0, DeviceNodesSettings::SfiRole).toString(), "EI0001");
}

// Without rows there is no valid first and last index for dataChanged, so nothing may be emitted.
TEST(DeviceNodesSettingsTest, EmptyListAnnouncesNoChange)
{
    testsupport::HostEnv env(false);
    DeviceNodesSettings model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setNewMaster("b");
    EXPECT_FALSE(model.setNodeInfo(row("b", "EI0002")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    Node none;
    EXPECT_FALSE(model.getMasterNode(none));
}

TEST_F(BridgeTest, NamesAndSfisForRouteRecipients)
{
    auto* settings = env.app->GetSettings()->sensorSettings();
    settings->setSetting(SensorSettings::DEVICE_NAME, "Own");
    // The bridge lists this console too, under its own id and SFI: never a recipient.
    start({{"b", node("b", "EI0002", L"Wing;port")},
           {"c", node("c", "EI0003", L"")},
           {"console", node("console", "EI0001", L"Own")}});
    // Each entry is name, ";" and SFI. An empty name still leaves the separator, as in ";EI0003".
    EXPECT_EQ(list()->getNodeNamesAndSfies(), (QStringList{"Wing;port;EI0002", ";EI0003"}));
    // This console is listed once, as its own row.
    EXPECT_EQ(list()->getNodeNamesAndSfies(false), (QStringList{"Wing;port;EI0002", ";EI0003", "Own;EI0001"}));
    // The SFI is what follows the last ";".
    const QString entry = list()->getNodeNamesAndSfies().first();
    // In "Wing;port;EI0002" the last ";" is at position 9, so the text from position 10 is the
    // SFI. Splitting at the first ";" would give "port;EI0002".
    EXPECT_EQ(entry.mid(entry.lastIndexOf(';') + 1), "EI0002");

    env.sensorManager->setTalkers({"GP", "II"});
    EXPECT_EQ(list()->getRegularTalkers(), (QStringList{"GP", "II"}));
    // The talkers are read from the sensor manager at each call; without one the list is empty and
    // nothing fails.
    env.app->setSensorManager({});
    EXPECT_TRUE(list()->getRegularTalkers().isEmpty());
}

TEST_F(BridgeTest, TransferGoesToTheRowsStation)
{
    start({{"b", node("b", "EI0002")}});
    list()->giveMaster(0);
    list()->giveMaster(1);  // the own row (the page offers no button there)
    list()->giveMaster(7);
    const auto posted = env.dispatcher->posted(61);
    // Three calls leave two messages: index 7 is beyond the two rows and posts nothing.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(std::any_cast<BridgeEvent>(posted[0].payload).node.id, "b");
}

TEST_F(BridgeTest, InitializeNeedsItsCollaborators)
{
    DeviceNodesSettings model;
    env.app->setBridgeModule({});
    // A missing bridge is logged but does not fail initialize(), whereas the missing settings and
    // GUI root below do.
    EXPECT_TRUE(model.initialize());
    EXPECT_TRUE(env.logged("bridge is nullptr", 4));
    EXPECT_EQ(model.rowCount(), 0);

    testsupport::HostEnv bare;  // no settings, no GUI root
    DeviceNodesSettings alone;
    EXPECT_FALSE(alone.initialize());
    // Updating the own row must also cope with the missing objects, and adds no row then.
    alone.updateSelfNode();
    EXPECT_EQ(alone.rowCount(), 0);
}

TEST_F(BridgeTest, ModelTesterFollowsTheListThroughABridgeSession)
{
    DeviceNodesSettings* model = list();
    // The tester is attached before start(), so it also checks the first filling of the list. In
    // Fatal mode a broken row signal or index ends the test program at once.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    start({{"b", node("b", "EI0002", L"Wing", {"10.0.0.2"}, true)}});
    const auto c = node("c", "EI0003", L"Aft");
    receive(bridgeEvent(BridgeEventType::Heartbeat, false, c, {node("b", "EI0002"), c}));
    receive(bridgeEvent(BridgeEventType::NodeInfoUpdate, false, node("c", "EI0013")));
    receive(bridgeEvent(BridgeEventType::RoleAssigned, true, node("a", "EI0001")));
    // The event names c but carries an empty list. The list is what counts, so b goes too and only
    // the own row is left for MasterLost.
    receive(bridgeEvent(BridgeEventType::NodeOffline, false, c, {}));
    receive(bridgeEvent(BridgeEventType::MasterLost));
    EXPECT_EQ(model->rowCount(), 1);
}
