#include <algorithm>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "ModuleLoader.h"
#include "Platform.h"
#include "bus/MockSystemBus.h"
#include "EcsVersion.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::event_dispatch::EventIdentity;
using sim::FakeEventDispatcher;

namespace {

namespace ids = korvel::ids;

// The private system bus with the mocked services, set up before anything in the process
// connects to the system bus. Absent tools leave it unavailable; the wireless test then skips.
class MockSystemBus : public ::testing::Environment
{
public:
    static constexpr char kNetworkManager[] = "org.freedesktop.NetworkManager";
    static MockSystemBus* instance;
    QString address;
    QString reason;

    void SetUp() override
    {
        // The module's system files (the node's SFI file) go below a root of this program's.
        qputenv("ECS_SYSTEM_ROOT", QFile::encodeName(m_systemRoot.path()));
        if (!m_bus.start(sim::platformMocks(), &reason))
            return;
        m_bus.exportAddress();
        address = m_bus.address();
    }

    void TearDown() override { m_bus.stop(); }

    QVariant wirelessEnabled() const
    {
        return m_bus.property(kNetworkManager, "/org/freedesktop/NetworkManager", kNetworkManager, "WirelessEnabled");
    }

    // Earlier starts in this process switched it off already.
    void switchWirelessOn() const
    {
        m_bus.setProperty(kNetworkManager, "/org/freedesktop/NetworkManager", kNetworkManager, "WirelessEnabled", true);
    }

private:
    sim::MockSystemBus m_bus;
    QTemporaryDir m_systemRoot;
};
// Mapped before the bus's threads start, as the host maps it.
[[maybe_unused]] const bool mapped = (host::ModuleLoader::mapBeforeTheCheckers(QStringLiteral(ECS_MODULE_PATH)), true);
MockSystemBus* MockSystemBus::instance =
    static_cast<MockSystemBus*>(::testing::AddGlobalTestEnvironment(new MockSystemBus));

// The loaded module is shared by the tests of this program, as the host has only one.
host::ModuleLoader& module()
{
    static host::ModuleLoader loader(QStringLiteral(ECS_MODULE_PATH));
    static const bool loaded = [] {
        QString error;
        const bool ok = loader.load(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }();
    Q_UNUSED(loaded)
    return loader;
}

class PluginLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module().isLoaded());
        m_platform = std::make_unique<sim::Platform>();
        m_platform->add(ids::kSdkWrapper, std::make_shared<sim::FakeSdkWrapper>());
        m_platform->add(ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
    }
    void TearDown() override
    {
        module().stop();
        m_platform.reset();
    }

    std::unique_ptr<sim::Platform> m_platform;
};

TEST_F(PluginLibraryTest, EntryPointsAnswerWithoutAPluginObject)
{
    module().finiInterface();
    InterfaceInfo info{"x", "x", "x", "x", "x", {"a", "b"}};
    module().getInterfaceInfo(info);
    EXPECT_EQ(info.kind, "0");
    EXPECT_EQ(info.id, "118f4adc-1285-11ef-abb7-63aa36e6365a");
    EXPECT_EQ(info.name, "IApplicationVaruvoVardek");
    // The version the build gives the project.
    EXPECT_EQ(info.version, "v" ECS_VERSION);
    EXPECT_EQ(info.description, "VARUVO VARDEK gui application module");
    EXPECT_EQ(info.list, std::vector<std::string>{"varuvo-vardek-application"});
    EXPECT_EQ(module().getInterfacePriority(), 1);

    auto other = std::make_shared<sim::FakeLogger>();
    std::weak_ptr<IBaseInterface> reference = other;
    EXPECT_FALSE(module().getInterface(reference));
    EXPECT_TRUE(reference.expired()) << "the caller's reference is emptied";
    EXPECT_NE(module().pluginOwner(), nullptr);

    // Nothing but the entry points is visible to the host.
    void* handle = dlopen(ECS_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN6korvel3ecs3App11GetInstanceEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "qInitResources_ecs_resources"), nullptr);
    dlclose(handle);
}

TEST_F(PluginLibraryTest, SecondInitKeepsTheFirstObject)
{
    module().initInterface();
    std::weak_ptr<IBaseInterface> first;
    ASSERT_TRUE(module().getInterface(first));
    module().initInterface();
    std::weak_ptr<IBaseInterface> second;
    ASSERT_TRUE(module().getInterface(second));
    EXPECT_EQ(first.lock(), second.lock());
    EXPECT_EQ(first.lock()->interfaceInfo().name, "IApplicationVaruvoVardek");

    module().finiInterface();
    EXPECT_TRUE(first.expired());
    std::weak_ptr<IBaseInterface> after = second;
    EXPECT_FALSE(module().getInterface(after));
    EXPECT_TRUE(after.expired());
}

TEST_F(PluginLibraryTest, HostLifecycleBindsStartsAndEnds)
{
    ASSERT_TRUE(module().start(m_platform->interfaceManager(), m_platform->interfaceNames()));

    auto dispatcher = m_platform->dispatcher();
    ASSERT_EQ(dispatcher->subscriptions().size(), 1u);
    EXPECT_EQ(dispatcher->subscriptions()[0].number, 1);
    EXPECT_EQ(m_platform->alertManagerPlugin()->calls(),
              (std::vector<std::string>{"setSource EI", "getAlertsManager"}));
    // The settings store laid out its tree under the host's configuration root.
    const QString config = QString::fromStdString(m_platform->applicationSettings()->getApplicationPaths().configRoot);
    EXPECT_TRUE(QFileInfo::exists(config + "/application-ecs/current_config/ecs.json"));
    EXPECT_TRUE(QFileInfo(config + "/application-ecs/users/Default").isDir());

    // The dispatcher asks before it delivers.
    dispatcher->deliver(14, EventIdentity::empty(), std::any(1), FakeEventDispatcher::Delivery::Synchronous);
    dispatcher->deliver(15, EventIdentity::empty(), std::any(1), FakeEventDispatcher::Delivery::Synchronous);
    const auto delivered = dispatcher->delivered();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[0].accepted);
    EXPECT_FALSE(delivered[1].accepted);
    EXPECT_TRUE(m_platform->logger()->contains("cast failed"));

    module().stop();
    EXPECT_FALSE(dispatcher->handlerStillLocks());
    std::weak_ptr<IBaseInterface> reference;
    EXPECT_FALSE(module().getInterface(reference));
}

TEST_F(PluginLibraryTest, ForeignThreadEventsAreLoggedFromTheMainThread)
{
    ASSERT_TRUE(module().start(m_platform->interfaceManager(), m_platform->interfaceNames()));
    auto logger = m_platform->logger();
    auto dispatcher = m_platform->dispatcher();
    logger->clear();

    // A port status with a payload of the wrong type: one line.
    dispatcher->deliver(19, EventIdentity::empty(), std::any(1), FakeEventDispatcher::Delivery::ForeignThread);
    ASSERT_TRUE(dispatcher->waitForeignIdle());
    (void)testsupport::waitFor([&] { return logger->contains("cast failed"); }, 5000);
    // The start-up's bus reads answer whenever the bus does, before or after this event.
    auto lines = logger->lines();
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [](const auto& line) { return line.text.find("SystemBusInterface") != std::string::npos; }),
        lines.end());
    std::string logged;
    for (const auto& line : lines)
        logged += line.text + "\n";
    ASSERT_EQ(lines.size(), 1u) << logged;
    EXPECT_NE(lines[0].text.find("cast failed"), std::string::npos);
    EXPECT_EQ(lines[0].thread, std::this_thread::get_id());
    EXPECT_NE(lines[0].thread, dispatcher->foreignThreadId());
}

using testsupport::threadNames;

// The module's release ends its system bus connection and the threads that hold it, not the
// application's end; started again, the module connects anew and its switch reaches the bus.
TEST_F(PluginLibraryTest, TheReleaseEndsTheBusThreadsAndAStartAgainConnectsAnew)
{
    MockSystemBus* bus = MockSystemBus::instance;
    if (bus->address.isEmpty())
        GTEST_SKIP() << "no private system bus: " << bus->reason.toStdString();
    bus->switchWirelessOn();
    ASSERT_TRUE(module().start(m_platform->interfaceManager(), m_platform->interfaceNames()));
    ASSERT_TRUE(testsupport::waitFor([&] { return bus->wirelessEnabled() == QVariant(false); }, 5000));
    EXPECT_TRUE(threadNames().contains("System bus"));

    module().stop();
    EXPECT_FALSE(threadNames().contains("Bus relay")) << threadNames().join(", ").toStdString();
    // Qt's wait returns as the thread ends; the system takes it a moment after.
    EXPECT_TRUE(testsupport::pollFor([] { return !threadNames().contains("System bus"); }, 1000))
        << threadNames().join(", ").toStdString();

    bus->switchWirelessOn();
    m_platform = std::make_unique<sim::Platform>();
    m_platform->add(ids::kSdkWrapper, std::make_shared<sim::FakeSdkWrapper>());
    m_platform->add(ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
    ASSERT_TRUE(module().start(m_platform->interfaceManager(), m_platform->interfaceNames()));
    EXPECT_TRUE(testsupport::waitFor([&] { return bus->wirelessEnabled() == QVariant(false); }, 5000));
}

TEST_F(PluginLibraryTest, StartSwitchesWirelessOff)
{
    MockSystemBus* bus = MockSystemBus::instance;
    if (bus->address.isEmpty())
        GTEST_SKIP() << "no private system bus: " << bus->reason.toStdString();
    bus->switchWirelessOn();
    ASSERT_EQ(bus->wirelessEnabled(), QVariant(true));

    ASSERT_TRUE(module().start(m_platform->interfaceManager(), m_platform->interfaceNames()));
    (void)testsupport::waitFor([&] { return bus->wirelessEnabled() == QVariant(false); }, 5000);
    EXPECT_EQ(bus->wirelessEnabled(), QVariant(false));
}

}  // namespace
