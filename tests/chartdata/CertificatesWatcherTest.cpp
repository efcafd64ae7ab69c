#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "chartdata/CertificatesWatcher.h"
#include "common/ComponentFixture.h"

// With the engine stand-in bound, unlike the components' environment.
using testsupport::HostEnv;

TEST(CertificatesWatcherTest, WorkerStartsOnFirstUpdateAndStopsForGood)
{
    HostEnv env;
    korvel::ecs::CertificatesWatcher watcher;
    EXPECT_FALSE(watcher.isRunning());
    watcher.updateCertificates();
    EXPECT_TRUE(watcher.isRunning());
    // The engine has its chart-data manager: no complaint.
    EXPECT_FALSE(env.logged("senc manager is nullptr", 4));
    watcher.updateCertificates();
    // The worker takes each wake-up on its own thread.
    for (int i = 0; i < 200 && watcher.wakeCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(watcher.wakeCount(), 1);

    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    watcher.updateCertificates();
    EXPECT_FALSE(watcher.isRunning());
}

TEST(CertificatesWatcherTest, WithoutTheChartDataManagerNothingStarts)
{
    {
        // No engine at all: quiet.
        HostEnv env(false);
        korvel::ecs::CertificatesWatcher watcher;
        watcher.updateCertificates();
        EXPECT_FALSE(watcher.isRunning());
        EXPECT_FALSE(env.logged("senc manager is nullptr", 4));
    }
    HostEnv env;
    env.sdk->setSencManagerPresent(false);
    korvel::ecs::CertificatesWatcher watcher;
    watcher.updateCertificates();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_TRUE(env.logged("senc manager is nullptr", 4));
}
