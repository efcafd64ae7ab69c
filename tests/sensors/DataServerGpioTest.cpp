// The data server's watch of the GPIO service, on the test program's private system bus.
#include <gtest/gtest.h>

#include <QTest>

#include "common/ComponentFixture.h"
#include "common/PrivateBus.h"
#include "sensors/DataServer.h"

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return before.gpioAvailable(); }, 5000));
    korvel::ecs::DataServer after;
    // Asked of the bus without waiting: the answer comes from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return after.gpioAvailable(); }, 5000)) << "there when the server is made";

    ASSERT_TRUE(m_bus->stopMock(kGpio.busName));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !before.gpioAvailable() && !after.gpioAvailable(); }, 5000));
}
