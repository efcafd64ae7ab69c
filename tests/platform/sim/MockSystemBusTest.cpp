#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

#include "bus/MockSystemBus.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// Processes whose parent is this test program, zombies included (a child nobody waited for).
std::vector<qint64> children()
{
    std::vector<qint64> found;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces, so read after its last ')'.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self)
            found.push_back(entry.toLongLong());
    }
    return found;
}

// A mock whose program ends at once, and one whose setup calls a method the mock lacks; what a
// start says of each.
sim::MockService endingMock()
{
    return sim::dbusmockTemplate("no-such-template", "org.example.Never");
}
constexpr char kEnded[] = "the mock of org.example.Never ended: ModuleNotFoundError";
sim::MockService refusedSetup()
{
    return {"org.freedesktop.UPower",
            sim::dbusmockTemplate("upower", "org.freedesktop.UPower").arguments,
            {{"/org/freedesktop/UPower", sim::kMockInterface, "NoSuchMethod", {}}}};
}
constexpr char kRefused[] = "the setup of org.freedesktop.UPower failed: NoSuchMethod: ";

class MockSystemBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const sim::MockSystemBus::Programs programs;
        if (!QFileInfo::exists(programs.daemon) || !QFileInfo::exists(programs.python))
            GTEST_SKIP() << "dbus-daemon or python3 not installed";
        ASSERT_EQ(children(), std::vector<qint64>());
    }
};

TEST_F(MockSystemBusTest, MocksAnswerAndNothingIsLeftAfterStopOrDestruction)
{
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destroyed" : "stopped");
        auto bus = std::make_unique<sim::MockSystemBus>();
        QString error;
        ASSERT_TRUE(bus->start(sim::platformMocks(), &error)) << error.toStdString();
        EXPECT_TRUE(bus->isRunning());
        const QString address = bus->address();
        ASSERT_TRUE(address.startsWith("unix:path=")) << address.toStdString();
        EXPECT_EQ(bus->processIds().size(), 1 + sim::platformMocks().size());
        EXPECT_EQ(children().size(), bus->processIds().size());
        const QString nm = "org.freedesktop.NetworkManager";
        EXPECT_EQ(bus->property(nm, "/org/freedesktop/NetworkManager", nm, "WirelessEnabled"), QVariant(true));

        if (byDestructor) {
            bus.reset();
        } else {
            bus->stop();
            EXPECT_FALSE(bus->isRunning());
            EXPECT_TRUE(bus->address().isEmpty());
        }
        EXPECT_EQ(children(), std::vector<qint64>());
        EXPECT_FALSE(QDBusConnection::connectToBus(address, "after-stop").isConnected());
        QDBusConnection::disconnectFromBus("after-stop");
    }
}

TEST_F(MockSystemBusTest, AFailedStartSaysWhyAndLeavesNothingRunning)
{
    struct Case
    {
        const char* name;
        sim::MockSystemBus::Programs programs;
        std::vector<sim::MockService> mocks;
        const char* reason;
    };
    const sim::MockSystemBus::Programs installed;
    const Case cases[] = {
        {"no daemon",
         {"/nonexistent/dbus-daemon", installed.python},
         sim::platformMocks(),
         "/nonexistent/dbus-daemon is not installed"},
        {"no interpreter",
         {installed.daemon, "/nonexistent/python3"},
         sim::platformMocks(),
         "/nonexistent/python3 is not installed"},
        // The daemon is up by then and must go again.
        {"mock that ends", installed, {endingMock()}, kEnded},
        {"setup that fails", installed, {refusedSetup()}, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MockSystemBus bus(c.programs);
        QString error;
        EXPECT_FALSE(bus.start(c.mocks, &error));
        EXPECT_TRUE(error.startsWith(c.reason)) << error.toStdString();
        EXPECT_FALSE(bus.isRunning());
        EXPECT_TRUE(bus.address().isEmpty());
        EXPECT_EQ(children(), std::vector<qint64>());
    }
}

// As the demo host starts them, beside the module: the bus is there at once, and the answer comes
// once the mocks are up and set up, or says why not; a bus stopped meanwhile answers nothing.
TEST_F(MockSystemBusTest, MocksStartedBesideTellWhenTheyAreUp)
{
    struct Case
    {
        const char* name;
        std::vector<sim::MockService> mocks;
        const char* answer;  // empty: up
    };
    const Case cases[] = {
        {"demo services", sim::platformMocks(), ""},
        {"mock that ends", {endingMock()}, kEnded},
        {"setup that fails", {refusedSetup()}, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MockSystemBus bus;
        std::promise<QString> answered;
        std::future<QString> answer = answered.get_future();
        QString error;
        ASSERT_TRUE(bus.startBeside(
            c.mocks, [&answered](const QString& why) { answered.set_value(why); }, &error))
            << error.toStdString();
        EXPECT_TRUE(bus.address().startsWith("unix:path=")) << bus.address().toStdString();
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(testsupport::scaled(60000))), std::future_status::ready);
        const QString why = answer.get();
        if (*c.answer) {
            EXPECT_TRUE(why.startsWith(c.answer)) << why.toStdString();
        } else {
            EXPECT_EQ(why.toStdString(), "");
            const QString upower = "org.freedesktop.UPower";
            EXPECT_EQ(
                bus.property(upower, "/org/freedesktop/UPower/devices/battery0", upower + ".Device", "Percentage"),
                QVariant(85.0));
        }
        bus.stop();
        EXPECT_EQ(children(), std::vector<qint64>());
    }

    sim::MockSystemBus bus;
    std::atomic<int> answers{0};
    QString error;
    ASSERT_TRUE(bus.startBeside(
        sim::platformMocks(), [&answers](const QString&) { ++answers; }, &error));
    bus.stop();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(children(), std::vector<qint64>());
}

// The demo's devices are there once the bus is up.
TEST_F(MockSystemBusTest, PlatformMocksHoldTheDemoDevices)
{
    sim::MockSystemBus bus;
    QString error;
    ASSERT_TRUE(bus.start(sim::platformMocks(), &error)) << error.toStdString();
    const QString upower = "org.freedesktop.UPower";
    const QString battery = "/org/freedesktop/UPower/devices/battery0";
    EXPECT_EQ(bus.property(upower, battery, upower + ".Device", "Percentage"), QVariant(85.0));
    EXPECT_EQ(bus.property(upower, battery, upower + ".Device", "TimeToEmpty"), QVariant(qlonglong(5025)));
    EXPECT_EQ(bus.property(upower, battery, upower + ".Device", "State"), QVariant(2u));
    EXPECT_EQ(bus.property(upower, "/org/freedesktop/UPower", upower, "OnBattery"), QVariant(true));
    const QString nm = "org.freedesktop.NetworkManager";
    const auto devices = bus.call(nm, "/org/freedesktop/NetworkManager", nm, "GetDevices");
    ASSERT_TRUE(devices);
    // eth0, wlan0 and the network pages' eth1.
    EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(devices->first()).size(), 3);
    EXPECT_EQ(bus.property(nm, "/org/freedesktop/NetworkManager/Devices/wlan0", nm + ".Device", "DeviceType"),
              QVariant(2u));
    EXPECT_EQ(bus.property("com.korvel.Pelvane", "/", "com.korvel.Pelvane.Manager", "host"), QVariant("192.0.2.10"));
}

// What tests do with a mock: start and end it (registration), call it, read its call log.
TEST_F(MockSystemBusTest, MocksComeGoAndAnswer)
{
    sim::MockSystemBus bus;
    QString error;
    ASSERT_TRUE(bus.start({}, &error)) << error.toStdString();
    QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), "mock-observer");
    ASSERT_TRUE(observer.isConnected());
    {
        const QString pelvane = "com.korvel.Pelvane", manager = "com.korvel.Pelvane.Manager";
        QDBusServiceWatcher watcher(pelvane, observer);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        QSignalSpy unregistered(&watcher, &QDBusServiceWatcher::serviceUnregistered);
        ASSERT_TRUE(bus.startMock(sim::platformTemplate("pelvane", pelvane), &error)) << error.toStdString();
        ASSERT_TRUE(registered.count() == 1 || registered.wait(testsupport::scaled(5000)));
        EXPECT_EQ(bus.processIds().size(), 2u);

        ASSERT_TRUE(bus.call(pelvane, "/", manager, "openVncTunnel"));
        EXPECT_EQ(bus.property(pelvane, "/", manager, "vnc_tunnel_status"), QVariant(2));
        ASSERT_TRUE(bus.call(pelvane, "/", manager, "appendUfwExclude"));
        ASSERT_EQ(bus.methodCalls(pelvane, "/", "openVncTunnel").size(), 1u);
        EXPECT_EQ(bus.methodCalls(pelvane, "/", "openVncTunnel")[0], QVariantList());
        EXPECT_EQ(bus.methodCalls(pelvane, "/", "closeVncTunnel").size(), 0u);
        ASSERT_TRUE(bus.clearCalls(pelvane, "/"));
        EXPECT_TRUE(bus.methodCalls(pelvane, "/", "openVncTunnel").empty());
        // Arguments come back as they were sent.
        ASSERT_TRUE(bus.callMock(pelvane, "/", "AddMethod", {manager, "echo", "si", "", ""}));
        ASSERT_TRUE(bus.call(pelvane, "/", manager, "echo", {"a b", 7}));
        EXPECT_EQ(bus.methodCalls(pelvane, "/", "echo").at(0), QVariantList({"a b", 7}));
        QString reason;
        EXPECT_FALSE(bus.call(pelvane, "/", manager, "noSuchMethod", {}, &reason));
        EXPECT_TRUE(reason.startsWith("org.freedesktop.DBus.Error.UnknownMethod")) << reason.toStdString();

        ASSERT_TRUE(bus.stopMock(pelvane));
        ASSERT_TRUE(unregistered.count() == 1 || unregistered.wait(testsupport::scaled(5000)));
        EXPECT_FALSE(bus.stopMock(pelvane));
        EXPECT_EQ(bus.processIds().size(), 1u);
    }
    QDBusConnection::disconnectFromBus("mock-observer");
}

// `work` run on a thread of its own: its answer when it took `ms` at most, none when it took
// longer or is still held (left to the end of the process then). The bound is the time the work
// took; the wait for its answer is only the wait for a state.
std::optional<bool> within(int ms, std::function<bool()> work)
{
    struct Answer
    {
        bool value;
        qint64 tookMs;
    };
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    std::thread([promise, work = std::move(work)] {
        QElapsedTimer clock;
        clock.start();
        const bool value = work();
        promise->set_value({value, clock.elapsed()});
    }).detach();
    if (answer.wait_for(std::chrono::milliseconds(testsupport::scaled(ms))) != std::future_status::ready)
        return std::nullopt;
    const Answer got = answer.get();
    if (got.tookMs > ms)
        return std::nullopt;
    return got.value;
}

// Whether a system bus is there, asked of one that never answers: a socket that takes connections
// and says nothing, one whose accept queue is full, a daemon stopped (SIGSTOP). The answer is no
// within the bound of the three steps (connect, authentication, Hello: 2 s each; a second more
// for a busy machine), and Qt's D-Bus thread is left free: a connection made after it is made at
// once. Asked through Qt's own connect, the answer waited 25 s, or for good on the full queue, and
// every D-Bus use of the process with it.
TEST_F(MockSystemBusTest, ABusThatDoesNotAnswerIsNotReachableAndHoldsUpNothing)
{
    constexpr int kProbeMs = 3 * 2000 + 1000;
    constexpr int kConnectMs = 1000;
    sim::MockSystemBus live;
    QString error;
    ASSERT_TRUE(live.start({}, &error)) << error.toStdString();
    sim::MockSystemBus stopped;
    ASSERT_TRUE(stopped.start({}, &error)) << error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::optional<QByteArray> exported = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS")
                                                   ? std::optional(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
                                                   : std::nullopt;

    enum class Kind { Hung, Full, Stopped };
    const struct
    {
        const char* name;
        Kind kind;
    } cases[] = {{"a socket that never answers", Kind::Hung},
                 {"a full accept queue", Kind::Full},
                 {"a daemon stopped", Kind::Stopped}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testsupport::HungListener> hung;
        std::unique_ptr<testsupport::FullListener> full;
        QString address = "unix:path=" + dir.filePath(QString::number(made));
        if (c.kind == Kind::Hung) {
            hung = std::make_unique<testsupport::HungListener>(address.mid(10));
            ASSERT_TRUE(hung->listening());
        } else if (c.kind == Kind::Full) {
            full = std::make_unique<testsupport::FullListener>(address.mid(10));
            ASSERT_TRUE(full->full());
        } else {
            address = stopped.address();
            ASSERT_EQ(::kill(pid_t(stopped.processIds().at(0)), SIGSTOP), 0);
        }
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toLocal8Bit());
        EXPECT_EQ(within(kProbeMs, [] { return sim::systemBusReachable(); }), std::optional<bool>(false));
        const QString name = QStringLiteral("after-probe-%1").arg(++made);
        EXPECT_EQ(within(kConnectMs, [bus = live.address(),
                                      name] { return QDBusConnection::connectToBus(bus, name).isConnected(); }),
                  std::optional<bool>(true))
            << "Qt's D-Bus thread is held";
        QDBusConnection::disconnectFromBus(name);
        if (c.kind == Kind::Stopped)
            ::kill(pid_t(stopped.processIds().at(0)), SIGCONT);
    }
    if (exported)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", *exported);
    else
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
