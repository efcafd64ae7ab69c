// The data server's watch of the GPIO service, on the test program's private system bus.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "common/ComponentFixture.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "sensors/DataServer.h"

ECS_STARTS_THREADS;

namespace {

const sim::MockService kGpio{"com.korvel.GPIO",
                             {"-m", "dbusmock", "--system", "com.korvel.GPIO", "/", "com.korvel.GPIO.Manager"}};

class DataServerGpioTest : public testsupport::BusTest
{
};

}  // namespace

TEST_F(DataServerGpioTest, FollowsTheServiceComingAndGoing)
{
    components_test::HostEnv env(false);
    korvel::ecs::DataServer before;
    EXPECT_FALSE(before.gpioAvailable());

    startMock(kGpio);
    EXPECT_TRUE(testsupport::waitFor([&] { return before.gpioAvailable(); }, 5000));
    korvel::ecs::DataServer after;
    // Asked of the bus without waiting: the answer comes from the event loop.
    EXPECT_TRUE(testsupport::waitFor([&] { return after.gpioAvailable(); }, 5000)) << "there when the server is made";

    ASSERT_TRUE(m_bus->stopMock(kGpio.busName));
    EXPECT_TRUE(testsupport::waitFor([&] { return !before.gpioAvailable() && !after.gpioAvailable(); }, 5000));
}

// A GPIO service that hangs holds nothing up: the server is made, and learns the service is there
// from the bus, while the service itself answers nobody. A call that waited for the service would
// return only after the bus's call timeout (25 s).
TEST_F(DataServerGpioTest, AHungServiceHoldsUpNothing)
{
    components_test::HostEnv env(false);
    startMock(kGpio);
    ASSERT_TRUE(m_bus->pauseMock(kGpio.busName, true));
    QElapsedTimer made;
    made.start();
    korvel::ecs::DataServer server;
    EXPECT_TRUE(testsupport::waitFor([&] { return server.gpioAvailable(); }, 10000));
    EXPECT_LT(made.elapsed(), 12000) << "the server waited for the hung service";
    ASSERT_TRUE(m_bus->pauseMock(kGpio.busName, false));
}
