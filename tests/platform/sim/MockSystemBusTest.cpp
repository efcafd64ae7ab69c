#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "bus/MockSystemBus.h"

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
        EXPECT_EQ(bus->property(nm, "/org/freedesktop/NetworkManager", nm, "WirelessEnabled"),
                  QVariant(true));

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
        {"no daemon", {"/nonexistent/dbus-daemon", installed.python}, sim::platformMocks(),
         "/nonexistent/dbus-daemon is not installed"},
        {"no interpreter", {installed.daemon, "/nonexistent/python3"}, sim::platformMocks(),
         "/nonexistent/python3 is not installed"},
        // The daemon is up by then and must go again.
        {"mock that ends", installed,
         {sim::dbusmockTemplate("no-such-template", "org.example.Never")},
         "the mock of org.example.Never ended: ModuleNotFoundError"},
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

}  // namespace
