#pragma once
// A mocked NetworkManager (the template with nm_extras) on the test program's private bus, fresh
// for every test, and a logger whose lines are printed when the test fails.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>

#include "FakeLogger.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "core/Log.h"
#include "system/NetworkManagerState.h"

namespace networktest {

using testsupport::bus::kNetworkManager;
using testsupport::bus::kNetworkManagerMock;
using testsupport::bus::kNetworkManagerPath;
using Profile = sim::ConnectionMap;

inline constexpr char kSettingsPath[] = "/org/freedesktop/NetworkManager/Settings";
inline constexpr char kSettingsInterface[] = "org.freedesktop.NetworkManager.Settings";
inline constexpr char kDevices[] = "/org/freedesktop/NetworkManager/Devices/";
inline constexpr char kDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
// Long enough for a loaded machine; the conditions end the waits.
inline constexpr int kWaitMs = 15000;

// A profile with its connection part.
inline Profile profile(const QString& id, const QString& uuid, const QString& type)
{
    return {{"connection", {{"id", id}, {"uuid", uuid}, {"type", type}, {"autoconnect", false}}}};
}

// A bond member: its master and slave type.
inline Profile member(const QString& id, const QString& uuid, const QString& device, const QString& master)
{
    Profile p = profile(id, uuid, "802-3-ethernet");
    p["connection"]["interface-name"] = device;
    p["connection"]["master"] = master;
    p["connection"]["slave-type"] = "bond";
    return p;
}

class NetworkBusTest : public testsupport::BusTest
{
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        if (IsSkipped())
            return;
        qDBusRegisterMetaType<Profile>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        qDBusRegisterMetaType<QList<uint>>();
        qDBusRegisterMetaType<QList<QList<uint>>>();
        startMock(sim::networkManagerMock());
        korvel::logger::LOG::setLogger(m_logger);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto& t : m_logger->texts())
                std::cerr << "log: " << t << "\n";
        korvel::logger::LOG::setLogger({});
        BusTest::TearDown();
    }

    // A method of the mock's own object (the template's and nm_extras'); its first answer.
    QVariant nm(const char* method, const QVariantList& arguments)
    {
        QString error;
        const auto reply = m_bus->callMock(kNetworkManager, kNetworkManagerMock, method, arguments, &error);
        EXPECT_TRUE(reply) << method << ": " << error.toStdString();
        return reply && !reply->isEmpty() ? reply->first() : QVariant();
    }
    QString device(const QString& name) const { return kDevices + name; }
    QString addEthernet(const QString& name, int state = 100)
    {
        return nm("AddEthernetDevice", {name, name, state}).toString();
    }
    QString addWifi(const QString& name, int state = 30) { return nm("AddWiFiDevice", {name, name, state}).toString(); }
    // Settings.AddConnection; the profile's path.
    QString addProfile(const Profile& settings)
    {
        QString error;
        const auto reply = m_bus->call(kNetworkManager, kSettingsPath, kSettingsInterface, "AddConnection",
                                       {QVariant::fromValue(settings)}, &error);
        EXPECT_TRUE(reply) << error.toStdString();
        return reply ? reply->first().value<QDBusObjectPath>().path() : QString();
    }
    bool setDeviceProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value)
    {
        return m_bus->setProperty(kNetworkManager, path, interface, name, value);
    }
    // Makes a method of a mocked object fail with a D-Bus error.
    void failMethod(const QString& path, const QString& interface, const QString& method, const QString& in,
                    const QString& out, const QString& text)
    {
        QString error;
        const QString code = "raise dbus.exceptions.DBusException('" + text +
                             "', name='org.freedesktop.NetworkManager.Settings.Failed')";
        ASSERT_TRUE(m_bus->callMock(kNetworkManager, path, "AddMethod", {interface, method, in, out, code}, &error))
            << error.toStdString();
    }

    std::vector<QVariantList> calls(const QString& path, const QString& method) const
    {
        return m_bus->methodCalls(kNetworkManager, path, method);
    }
    // The profiles sent with a method whose first argument is a{sa{sv}}, oldest first.
    std::vector<Profile> sentProfiles(const QString& path, const QString& method) const
    {
        std::vector<Profile> sent;
        for (const QVariantList& call : calls(path, method))
            sent.push_back(qdbus_cast<Profile>(call.value(0).value<QDBusArgument>()));
        return sent;
    }
    std::vector<Profile> added() const { return sentProfiles(kSettingsPath, "AddConnection"); }
    // The ids of the profiles NetworkManager holds, sorted.
    QStringList profileIds() const
    {
        QStringList ids;
        const auto listed = m_bus->call(kNetworkManager, kSettingsPath, kSettingsInterface, "ListConnections");
        if (!listed || listed->isEmpty())
            return ids;
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(listed->first().value<QDBusArgument>())) {
            const auto settings = m_bus->call(kNetworkManager, path.path(),
                                              "org.freedesktop.NetworkManager.Settings.Connection", "GetSettings");
            if (settings && !settings->isEmpty())
                ids << qdbus_cast<Profile>(settings->first().value<QDBusArgument>())["connection"]["id"].toString();
        }
        ids.sort();
        return ids;
    }
    // The module's NetworkManager state holds every profile NetworkManager does.
    bool profilesRead() const
    {
        return int(korvel::ecs::NetworkManagerState::shared()->connections().size()) == int(profileIds().size());
    }
    // The position of the first log line containing `part`; -1 without one.
    int logLine(const std::string& part) const
    {
        const auto texts = m_logger->texts();
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(part) != std::string::npos)
                return int(i);
        return -1;
    }

    static bool waitFor(const std::function<bool()>& condition) { return testsupport::waitFor(condition, kWaitMs); }

    std::shared_ptr<sim::FakeLogger> m_logger = std::make_shared<sim::FakeLogger>();
};

}  // namespace networktest
