#pragma once
// The private system bus of one test program: one dbus-daemon, started the first time a test asks
// for it and kept until the program ends, because Qt's system bus connection lasts as long as the
// process. It must come before anything in the process connects to the system bus (each CTest
// test is a process of its own, whose first case asks in time). Tests start the mocks they need on it (`sim::MockSystemBus`
// also calls mock methods, reads their call logs, stops or pauses a mock); `BusTest` stops them
// after each test. Programs that include this link ecs_platform_bus and the module's system folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>

#include <memory>

#include "bus/MockSystemBus.h"
#include "common/TestSupport.h"
#include "common/ScopedSystemBus.h"
#include "system/SystemBus.h"

namespace testsupport {

namespace bus {
inline constexpr char kUPower[] = "org.freedesktop.UPower";
inline constexpr char kUPowerPath[] = "/org/freedesktop/UPower";
inline constexpr char kNetworkManager[] = "org.freedesktop.NetworkManager";
// The networkmanager template's own object, where its Add… methods are.
inline constexpr char kNetworkManagerMock[] = "/org/freedesktop";
inline constexpr char kNetworkManagerPath[] = "/org/freedesktop/NetworkManager";
inline constexpr char kPelvane[] = "com.korvel.Pelvane";
}  // namespace bus

// The bus, or null with the reason (tools missing, or the system bus was reached first).
inline sim::MockSystemBus* privateBus(QString* reason = nullptr)
{
    struct Shared
    {
        sim::MockSystemBus bus;
        QString reason;
        bool usable = false;
    };
    static Shared* shared = [] {
        auto* made = new Shared;
        if (!made->bus.start({}, &made->reason))
            return made;
        made->bus.exportAddress();
        made->usable = QDBusConnection::systemBus().isConnected();
        if (!made->usable)
            made->reason = "this process reached the system bus before the private bus started "
                           "(run the test on its own)";
        // Before the application object goes; the children would end with the process anyway.
        qAddPostRoutine([] { shared->bus.stop(); });
        return made;
    }();
    if (reason)
        *reason = shared->reason;
    return shared->usable ? &shared->bus : nullptr;
}

// A test on the private bus; skipped, with the reason, where there is none.
class BusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        m_bus = privateBus(&reason);
        if (!m_bus)
            GTEST_SKIP() << "no private system bus: " << reason.toStdString();
        m_systemBus = std::make_unique<ScopedSystemBus>();
        // The module connects on a thread of its own; the test starts once it is there.
        ASSERT_TRUE(testsupport::waitFor([this] { return systemBus().isConnected(); }));
    }
    void TearDown() override
    {
        if (m_bus)
            stopMocks();
        m_systemBus.reset();
    }

    korvel::ecs::SystemBus& systemBus() { return m_systemBus->bus(); }
    // Hands the connection to a core made after SetUp (a fresh one comes without).
    void handBusToCore() { korvel::ecs::App::GetInstance()->setSystemBus(&systemBus()); }

    // Stops every mock; the module hears them leave now, not in the next test.
    void stopMocks()
    {
        m_bus->stopMocks();
        for (const QString& service : m_started) {
            EXPECT_TRUE(testsupport::waitFor(
                [&] {
                    bool known = false;
                    return systemBus().owner(service, &known).isEmpty() && known;
                },
                10000))
                << service.toStdString();
        }
        m_started.clear();
    }

    // A round trip on the module's connection: what the module asked before has been answered
    // and the answers handled (the bus answers a connection in order, and the module hands the
    // answers on in that order).
    bool settleModuleBus()
    {
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        auto answered = std::make_shared<bool>(false);
        systemBus().call(ping, -1, [answered](const QDBusMessage&) { *answered = true; });
        return testsupport::waitFor([answered] { return *answered; });
    }

    // Starts a mock and fails the test when it does not come up.
    void startMock(const sim::MockService& mock)
    {
        QString error;
        ASSERT_TRUE(m_bus->startMock(mock, &error)) << error.toStdString();
        m_started << mock.busName;
    }

    sim::MockSystemBus* m_bus = nullptr;
    std::unique_ptr<ScopedSystemBus> m_systemBus;
    QStringList m_started;
};

}  // namespace testsupport
