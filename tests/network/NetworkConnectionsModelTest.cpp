// The profile list, the editing fields and the saving of NetworkConnectionsModel against a mocked
// NetworkManager: what the model shows, and what it sent (the mock's method calls).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "NetworkBusFixture.h"
#include "common/TestSupport.h"
#include "network/NetworkConnectionsModel.h"

// Drives the model as a settings page would and checks it from three sides: its rows and fields,
// the log lines it leaves, and the D-Bus calls the mock recorded. Profiles are usually put into
// the mock first; start() then connects the model and waits until it has caught up. For an edit,
// prepareConnectionParams() or fillEditConnectionParams() loads one shared set of fields, setters
// change them, and save() runs an edit method and waits for its outcome. Answers arrive
// asynchronously, so a check made after a change waits for a row, a value or a log line first.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::NetworkConnectionsModel;
using namespace networktest;
using ConnectionRoles = NetworkConnectionsModel::Roles;

// The model is built with the fixture, before SetUp() brings up the mock, and is destroyed after
// TearDown(). It is therefore told to connect only in start(), which leaves a test free to add
// profiles and devices beforehand.
class ConnectionsTest : public NetworkBusTest
{
protected:
    void TearDown() override
    {
        // This comes before the base TearDown() because a mismatch here counts as a failure, and
        // the base prints the log only when HasFailure() is already true. It is also where
        // findings of the item model tester count, since in Warning mode the tester only writes Qt
        // warnings.
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        NetworkBusTest::TearDown();
    }

    // Reads through index() and data(), as a view does, and keeps the row order, so comparing the
    // result with a list checks the sorting as well as the content.
    QStringList names() const
    {
        QStringList list;
        for (int row = 0; row < m_model.rowCount(); ++row)
            list << m_model.index(row).data(ConnectionRoles::NameRole).toString();
        return list;
    }
    // The row of the profile with that name, -1 when not listed.
    int rowOf(const QString& name) const { return names().indexOf(name); }
    // The row is looked up anew on every call, because insertions, renames and removals move rows.
    // The name has to be listed: otherwise rowOf() hands -1 to getConnection().
    QString pathOf(const QString& name) const { return m_model.getConnection(rowOf(name)).path; }
    // Starts the model and waits until NetworkManager's answers gave it that many rows.
    bool start(int rows)
    {
        m_model.initialize();
        // The row count alone is not enough. Bond members are held by NetworkManagerState but get
        // no row, so a bond with members can show its one row while the members are still unread.
        // profilesRead() closes that gap, and available() keeps start(0) from succeeding before
        // NetworkManager has answered.
        return waitFor([&] { return m_model.available() && m_model.rowCount() == rows && profilesRead(); });
    }
    // Waits for a save's outcome.
    QList<QVariant> save(void (NetworkConnectionsModel::*edit)())
    {
        // The spy has to exist before the edit runs, because a save may report its outcome from
        // within the call.
        QSignalSpy finished(&m_model, &NetworkConnectionsModel::connectionSaveFinished);
        (m_model.*edit)();
        // The count is tested before waiting: if the signal came during the edit, wait() would sit
        // through the whole timeout for a second one.
        EXPECT_TRUE(finished.count() == 1 || finished.wait(testsupport::scaled(kWaitMs)));
        // Gives a second, queued signal the chance to arrive, so that the next check really means
        // one outcome for each save.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 1);
        // The list holds the success flag and the error text. Without a signal it is empty, so
        // callers that read it with value() get an invalid value and a failed check instead of an
        // access past the end.
        return finished.isEmpty() ? QList<QVariant>() : finished.first();
    }

    NetworkConnectionsModel m_model;
};

// ---- The list

TEST_F(ConnectionsTest, ListsTopLevelProfilesByTypeThenNameAndFollowsChanges)
{
    addProfile(profile("b", "u-b", "802-3-ethernet"));
    addProfile(profile("a", "u-aw", "802-11-wireless"));
    addProfile(profile("c", "u-c", "bond"));
    addProfile(profile("a", "u-a", "802-3-ethernet"));
    addProfile(profile("eth", "u-eth", "802-3-ethernet"));
    addProfile(profile("Eth", "u-Eth", "802-3-ethernet"));
    addProfile(profile("tunnel", "u-vpn", "vpn"));
    addProfile(member("c-m1", "u-m1", "eth0", "u-c"));

    // Attached before the model starts, so that the initial insertions are watched too.
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Eight profiles were added, but c-m1 names u-c as its master and gets no row, which leaves
    // seven.
    ASSERT_TRUE(start(7));
    // The types come in the order bond, vpn, wired, wireless. Within a type the names are compared
    // with case, so "Eth" stands before "a" and apart from "eth". The two profiles named "a" are
    // kept apart by their type, and rowOf("a") finds the wired one.
    EXPECT_EQ(names(), QStringList({"c", "tunnel", "Eth", "a", "b", "eth", "a"}));

    const struct
    {
        int row;
        const char* type;
        bool needsActivation;
    } rows[] = {{0, "bond", true}, {1, "vpn", true}, {2, "802-3-ethernet", false}, {6, "802-11-wireless", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(m_model.index(r.row).data(ConnectionRoles::TypeRole).toString(), r.type);
        EXPECT_EQ(m_model.index(r.row).data(ConnectionRoles::NeedForActivationRole).toBool(), r.needsActivation);
        EXPECT_FALSE(m_model.index(r.row).data(ConnectionRoles::ActiveStateRole).toBool());
    }
    // The number after NeedForActivationRole is not a role the model answers, so it must give an
    // invalid value rather than some other field.
    EXPECT_FALSE(m_model.index(0).data(ConnectionRoles::NeedForActivationRole + 1).isValid());
    // Row 7 is one past the last of the seven rows. Together with the getters below, which are
    // asked for rows 7 and -1, this covers both ends of the range.
    EXPECT_FALSE(m_model.data(m_model.index(0).sibling(7, 0), ConnectionRoles::NameRole).isValid());
    EXPECT_EQ(m_model.getConnectionUUID(0), "u-c");
    EXPECT_EQ(m_model.getConnectionName(-1), "");
    EXPECT_EQ(m_model.getConnectionUUID(7), "");

    // A new profile lands at its sorted row; a member added later never shows.
    QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
    addProfile(profile("d", "u-d", "802-3-ethernet"));
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 8; }));
    // Argument 1 of rowsInserted is the first new row. "d" goes behind c, tunnel, Eth, a and b,
    // which fill rows 0 to 4, so it lands at 5 and not at the end.
    EXPECT_EQ(inserted.first().at(1).toInt(), 5);
    EXPECT_EQ(names(), QStringList({"c", "tunnel", "Eth", "a", "b", "d", "eth", "a"}));
    addProfile(member("c-m2", "u-m2", "eth1", "u-c"));
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("is slave"); }));
    EXPECT_EQ(m_model.rowCount(), 8);

    // The empty path is announced but never becomes a row.
    ASSERT_TRUE(m_bus->emitSignal(kNetworkManager, kSettingsPath, kSettingsInterface, "NewConnection", "o",
                                  {QVariant::fromValue(QDBusObjectPath("/"))}));
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("Attempt add empty connection, skip it", 2); }));
    EXPECT_EQ(m_model.rowCount(), 8);

    // A renamed profile moves, and an index held on it follows.
    const QPersistentModelIndex held = m_model.index(rowOf("b"));
    int layouts = 0;
    QObject::connect(&m_model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    Profile renamed = profile("z", "u-b", "802-3-ethernet");
    ASSERT_TRUE(m_bus->call(kNetworkManager, pathOf("b"), "org.freedesktop.NetworkManager.Settings.Connection",
                            "Update", {QVariant::fromValue(renamed)}));
    // "b" leaves row 4, "d" and "eth" each move up by one, and "z" takes row 6. It stays in front
    // of the wireless "a" in row 7, because the type is compared before the name.
    ASSERT_TRUE(waitFor([&] { return rowOf("z") == 6; }));
    EXPECT_GE(layouts, 1);
    // The index survives only because the move is announced as a layout change with the persistent
    // indexes carried along. Removing the row and inserting it again would have made the held
    // index invalid.
    EXPECT_EQ(held.row(), 6);
    EXPECT_EQ(held.data(ConnectionRoles::NameRole).toString(), "z");

    // A removal takes the row; an unknown path changes nothing.
    ASSERT_TRUE(
        m_bus->call(kNetworkManager, pathOf("d"), "org.freedesktop.NetworkManager.Settings.Connection", "Delete"));
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 7; }));
    EXPECT_EQ(rowOf("d"), -1);
    ASSERT_TRUE(m_bus->emitSignal(kNetworkManager, kSettingsPath, kSettingsInterface, "ConnectionRemoved", "o",
                                  {QVariant::fromValue(QDBusObjectPath(QString(kSettingsPath) + "/99"))}));
    // A missing reaction cannot be waited for, so the log line shows that the signal was handled
    // before the row count is compared.
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("connectionRemoved " + std::string(kSettingsPath) + "/99"); }));
    EXPECT_EQ(m_model.rowCount(), 7);
}

TEST_F(ConnectionsTest, TogglesThroughTheActiveConnectionAndDeletesMembersFirst)
{
    addEthernet("eth0", 30);
    addProfile(profile("bond0", "u-bond", "bond"));
    addProfile(member("m1", "u-m1", "eth0", "u-bond"));
    addProfile(member("m2", "u-m2", "eth1", "u-bond"));
    // A member of a different bond. It gets no row either, and it has to survive the deletion of
    // bond0 further down.
    addProfile(member("other", "u-o", "eth2", "u-else"));
    ASSERT_TRUE(start(1));
    ASSERT_EQ(names(), QStringList({"bond0"}));

    // Inactive: NetworkManager picks the device.
    m_model.toggleConnection(0);
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("activate result: ok"); }));
    const auto activations = calls(kNetworkManagerPath, "ActivateConnection");
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].at(0).value<QDBusObjectPath>().path(), pathOf("bond0"));
    // The object path "/" is D-Bus's way of saying none. The second argument is the device and the
    // third the specific object, and both are left open.
    EXPECT_EQ(activations[0].at(1).value<QDBusObjectPath>().path(), "/");
    EXPECT_EQ(activations[0].at(2).value<QDBusObjectPath>().path(), "/");
    EXPECT_TRUE(m_logger->contains("activate result: ok"));
    // The active state arrives apart from the answer to the call. Toggling again before it is
    // known would find the profile still inactive and activate it a second time.
    ASSERT_TRUE(waitFor([&] { return m_model.index(0).data(ConnectionRoles::ActiveStateRole).toBool(); }));

    // Active: deactivated by the active connection's path.
    const auto listed = m_bus->property(kNetworkManager, kNetworkManagerPath, kNetworkManager, "ActiveConnections");
    // The active connection has its own path, different from the profile's, and it has to be read
    // while the connection is still up to be compared with the argument of the deactivation.
    const auto activePaths = qdbus_cast<QList<QDBusObjectPath>>(listed.value<QDBusArgument>());
    ASSERT_EQ(activePaths.size(), 1);
    const QString active = activePaths.first().path();
    m_model.toggleConnection(0);
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("deactivate result: ok"); }));
    const auto deactivations = calls(kNetworkManagerPath, "DeactivateConnection");
    ASSERT_EQ(deactivations.size(), 1u);
    EXPECT_EQ(deactivations[0].at(0).value<QDBusObjectPath>().path(), active);
    // No row there: nothing is sent (checked below, once the later deletions were answered).
    m_model.toggleConnection(1);

    // The members of that bond go first, then the bond; no other profile.
    const int beforeDeletion = int(m_logger->texts().size());
    // Finds the first successful answer since the deletion began that is not about a member. The
    // search starts at beforeDeletion because the earlier lines "activate result: ok" and
    // "deactivate result: ok" would match as well. It returns -1 until the answer is there.
    const auto bondAnswered = [&] {
        const auto lines = m_logger->texts();
        for (int i = beforeDeletion; i < int(lines.size()); ++i)
            if (lines[i].find(" result: ok") != std::string::npos && lines[i].find("slave") == std::string::npos)
                return i;
        return -1;
    };
    m_model.deleteConnection(0);
    // NetworkManager tells the removals before it answers the calls: the bond's answer is the end.
    ASSERT_TRUE(waitFor([&] { return bondAnswered() >= 0; }));
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 0; }));
    EXPECT_EQ(profileIds(), QStringList({"other"}));
    const int m1 = logLine("result remove slave connection 'm1': ok");
    const int m2 = logLine("result remove slave connection 'm2': ok");
    // Also catches a line that is missing altogether, since logLine() then gives -1. It has to
    // hold before the order is compared below.
    ASSERT_GE(m1, beforeDeletion);
    ASSERT_GE(m2, beforeDeletion);
    EXPECT_GT(bondAnswered(), std::max(m1, m2));
    // A call of the toggle would have reached NetworkManager before the deletions.
    EXPECT_EQ(calls(kNetworkManagerPath, "ActivateConnection").size(), 1u);
}

TEST_F(ConnectionsTest, CreatableKindsAreFixedAtTheFirstAskAndInterfacesStartEmpty)
{
    ASSERT_TRUE(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, "WirelessEnabled", false));
    addEthernet("eth0");
    addWifi("wlan0");
    nm("AddBondDevice", {"bond0", "bond0", 100});
    // Asked before NetworkManager has told whether Wi-Fi is on: nothing is fixed yet.
    EXPECT_EQ(m_model.getCreatedConnectionTypes(), QStringList({"Ethernet", "Bond"}));
    ASSERT_TRUE(start(0));
    // Three devices and the empty entry at the front make four.
    ASSERT_TRUE(waitFor([&] { return m_model.getAllInterfaces().size() == 4; }));

    const auto state = korvel::ecs::NetworkManagerState::shared();
    EXPECT_EQ(m_model.getCreatedConnectionTypes(), QStringList({"Ethernet", "Bond"}));
    ASSERT_TRUE(m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, "WirelessEnabled", true));
    // Waits until the shared state knows that Wi-Fi is on. Without this the next check could pass
    // merely because the news had not arrived yet.
    ASSERT_TRUE(waitFor([&] { return state->wirelessEnabled(); }));
    EXPECT_EQ(m_model.getCreatedConnectionTypes(), QStringList({"Ethernet", "Bond"}));

    // True asks for the wired interfaces and false for the wireless ones. bond0 belongs to neither
    // and shows only in getAllInterfaces().
    EXPECT_EQ(m_model.getInterfaces(true), QStringList({"", "eth0"}));
    EXPECT_EQ(m_model.getInterfaces(false), QStringList({"", "wlan0"}));
    QStringList all = m_model.getAllInterfaces();
    ASSERT_FALSE(all.isEmpty());
    // The empty entry is taken off before sorting, because sorting would move it to the front and
    // hide a wrong position. The order of the devices themselves is left open.
    EXPECT_EQ(all.takeFirst(), "");
    all.sort();
    EXPECT_EQ(all, QStringList({"bond0", "eth0", "wlan0"}));
}

// ---- The editing fields

TEST_F(ConnectionsTest, PrepareSetsUpEachKind)
{
    ASSERT_TRUE(start(0));
    // Fixes the meaning of the numbers below: prepareConnectionParams() takes a position in this
    // list, so 0 is Wi-Fi, 1 is wired and 2 is a bond.
    ASSERT_EQ(m_model.getCreatedConnectionTypes(), QStringList({"Wi-Fi", "Ethernet", "Bond"}));
    struct Case
    {
        int index;
        QString type, name, interface;
        bool autoConnect;
    };
    const Case cases[] = {{0, "802-11-wireless", "New Wi-Fi connection", "", true},
                          {1, "802-3-ethernet", "New wired connection", "", true},
                          {2, "bond", "New bond connection", "bond0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Left over from an earlier edit: emptied by every prepare.
        m_model.setEditConnectionPath("/x");
        // Without such values the checks for empty fields would already hold on an untouched model
        // and prove nothing about the reset.
        m_model.setEditConnectionIp4MethodIndex(1);
        m_model.setEditConnectionIp4List({"1.2.3.4/255.0.0.0"});
        m_model.setEditConnectionDns("8.8.8.8");
        m_model.setEditConnectionPassword("pw");
        EXPECT_EQ(m_model.prepareConnectionParams(c.index), c.type);
        EXPECT_TRUE(m_model.isNewConnection());
        EXPECT_EQ(m_model.editConnectionName(), c.name);
        EXPECT_EQ(m_model.editConnectionInterface(), c.interface);
        EXPECT_EQ(m_model.editConnectionAutoConnect(), c.autoConnect);
        EXPECT_EQ(m_model.editConnectionPath(), "");
        EXPECT_EQ(m_model.editConnectionIp4MethodIndex(), 0);
        EXPECT_EQ(m_model.editConnectionIp4List(), QStringList());
        EXPECT_EQ(m_model.editConnectionDns(), "");
        EXPECT_EQ(m_model.editConnectionPassword(), "");
    }
    m_model.prepareConnectionParams(0);
    EXPECT_EQ(m_model.editConnectionSsid(), "SSID");
    EXPECT_EQ(m_model.editConnectionSecurityIndex(), 0);
    // Set to something other than the default first, so that the 0 below has to come from the
    // prepare.
    m_model.setEditConnectionBondMode(3);
    m_model.prepareConnectionParams(2);
    EXPECT_EQ(m_model.editConnectionBondMode(), 0);
    EXPECT_EQ(m_model.editConnectionBondMonitor(), 100);
    EXPECT_EQ(m_model.editConnectionBondSlaveDevList(), QStringList());

    m_model.setEditConnectionGate("10.0.0.1");
    // Index 3 is past the last kind: no type comes back, yet the fields are still reset, as the
    // gateway shows.
    EXPECT_EQ(m_model.prepareConnectionParams(3), "");
    EXPECT_EQ(m_model.editConnectionGate(), "");

    // A change signal only for a change.
    QSignalSpy named(&m_model, &NetworkConnectionsModel::editConnectionNameChanged);
    m_model.setEditConnectionName(m_model.editConnectionName());
    m_model.setEditConnectionName("Bridge");
    // Two calls of the setter but one signal: the first call passed the name the field already
    // had.
    ASSERT_EQ(named.count(), 1);
    EXPECT_EQ(named.first().first().toString(), "Bridge");
    EXPECT_EQ(m_model.getBondModes(),
              QStringList({"balance-rr", "active-backup", "broadcast", "802.3ad", "balance-tlb", "balance-alb"}));
}

TEST_F(ConnectionsTest, LoadReadsAddressesSecretsAndBondMembers)
{
    Profile wired = profile("wired", "u-w", "802-3-ethernet");
    wired["connection"]["interface-name"] = "eth0";
    wired["connection"]["autoconnect-priority"] = 5;
    // Both forms of the addresses, as NetworkManager answers.
    wired["ipv4"] = {
        {"method", "manual"},
        {"address-data", QVariant::fromValue(QList<QVariantMap>{{{"address", "192.168.1.10"}, {"prefix", 24u}},
                                                                {{"address", "10.0.0.5"}, {"prefix", 8u}}})},
        {"addresses", QVariant::fromValue(QList<QList<uint>>{{0x0a01a8c0u, 24u, 0x0101a8c0u}, {0x0500000au, 8u, 0u}})},
        {"gateway", "192.168.1.1"},
        {"dns", QVariant::fromValue(QList<uint>{0x0101a8c0u, 0x08080808u})}};
    addProfile(wired);
    Profile linkLocal = profile("ll", "u-ll", "802-3-ethernet");
    linkLocal["ipv4"] = {{"method", "link-local"}};
    addProfile(linkLocal);
    Profile wifi = profile("wifi", "u-wifi", "802-11-wireless");
    // The literal is split because the "c" that follows would otherwise be read as another digit
    // of the \xbc escape. The length of 12 is explicit so that the zero byte and the tail after it
    // are stored: 7 bytes of name, 1 zero, 4 of "junk". The loaded SSID has to end at the zero.
    wifi["802-11-wireless"] = {{"ssid", QByteArray("Br\xc3\xbc"
                                                   "cke\0junk",
                                                   12)},
                               {"hidden", true},
                               {"security", "802-11-wireless-security"}};
    wifi["802-11-wireless-security"] = {{"key-mgmt", "wpa-psk"}, {"psk", "s3cret"}};
    addProfile(wifi);
    Profile bond = profile("bond0", "u-bond", "bond");
    // balance-xor is not among getBondModes(), so the mode loads as -1. No miimon is given either,
    // so the monitor interval falls back to 100.
    bond["bond"] = {{"options", QVariant::fromValue(QMap<QString, QString>{{"mode", "balance-xor"}})}};
    addProfile(bond);
    addProfile(member("m1", "u-m1", "eth0", "u-bond"));
    // This member names its master by the bond's name instead of its UUID. That keeps it out of
    // the list, which has four rows, but the bond's device list matches by UUID and later shows
    // eth0 alone.
    addProfile(member("by-name", "u-m2", "eth1", "bond0"));
    ASSERT_TRUE(start(4));

    EXPECT_EQ(m_model.fillEditConnectionParams(rowOf("wired")), "802-3-ethernet");
    EXPECT_FALSE(m_model.isNewConnection());
    EXPECT_EQ(m_model.editConnectionPath(), pathOf("wired"));
    EXPECT_EQ(m_model.editConnectionInterface(), "eth0");
    EXPECT_EQ(m_model.editConnectionAutoConnectPriority(), 5);
    EXPECT_EQ(m_model.editConnectionIp4MethodIndex(), 1);
    EXPECT_EQ(m_model.editConnectionIp4List(), QStringList({"192.168.1.10/255.255.255.0", "10.0.0.5/255.0.0.0"}));
    EXPECT_EQ(m_model.editConnectionGate(), "192.168.1.1");
    EXPECT_EQ(m_model.editConnectionDns(), "192.168.1.1,8.8.8.8");

    EXPECT_EQ(m_model.fillEditConnectionParams(rowOf("ll")), "802-3-ethernet");
    // link-local has no choice of its own among the method indexes and shows as 1, the same as
    // manual.
    EXPECT_EQ(m_model.editConnectionIp4MethodIndex(), 1);

    EXPECT_EQ(m_model.fillEditConnectionParams(rowOf("wifi")), "802-11-wireless");
    EXPECT_EQ(m_model.editConnectionSsid(), QString::fromUtf8("Br\xc3\xbc"
                                                              "cke"));
    EXPECT_TRUE(m_model.editConnectionHidden());
    EXPECT_EQ(m_model.editConnectionSecurityIndex(), 1);
    // The stored password comes with NetworkManager's answer.
    EXPECT_TRUE(waitFor([&] { return m_model.editConnectionPassword() == "s3cret"; }));
    EXPECT_TRUE(m_logger->contains("get secrets result: ok"));
    const auto asked = calls(pathOf("wifi"), "GetSecrets");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].at(0).toString(), "802-11-wireless-security");

    // A refused secrets request leaves the password as it was.
    failMethod(pathOf("wifi"), "org.freedesktop.NetworkManager.Settings.Connection", "GetSecrets", "s", "a{sa{sv}}",
               "no agent");
    // Typed before the profile is loaded again, so the check covers both the load, which must not
    // clear the field, and the refused answer, which must not overwrite it.
    m_model.setEditConnectionPassword("typed");
    m_model.fillEditConnectionParams(rowOf("wifi"));
    EXPECT_TRUE(waitFor([&] { return m_logger->contains("get secrets result: error"); }));
    EXPECT_EQ(m_model.editConnectionPassword(), "typed");

    EXPECT_EQ(m_model.fillEditConnectionParams(rowOf("bond0")), "bond");
    EXPECT_EQ(m_model.editConnectionBondMode(), -1);
    EXPECT_EQ(m_model.editConnectionBondMonitor(), 100);
    EXPECT_EQ(m_model.editConnectionBondSlaveDevList(), QStringList({"eth0"}));

    // One row past the end: no type is returned, and the model does not take this for a new
    // profile.
    EXPECT_EQ(m_model.fillEditConnectionParams(m_model.rowCount()), "");
    EXPECT_FALSE(m_model.isNewConnection());
}

TEST_F(ConnectionsTest, AddressListEditing)
{
    QSignalSpy changed(&m_model, &NetworkConnectionsModel::editConnectionIp4ListChanged);
    m_model.setEditConnectionIp4List({"192.168.1.10/255.255.255.0"});
    // Appends an entry with neither address nor netmask, which leaves only the separator "/". The
    // first edit below expects it in second place.
    m_model.addIp4Address();
    // The edits build on one another, so each expected list includes the earlier ones. Column 0
    // replaces the part before the slash; columns 1 and 7 both replace the netmask.
    const struct
    {
        int row, column;
        QString value;
        QStringList expected;
    } edits[] = {
        {0, 1, "255.255.0.0", {"192.168.1.10/255.255.0.0", "/"}},
        {1, 0, "10.1.1.1", {"192.168.1.10/255.255.0.0", "10.1.1.1/"}},
        {1, 7, "255.0.0.0", {"192.168.1.10/255.255.0.0", "10.1.1.1/255.0.0.0"}},
        // Outside the list: nothing.
        {2, 0, "1.1.1.1", {"192.168.1.10/255.255.0.0", "10.1.1.1/255.0.0.0"}},
        {-1, 0, "1.1.1.1", {"192.168.1.10/255.255.0.0", "10.1.1.1/255.0.0.0"}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.row);
        m_model.editIp4Address(e.row, e.column, e.value);
        EXPECT_EQ(m_model.editConnectionIp4List(), e.expected);
    }
    const int before = changed.count();
    m_model.removeIp4Address(5);
    // A row outside the list removes nothing, but the change signal is sent all the same.
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(m_model.editConnectionIp4List().size(), 2);
    m_model.removeIp4Address(0);
    EXPECT_EQ(m_model.editConnectionIp4List(), QStringList({"10.1.1.1/255.0.0.0"}));
}

// ---- Saving

TEST_F(ConnectionsTest, NewWiredProfilesCarryTheirFieldsAndAddresses)
{
    ASSERT_TRUE(start(0));
    m_model.prepareConnectionParams(1);
    m_model.setEditConnectionName("Bridge LAN");
    m_model.setEditConnectionInterface("eth0");
    m_model.setEditConnectionAutoConnect(false);
    m_model.setEditConnectionAutoConnectPriority(-5);
    EXPECT_EQ(save(&NetworkConnectionsModel::editWiredConnection), QList<QVariant>({true, QString()}));
    // added() decodes every AddConnection call the mock has seen, oldest first. Nothing was added
    // beforehand here, so sent[0] is the first save and later saves follow in order.
    auto sent = added();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantMap connection = sent[0]["connection"];
    EXPECT_EQ(connection["id"].toString(), "Bridge LAN");
    EXPECT_FALSE(connection["uuid"].toString().isEmpty());
    EXPECT_EQ(connection["type"].toString(), "802-3-ethernet");
    EXPECT_EQ(connection["interface-name"].toString(), "eth0");
    EXPECT_EQ(connection["autoconnect-priority"].toInt(), -5);
    EXPECT_EQ(connection["autoconnect-retries"].toInt(), 0);
    EXPECT_EQ(sent[0]["ipv6"]["method"].toString(), "ignore");
    EXPECT_EQ(sent[0]["802-3-ethernet"]["duplex"].toString(), "full");
    // DHCP: the method only (a fresh IPv4 setting is not sent, which NetworkManager reads as auto).
    EXPECT_FALSE(sent[0]["ipv4"].contains("address-data"));
    EXPECT_FALSE(sent[0]["ipv4"].contains("addresses"));
    EXPECT_NE(sent[0]["ipv4"].value("method", "auto").toString(), "manual");

    // Static: one address with its gateway, two servers; empty DNS parts skipped.
    m_model.setEditConnectionIp4MethodIndex(1);
    m_model.setEditConnectionIp4List({"192.168.1.10/255.255.255.0"});
    m_model.setEditConnectionGate("192.168.1.1");
    m_model.setEditConnectionDns("192.168.1.1,,8.8.8.8");
    // The fields still describe a new profile after the first save, so this one adds a second
    // profile with a UUID of its own instead of updating the first.
    EXPECT_EQ(save(&NetworkConnectionsModel::editWiredConnection).value(0).toBool(), true);
    sent = added();
    ASSERT_EQ(sent.size(), 2u);
    const QVariantMap ipv4 = sent[1]["ipv4"];
    EXPECT_EQ(ipv4["method"].toString(), "manual");
    EXPECT_EQ(ipv4["gateway"].toString(), "192.168.1.1");
    // Address, prefix and gateway, each in network order.
    const auto addresses = qdbus_cast<QList<QList<uint>>>(ipv4["addresses"].value<QDBusArgument>());
    EXPECT_EQ(addresses, (QList<QList<uint>>{{0x0a01a8c0u, 24u, 0x0101a8c0u}}));
    const auto dns = qdbus_cast<QList<uint>>(ipv4["dns"].value<QDBusArgument>());
    EXPECT_EQ(dns, QList<uint>({0x0101a8c0u, 0x08080808u}));
    EXPECT_NE(sent[0]["connection"]["uuid"], sent[1]["connection"]["uuid"]);

    // Method index 2: manual without addresses.
    m_model.setEditConnectionIp4MethodIndex(2);
    save(&NetworkConnectionsModel::editWiredConnection);
    sent = added();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2]["ipv4"]["method"].toString(), "manual");
    // The address list still holds the entry of the static save, so it is the method index that
    // keeps it out of the message.
    EXPECT_FALSE(sent[2]["ipv4"].contains("addresses"));
}

TEST_F(ConnectionsTest, MalformedFieldsRefuseTheSaveAndSendNothing)
{
    ASSERT_TRUE(start(0));
    const struct
    {
        QStringList addresses;
        QString gate, dns, named;
    } cases[] = {
        {{"300.1.1.1/255.255.255.0"}, "", "", "IP address"},
        {{"192.168.1.10/255.0.255.0"}, "", "", "netmask"},
        {{"192.168.1.10/"}, "", "", "netmask"},
        {{"/"}, "", "", "IP address"},
        {{"192.168.1.10/255.255.255.0"}, "", "a,,b", "DNS"},
        {{"192.168.1.10/255.255.255.0"}, "fe80::1", "", "gateway"},
        {{"10.1/255.0.0.0"}, "", "", "IP address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addresses.join(' ').toStdString() + c.gate.toStdString() + c.dns.toStdString());
        m_model.prepareConnectionParams(1);
        m_model.setEditConnectionIp4MethodIndex(1);
        m_model.setEditConnectionIp4List(c.addresses);
        m_model.setEditConnectionGate(c.gate);
        m_model.setEditConnectionDns(c.dns);
        const auto result = save(&NetworkConnectionsModel::editWiredConnection);
        EXPECT_EQ(result.value(0).toBool(), false);
        EXPECT_TRUE(result.value(1).toString().contains(c.named)) << result.value(1).toString().toStdString();
        // A refusal leaves the input as typed, so that the user can correct it.
        EXPECT_EQ(m_model.editConnectionIp4List(), c.addresses);
    }
    EXPECT_TRUE(added().empty());
}

TEST_F(ConnectionsTest, UpdatesKeepWhatTheUserDidNotChange)
{
    Profile wired = profile("wired", "u-w", "802-3-ethernet");
    wired["ipv4"] = {
        {"method", "manual"},
        {"address-data", QVariant::fromValue(QList<QVariantMap>{{{"address", "192.168.1.10"}, {"prefix", 24u}}})},
        {"addresses", QVariant::fromValue(QList<QList<uint>>{{0x0a01a8c0u, 24u, 0x0101a8c0u}})},
        {"gateway", "192.168.1.1"}};
    // The path is kept because Update is called on the profile's own object, and sentProfiles()
    // finds the recorded calls by that path.
    const QString wiredPath = addProfile(wired);
    Profile shared = profile("shared", "u-s", "802-3-ethernet");
    shared["ipv4"] = {{"method", "shared"}};
    const QString sharedPath = addProfile(shared);
    ASSERT_TRUE(start(2));

    // Static to DHCP: the method changes, the stored addresses stay.
    m_model.fillEditConnectionParams(rowOf("wired"));
    m_model.setEditConnectionIp4MethodIndex(0);
    EXPECT_EQ(save(&NetworkConnectionsModel::editWiredConnection), QList<QVariant>({true, QString()}));
    auto updates = sentProfiles(wiredPath, "Update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["ipv4"]["method"].toString(), "auto");
    EXPECT_TRUE(updates[0]["ipv4"].contains("addresses"));
    EXPECT_EQ(updates[0]["connection"]["uuid"].toString(), "u-w");
    // Profiles added by the test itself go through AddConnection too and are counted. A count of 2
    // therefore means that the save updated the stored profile and created no copy.
    EXPECT_EQ(added().size(), 2u) << "the two profiles of this test only";

    // A shared profile saved with its choice untouched stays shared; changed, it is manual.
    m_model.fillEditConnectionParams(rowOf("shared"));
    save(&NetworkConnectionsModel::editWiredConnection);
    m_model.setEditConnectionIp4MethodIndex(0);
    m_model.setEditConnectionIp4MethodIndex(1);
    m_model.setEditConnectionIp4List({"10.0.0.2/255.255.255.0"});
    save(&NetworkConnectionsModel::editWiredConnection);
    updates = sentProfiles(sharedPath, "Update");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0]["ipv4"]["method"].toString(), "shared");
    EXPECT_EQ(updates[1]["ipv4"]["method"].toString(), "shared");

    // NetworkManager's refusal reaches the page with its text.
    failMethod(wiredPath, "org.freedesktop.NetworkManager.Settings.Connection", "Update", "a{sa{sv}}", "",
               "invalid property");
    m_model.fillEditConnectionParams(rowOf("wired"));
    const auto refused = save(&NetworkConnectionsModel::editWiredConnection);
    EXPECT_EQ(refused.value(0).toBool(), false);
    EXPECT_TRUE(refused.value(1).toString().contains("invalid property"));
    EXPECT_TRUE(m_logger->contains("result: error"));
}

TEST_F(ConnectionsTest, WifiProfilesWithAndWithoutSecurity)
{
    ASSERT_TRUE(start(0));
    m_model.prepareConnectionParams(0);
    m_model.setEditConnectionSsid(QString::fromUtf8("Br\xc3\xbc"
                                                    "cke"));
    m_model.setEditConnectionSecurityIndex(1);
    m_model.setEditConnectionPassword("s3cret");
    save(&NetworkConnectionsModel::editWirelessConnection);
    // The password stays in its field. With security index 0 neither the security section nor the
    // reference to it may be sent.
    m_model.setEditConnectionSecurityIndex(0);
    m_model.setEditConnectionHidden(true);
    save(&NetworkConnectionsModel::editWirelessConnection);

    const auto sent = added();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["802-11-wireless"]["ssid"].toByteArray(), QByteArray("Br\xc3\xbc"
                                                                           "cke"));
    EXPECT_EQ(sent[0]["802-11-wireless"]["security"].toString(), "802-11-wireless-security");
    EXPECT_EQ(sent[0]["802-11-wireless"]["mode"].toString(), "infrastructure");
    EXPECT_EQ(sent[0]["802-11-wireless-security"]["key-mgmt"].toString(), "wpa-psk");
    EXPECT_EQ(sent[0]["802-11-wireless-security"]["auth-alg"].toString(), "open");
    EXPECT_EQ(sent[0]["802-11-wireless-security"]["psk"].toString(), "s3cret");
    EXPECT_FALSE(sent[1].contains("802-11-wireless-security"));
    EXPECT_FALSE(sent[1]["802-11-wireless"].contains("security"));
    EXPECT_TRUE(sent[1]["802-11-wireless"]["hidden"].toBool());

    // Builds the settings from its arguments alone, without a model. An empty SSID falls back to
    // the default SSID and profile name, and the password is dropped because security is not asked
    // for.
    const auto map = NetworkConnectionsModel::makeWifiConnectionSettings("", "pw", false, false);
    EXPECT_EQ(map["connection"]["id"].toString(), "New Wi-Fi connection");
    EXPECT_EQ(map["802-11-wireless"]["ssid"].toByteArray(), QByteArray("SSID"));
    EXPECT_FALSE(map.contains("802-11-wireless-security"));
    EXPECT_EQ(map["ipv4"]["method"].toString(), "auto");
    EXPECT_EQ(map["ipv6"]["method"].toString(), "ignore");
    // Here the given SSID also becomes the profile's name.
    const auto secured = NetworkConnectionsModel::makeWifiConnectionSettings("Harbour", "pw", true, true);
    EXPECT_EQ(secured["connection"]["id"].toString(), "Harbour");
    EXPECT_EQ(secured["802-11-wireless-security"]["psk"].toString(), "pw");
    EXPECT_TRUE(secured["802-11-wireless"]["hidden"].toBool());
}

TEST_F(ConnectionsTest, BondSavesRebuildMembersOnlyAfterTheBondIsAccepted)
{
    ASSERT_TRUE(start(0));
    m_model.prepareConnectionParams(2);
    m_model.setEditConnectionBondMode(1);
    m_model.setEditConnectionBondMonitor(250);
    m_model.setEditConnectionBondSlaveDevList({"eth0", "eth1"});
    EXPECT_EQ(save(&NetworkConnectionsModel::editBondConnection), QList<QVariant>({true, QString()}));
    auto sent = added();
    // The bond and its two members have all been sent by the time the save reports its outcome,
    // with the bond first.
    ASSERT_EQ(sent.size(), 3u);
    const QString bondUuid = sent[0]["connection"]["uuid"].toString();
    EXPECT_EQ(sent[0]["connection"]["type"].toString(), "bond");
    EXPECT_EQ(sent[0]["connection"]["autoconnect-slaves"].toInt(), 1);
    const auto options = qdbus_cast<QMap<QString, QString>>(sent[0]["bond"]["options"].value<QDBusArgument>());
    EXPECT_EQ(options, (QMap<QString, QString>{{"mode", "active-backup"}, {"miimon", "250"}}));
    for (int i : {1, 2}) {
        const QString device = i == 1 ? "eth0" : "eth1";
        EXPECT_EQ(sent[i]["connection"]["id"].toString(), "bond-bond0-slave-" + device);
        EXPECT_EQ(sent[i]["connection"]["interface-name"].toString(), device);
        // The members refer to the bond by UUID, which is also what the bond's device list is
        // matched by when the profile is loaded again.
        EXPECT_EQ(sent[i]["connection"]["master"].toString(), bondUuid);
        EXPECT_EQ(sent[i]["connection"]["slave-type"].toString(), "bond");
        EXPECT_FALSE(sent[i]["connection"]["autoconnect"].toBool());
        EXPECT_EQ(sent[i]["802-3-ethernet"]["duplex"].toString(), "full");
    }

    // Saved again with another member and an unknown mode: the new member first, then the old go.
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 1; }));
    // The device list is worked out when the profile is loaded, from the members known at that
    // moment. Those can arrive after the bond's row, so the load is repeated until both are there.
    ASSERT_TRUE(waitFor([&] {
        m_model.fillEditConnectionParams(0);
        return m_model.editConnectionBondSlaveDevList() == QStringList({"eth0", "eth1"});
    }));
    // -1 is what an unlisted mode loads as. Saving it writes balance-rr, the first mode of the
    // list.
    m_model.setEditConnectionBondMode(-1);
    m_model.setEditConnectionBondSlaveDevList({"eth2"});
    // Three profiles at this point, the bond and two members. The save adds one member and removes
    // two, which leaves two, the before - 1 awaited below.
    const int before = int(profileIds().size());
    EXPECT_EQ(save(&NetworkConnectionsModel::editBondConnection).value(0).toBool(), true);
    const auto update = sentProfiles(m_model.editConnectionPath(), "Update");
    ASSERT_EQ(update.size(), 1u);
    using Options = QMap<QString, QString>;
    const auto updatedOptions = qdbus_cast<Options>(update[0]["bond"]["options"].value<QDBusArgument>());
    EXPECT_EQ(updatedOptions["mode"], "balance-rr");
    sent = added();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3]["connection"]["interface-name"].toString(), "eth2");
    // Awaited rather than checked at once, because the save may report its outcome before the old
    // members are gone.
    ASSERT_TRUE(waitFor([&] { return int(profileIds().size()) == before - 1; }));
    // The new member is in before the old ones go.
    ASSERT_TRUE(waitFor([&] { return logLine("result remove slave connection 'bond-bond0-slave-eth0'") >= 0; }));
    EXPECT_LT(logLine("add slave bond dev 'eth2' result: ok"),
              logLine("result remove slave connection 'bond-bond0-slave-eth0': ok"));
    ASSERT_TRUE(waitFor([&] {
        m_model.fillEditConnectionParams(0);
        return m_model.editConnectionBondSlaveDevList() == QStringList({"eth2"});
    }));

    // A refused bond leaves its members alone.
    failMethod(m_model.editConnectionPath(), "org.freedesktop.NetworkManager.Settings.Connection", "Update",
               "a{sa{sv}}", "", "bond refused");
    m_model.setEditConnectionBondSlaveDevList({"eth3"});
    const auto refused = save(&NetworkConnectionsModel::editBondConnection);
    EXPECT_EQ(refused.value(0).toBool(), false);
    EXPECT_TRUE(refused.value(1).toString().contains("bond refused"));
    // Still the four additions from before: the refusal came before a member for eth3 was sent.
    EXPECT_EQ(added().size(), 4u);
    // Loading again replaces the typed eth3 with what the stored profiles say, so eth2 here shows
    // that the existing member was not removed.
    m_model.fillEditConnectionParams(0);
    EXPECT_EQ(m_model.editConnectionBondSlaveDevList(), QStringList({"eth2"}));
}

}  // namespace
