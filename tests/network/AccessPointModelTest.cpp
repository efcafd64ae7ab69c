// AccessPointModel against a mocked NetworkManager: Wi-Fi rows, what each device sees, the change
// announcements, and connecting (the stored profiles of the network go only after it worked).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "NetworkBusFixture.h"
#include "common/TestSupport.h"
#include "network/AccessPointModel.h"

// The tests put devices, access points and stored profiles on the mocked bus, start the model
// once, and then change the mock and wait until the model's rows, the log or the recorded bus
// calls show the result. Everything from the bus arrives through the event loop, so a check either
// polls with waitFor or follows something that has already been waited for. Changes to rows are
// collected in one list through the model's dataChanged signal. Connecting is judged from both
// ends: by the request NetworkManager received and by the profiles left on the bus afterwards.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::AccessPointModel;
using namespace networktest;
using Roles = AccessPointModel::Roles;

constexpr char kWireless[] = "org.freedesktop.NetworkManager.Device.Wireless";
// The literal is split because a hex escape takes every hex digit that follows, and the "c" of
// "cke" is one. The name has a two-byte UTF-8 letter, so a network name that lost its encoding on
// the way would no longer match.
const QString kBruecke = QString::fromUtf8("Br\xc3\xbc"
                                           "cke");

// One dataChanged emission reduced to its rows and roles. Roles compare in order, so
// {ActiveApRole, ConnectedRole} does not equal the same two reversed.
struct Change
{
    int first, last;
    QVector<int> roles;
    bool operator==(const Change& o) const { return first == o.first && last == o.last && roles == o.roles; }
};

class AccessPointsTest : public NetworkBusTest
{
protected:
    void SetUp() override
    {
        NetworkBusTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        // Connected before the model starts, so the list also holds what the start announced.
        // Tests clear it just before the step they look at.
        QObject::connect(&m_model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b, const QVector<int>& roles) {
                             m_changes.push_back({a.row(), b.row(), roles});
                         });
    }
    void TearDown() override
    {
        // A Qt warning left over from the test fails it here. The item model tester runs in
        // Warning mode, so its findings come out as warnings too.
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        NetworkBusTest::TearDown();
    }

    // Returns the object path of the new access point. The strength is wrapped as uchar because
    // NetworkManager's property is a D-Bus byte. Flags, wpa and rsn are what the model has to
    // judge protection by: "Old WEP" has only flags 1 and counts as protected, "Guest" has all
    // three at 0 and does not.
    QString addAp(const QString& device, const QString& name, const QString& ssid, int strength, uint flags, uint wpa,
                  uint rsn)
    {
        return nm("AddAccessPointWithFlags",
                  {device, name, ssid, "02:00:00:00:00:01", QVariant::fromValue(uchar(strength)), flags, wpa, rsn})
            .toString();
    }
    // The profile's id and its network name are separate: "old-1" and "old-2" both store the same
    // SSID. A model that looked for a network's profiles by id would find neither. The SSID goes
    // in as bytes, as NetworkManager keeps it.
    QString addWifiProfile(const QString& id, const QString& ssid)
    {
        Profile p = profile(id, "u-" + id, "802-11-wireless");
        p["802-11-wireless"] = {{"ssid", ssid.toUtf8()}};
        return addProfile(p);
    }
    // Each entry is name, strength and protection joined by "$$", for instance
    // "Quay$$60$$protected".
    QStringList points(int row) const { return m_model.index(row).data(Roles::ApPointsRole).toStringList(); }
    // The ids come sorted, not in the order of adding: a profile made by connecting is expected
    // before "old-1", and "Secret" before "quay", since capitals sort first.
    QStringList profileNames() const { return profileIds(); }
    // Starts the model and waits until NetworkManager's answers gave it its one Wi-Fi device
    // seeing that many named networks, and every profile.
    bool start(int networks)
    {
        m_model.initialize();
        // The row count is tested first, so points(0) is read only once there is a row 0. Exactly
        // one Wi-Fi device may exist at this time, or the wait runs out.
        return waitFor([&] { return m_model.rowCount() == 1 && points(0).size() == networks && profilesRead(); });
    }
    // The active connections of the profile with that id.
    QStringList activationsOf(const QString& id) const
    {
        // Paths keep the order of NetworkManager's list, which lets a caller take the last one as
        // the newest. The list may be empty, so callers check before taking an element.
        QStringList found;
        const auto listed = m_bus->property(kNetworkManager, kNetworkManagerPath, kNetworkManager, "ActiveConnections");
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(listed.value<QDBusArgument>())) {
            if (m_bus->property(kNetworkManager, path.path(), "org.freedesktop.NetworkManager.Connection.Active", "Id")
                    .toString() == id)
                found << path.path();
        }
        return found;
    }

    AccessPointModel m_model;
    std::vector<Change> m_changes;
};

TEST_F(AccessPointsTest, RowsShowWifiDevicesWhatTheySeeAndTheirChanges)
{
    addEthernet("eth0");
    const QString wlan0 = addWifi("wlan0");
    const QString wpa2 = addAp(wlan0, "ap1", "Harbour", 70, 1, 0, 0x188);
    addAp(wlan0, "ap2", "Quay", 60, 1, 0x144, 0);
    addAp(wlan0, "ap3", "Old WEP", 50, 1, 0, 0);
    addAp(wlan0, "ap4", "Guest", 40, 0, 0, 0);
    // An access point without a name is not listed, so five are added and start() waits for four.
    addAp(wlan0, "ap5", "", 30, 0, 0, 0);
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(start(4));
    EXPECT_EQ(m_model.index(0).data(Roles::NameRole).toString(), "wlan0");
    EXPECT_EQ(m_model.index(0).data(Roles::StateRole).toString(), "Disconnected");
    EXPECT_FALSE(m_model.index(0).data(Roles::ConnectedRole).toBool());
    EXPECT_EQ(m_model.index(0).data(Roles::ActiveApRole).toString(), "");
    // WPA1-only and WEP networks are protected too.
    EXPECT_EQ(points(0), QStringList({"Harbour$$70$$protected", "Quay$$60$$protected", "Old WEP$$50$$protected",
                                      "Guest$$40$$not protected"}));
    // One past ApPointsRole is no role of this model and must give an invalid value.
    EXPECT_FALSE(m_model.index(0).data(Roles::ApPointsRole + 1).isValid());

    // A strength change: the device's row, its active network's text.
    m_changes.clear();
    ASSERT_TRUE(setDeviceProperty(wpa2, "org.freedesktop.NetworkManager.AccessPoint", "Strength",
                                  QVariant::fromValue(uchar(20))));
    ASSERT_TRUE(waitFor([&] { return points(0).first() == "Harbour$$20$$protected"; }));
    EXPECT_EQ(m_changes.front(), (Change{0, 0, {Roles::ActiveApRole}}));

    // Connected to a network.
    QString error;
    // The mocked device has no ActiveAccessPoint yet. It is added as "/", the D-Bus way to say
    // none, so that the next step is a real change from nothing to "Harbour".
    ASSERT_TRUE(m_bus->callMock(kNetworkManager, wlan0, "AddProperty",
                                {kWireless, "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath("/"))}, &error))
        << error.toStdString();
    m_changes.clear();
    ASSERT_TRUE(setDeviceProperty(wlan0, kWireless, "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath(wpa2))));
    ASSERT_TRUE(waitFor([&] { return m_model.index(0).data(Roles::ConnectedRole).toBool(); }));
    // The leading space belongs to the text.
    EXPECT_EQ(m_model.index(0).data(Roles::ActiveApRole).toString(), " to Harbour");
    // Searched for rather than taken from the front, because other announcements may come before
    // it.
    EXPECT_NE(std::find(m_changes.begin(), m_changes.end(), Change{0, 0, {Roles::ActiveApRole, Roles::ConnectedRole}}),
              m_changes.end());

    // A network that appears later is listed and followed.
    addAp(wlan0, "ap6", kBruecke, 55, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return points(0).size() == 5; }));
    // New networks go to the end, whatever their strength: 55 stands after "Guest" with 40.
    EXPECT_EQ(points(0).last(), kBruecke + "$$55$$not protected");

    // Devices: Ethernet gives no row, another Wi-Fi device is appended, removal takes the row.
    addEthernet("eth1");
    const QString wlan1 = addWifi("wlan1");
    // eth1 was added before wlan1, so once the second row is there its log line can be checked
    // without another wait.
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 2; }));
    EXPECT_TRUE(m_logger->contains("deviceAdded " + device("eth1").toStdString()));
    EXPECT_EQ(m_model.index(1).data(Roles::NameRole).toString(), "wlan1");
    nm("RemoveDevice", {wlan0});
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 1; }));
    // With row 0 gone wlan1 moves up from row 1, and neither the old name nor the old last row
    // finds a device.
    EXPECT_EQ(m_model.index(0).data(Roles::NameRole).toString(), "wlan1");
    EXPECT_FALSE(m_model.getDevice("wlan0"));
    EXPECT_FALSE(m_model.getDevice(1));
    Q_UNUSED(wlan1)
}

TEST_F(AccessPointsTest, ConnectingChangesNothingWhenItCannotOrFails)
{
    const QString wlan0 = addWifi("wlan0");
    addAp(wlan0, "ap1", kBruecke, 70, 1, 0, 0x188);
    addWifiProfile("old-1", kBruecke);
    addWifiProfile("old-2", kBruecke);
    addWifiProfile("quay", "Quay");
    ASSERT_TRUE(start(1));

    // Not seen, or no such device: nothing happens.
    m_model.connectAp("wlan0", "Nowhere", "pw", true, false);
    EXPECT_TRUE(m_logger->contains("The specified connection point ap object was not found", 4));
    m_model.connectAp("wlan7", kBruecke, "pw", true, false);
    // One check for both attempts: neither the unknown network nor the unknown device led to a
    // request.
    EXPECT_TRUE(calls(kNetworkManagerPath, "AddAndActivateConnection").empty());

    // Refused: the stored profiles stay.
    failMethod(kNetworkManagerPath, kNetworkManager, "AddAndActivateConnection", "a{sa{sv}}oo", "oo",
               "activation failed");
    m_model.connectAp("wlan0", kBruecke, "pw", true, false);
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("connect to Wifi result: error"); }));
    EXPECT_EQ(profileNames(), QStringList({"old-1", "old-2", "quay"}));
    // logLine gives -1 for a line that was not logged, so no removal was even tried.
    EXPECT_EQ(logLine("result remove connection"), -1);
}

// Accepted but not activated (a mistyped password): the profiles that worked stay, and the new
// one that did not goes. Only an activation that succeeds replaces them.
TEST_F(AccessPointsTest, TheStoredProfilesGoOnlyOnceTheNewOneIsActivated)
{
    const QString wlan0 = addWifi("wlan0");
    addAp(wlan0, "ap1", kBruecke, 70, 1, 0, 0x188);
    addWifiProfile("old-1", kBruecke);
    addWifiProfile("quay", "Quay");
    ASSERT_TRUE(start(1));
    // With 1 a new activation stays in the activating state until the test moves it on, which
    // opens the gap between accepted and activated.
    nm("SetActivationState", {1u});

    m_model.connectAp("wlan0", kBruecke, "wrong", true, false);
    // This only says that NetworkManager took the request; the password has not been proved yet.
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("connect to Wifi result: ok"); }));
    ASSERT_TRUE(waitFor([&] {
        return profileNames() == QStringList({kBruecke, "old-1", "quay"});
    })) << profileNames().join(',').toStdString();
    // Nothing can be waited for when nothing should happen, so the event loop gets 200 ms in which
    // a removal made too early would show.
    QTest::qWait(200);
    EXPECT_EQ(profileNames(), QStringList({kBruecke, "old-1", "quay"})) << "nothing removed while it activates";
    // The profile made by connectAp has the network's name as its id, which is how its activation
    // is found.
    const QStringList activations = activationsOf(kBruecke);
    ASSERT_EQ(activations.size(), 1);
    const QString active = activations.first();
    // State 4 is deactivated: the activation ends without having succeeded.
    nm("SetActiveConnectionState", {active, 4u});
    EXPECT_TRUE(waitFor([&] {
        return profileNames() == QStringList({"old-1", "quay"});
    })) << profileNames().join(',').toStdString();
    EXPECT_TRUE(m_logger->contains("Wi-Fi connection not activated: the stored profiles stay"));

    // The right password: once activated, the old profile of the network goes.
    m_model.connectAp("wlan0", kBruecke, "right", true, false);
    ASSERT_TRUE(waitFor([&] { return profileNames() == QStringList({kBruecke, "old-1", "quay"}); }));
    QString second;
    // The activation of the new profile (NetworkManager may give it the path of the one that
    // failed).
    ASSERT_TRUE(waitFor([&] {
        const QStringList found = activationsOf(kBruecke);
        // Taken anew on each poll, and the last one, since the list may be empty at first or still
        // hold the failed activation.
        second = found.isEmpty() ? QString() : found.last();
        return !second.isEmpty();
    }));
    // State 2 is activated, the point at which "old-1" may go. "quay" stays because it stores
    // another network.
    nm("SetActiveConnectionState", {second, 2u});
    EXPECT_TRUE(waitFor([&] {
        return profileNames() == QStringList({kBruecke, "quay"});
    })) << profileNames().join(',').toStdString();
    // Back to activated at once, which the test for visible and hidden networks relies on: it sets
    // no state itself.
    nm("SetActivationState", {2u});
}

// Accepted: the new profile is added and active, then the stored ones of that network go.
TEST_F(AccessPointsTest, ConnectingToAVisibleAndToAHiddenNetwork)
{
    const QString wlan0 = addWifi("wlan0");
    const QString harbour = addAp(wlan0, "ap1", kBruecke, 70, 1, 0, 0x188);
    addWifiProfile("old-1", kBruecke);
    addWifiProfile("old-2", kBruecke);
    addWifiProfile("quay", "Quay");
    QString error;
    // The mocked device gets a Disconnect method without arguments, result or code, so that the
    // call at the end can succeed and be counted.
    ASSERT_TRUE(
        m_bus->callMock(kNetworkManager, wlan0, "AddMethod", {kDeviceInterface, "Disconnect", "", "", ""}, &error))
        << error.toStdString();
    ASSERT_TRUE(start(1));

    m_model.connectAp("wlan0", kBruecke, "pw", true, false);
    auto requests = calls(kNetworkManagerPath, "AddAndActivateConnection");
    // The list is assigned inside the condition, so after the wait it holds the very calls that
    // satisfied it.
    ASSERT_TRUE(
        waitFor([&] { return (requests = calls(kNetworkManagerPath, "AddAndActivateConnection")).size() == 1; }));
    // The arguments are the settings, the device and the access point, in that order.
    const auto sent = qdbus_cast<Profile>(requests[0].at(0).value<QDBusArgument>());
    EXPECT_EQ(sent["802-11-wireless"]["ssid"].toByteArray(), kBruecke.toUtf8());
    EXPECT_EQ(sent["802-11-wireless-security"]["psk"].toString(), "pw");
    EXPECT_EQ(requests[0].at(1).value<QDBusObjectPath>().path(), wlan0);
    EXPECT_EQ(requests[0].at(2).value<QDBusObjectPath>().path(), harbour);
    EXPECT_TRUE(waitFor([&] {
        return profileNames() == QStringList({kBruecke, "quay"});
    })) << profileNames().join(',').toStdString();
    // The profile can vanish from the bus before the model has logged the reply, so the order of
    // log lines is compared only after this line is there.
    ASSERT_TRUE(waitFor([&] { return logLine("result remove connection 'old-2': ok") >= 0; }));
    const int connected = logLine("connect to Wifi result: ok");
    ASSERT_GE(connected, 0);
    EXPECT_GT(logLine("result remove connection 'old-1': ok"), connected);
    EXPECT_GT(logLine("result remove connection 'old-2': ok"), connected);

    // Hidden: no access point looked for; NetworkManager gets "/".
    m_model.connectAp("wlan0", "Secret", "", false, true);
    ASSERT_TRUE(
        waitFor([&] { return (requests = calls(kNetworkManagerPath, "AddAndActivateConnection")).size() == 2; }));
    EXPECT_EQ(requests[1].at(2).value<QDBusObjectPath>().path(), "/");
    const auto hidden = qdbus_cast<Profile>(requests[1].at(0).value<QDBusArgument>());
    EXPECT_TRUE(hidden["802-11-wireless"]["hidden"].toBool());
    // The fourth argument was false, so the settings have no security section at all, not one with
    // an empty password.
    EXPECT_FALSE(hidden.contains("802-11-wireless-security"));
    EXPECT_TRUE(waitFor([&] {
        return profileNames() == QStringList({kBruecke, "Secret", "quay"});
    })) << profileNames().join(',').toStdString();

    m_model.disconnectDevice(3);
    m_model.disconnectDevice(0);
    EXPECT_TRUE(waitFor([&] { return m_logger->contains("disconnect device result: ok"); }));
    // Row 3 does not exist: two calls to the model, one to the device.
    EXPECT_EQ(calls(wlan0, "Disconnect").size(), 1u);
}

}  // namespace
