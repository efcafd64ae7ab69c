// The data server's watch of the GPIO service, on the test program's private system bus, followed
// through the module's system bus as the composition root hands it to the server.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <memory>

#include "common/ComponentFixture.h"
#include "common/GuiThreadProbe.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "sensors/DataServer.h"
#include "system/SystemBus.h"
#include "system/SystemBusService.h"

ECS_STARTS_THREADS;

namespace {

const sim::MockService kGpio{"com.korvel.GPIO",
                             {"-m", "dbusmock", "--system", "com.korvel.GPIO", "/", "com.korvel.GPIO.Manager"}};

class DataServerGpioTest : public testsupport::BusTest
{
protected:
    static std::unique_ptr<korvel::ecs::DataServer> makeServer()
    {
        korvel::ecs::DataServer::Environment environment;
        environment.followService = &korvel::ecs::SystemBusService::follow;
        return std::make_unique<korvel::ecs::DataServer>(std::move(environment));
    }
};

}  // namespace

TEST_F(DataServerGpioTest, FollowsTheServiceComingAndGoing)
{
    components_test::HostEnv env(false);
    handBusToCore();
    const auto before = makeServer();
    EXPECT_FALSE(before->gpioAvailable());

    startMock(kGpio);
    EXPECT_TRUE(testsupport::waitFor([&] { return before->gpioAvailable(); }, 5000));
    const auto after = makeServer();
    // Asked of the bus without waiting: the answer comes from the event loop.
    EXPECT_TRUE(testsupport::waitFor([&] { return after->gpioAvailable(); }, 5000)) << "there when the server is made";

    ASSERT_TRUE(m_bus->stopMock(kGpio.busName));
    EXPECT_TRUE(testsupport::waitFor([&] { return !before->gpioAvailable() && !after->gpioAvailable(); }, 5000));
}

// A GPIO service that hangs holds nothing up: the server is made, and learns the service is there
// from the bus, while the service itself answers nobody. A call that waited for the service would
// hold the GUI thread for its whole bound.
TEST_F(DataServerGpioTest, AHungServiceHoldsUpNothing)
{
    components_test::HostEnv env(false);
    handBusToCore();
    startMock(kGpio);
    ASSERT_TRUE(m_bus->pauseMock(kGpio.busName, true));
    testsupport::GuiThreadProbe probe;
    probe.start();
    const auto server = makeServer();
    EXPECT_TRUE(testsupport::waitFor([&] { return server->gpioAvailable(); }, 10000));
    // Past the bound of a call left unanswered.
    const int seen = probe.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return probe.ticks() >= seen + 25; }, 20000));
    probe.stop();
    EXPECT_LT(probe.worstLatenessMs(), std::min(testsupport::scaled(150), 1000)) << "the server waited for the service";
    ASSERT_TRUE(m_bus->pauseMock(kGpio.busName, false));
}

// The bus daemon killed and started again: the watch follows the service on the new connection.
class DataServerGpioRestartTest : public DataServerGpioTest
{
};

TEST_F(DataServerGpioRestartTest, TheWatchComesBackWithTheBus)
{
    components_test::HostEnv env(false);
    handBusToCore();
    startMock(kGpio);
    const auto server = makeServer();
    ASSERT_TRUE(testsupport::waitFor([&] { return server->gpioAvailable(); }, 5000));

    QString error;
    ASSERT_TRUE(m_bus->restart(&error)) << error.toStdString();
    ASSERT_TRUE(testsupport::waitFor([this] { return systemBus().isConnected(); }, 20000));
    ASSERT_TRUE(m_bus->stopMock(kGpio.busName));
    EXPECT_TRUE(testsupport::waitFor([&] { return !server->gpioAvailable(); }, 10000)) << "its leaving is seen";
    startMock(kGpio);
    EXPECT_TRUE(testsupport::waitFor([&] { return server->gpioAvailable(); }, 10000)) << "its return is seen";
}
