#include <gtest/gtest.h>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <chrono>
#include <thread>

#include "common/ComponentFixture.h"
#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "chartdata/CertificatesWatcher.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "system/Backup.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

using components_test::HostEnv;

TEST(AppModeManagerTest, InitializePublishesItselfAndTheRadarMode)
{
    QQmlEngine engine;
    korvel::ecs::AppModeManager manager;
    ASSERT_TRUE(manager.initialize(engine.rootContext()));
    EXPECT_EQ(engine.rootContext()->contextProperty("AppModeManager").value<QObject*>(), &manager);
    ASSERT_EQ(manager.modeManagers().size(), 1);
    auto* radar = qobject_cast<korvel::ecs::RadarModeManager*>(manager.modeManagers().first());
    ASSERT_TRUE(radar);
    EXPECT_EQ(radar->parent(), &manager);
    EXPECT_EQ(engine.rootContext()->contextProperty("RadarModeMng").value<QObject*>(), radar);
}

TEST(CertificatesWatcherTest, WorkerStartsOnFirstUpdateAndStopsForGood)
{
    HostEnv env(false);
    korvel::ecs::CertificatesWatcher watcher;
    EXPECT_FALSE(watcher.isRunning());
    watcher.updateCertificates();
    EXPECT_TRUE(watcher.isRunning());
    EXPECT_TRUE(env.logged("senc manager is nullptr", 4));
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

TEST(TargetsTest, SelectingTogglesAndEmptyClears)
{
    // Targets compares the engine's target objects by identity only; two distinct owners do.
    auto a = std::shared_ptr<ITarget>(std::make_shared<int>(1), reinterpret_cast<ITarget*>(0x10));
    auto b = std::shared_ptr<ITarget>(std::make_shared<int>(2), reinterpret_cast<ITarget*>(0x20));
    korvel::ecs::vessel::Targets targets;
    QSignalSpy changed(&targets, &korvel::ecs::vessel::Targets::selectedTargetChanged);
    struct Step
    {
        std::shared_ptr<ITarget> select;
        std::shared_ptr<ITarget> selectedAfter;
        int emitted;
    };
    const Step steps[] = {
        {nullptr, nullptr, 0},  // nothing selected: nothing to clear
        {a, a, 1}, {b, b, 2}, {b, nullptr, 3}, {a, a, 4}, {nullptr, nullptr, 5},
    };
    for (const Step& s : steps) {
        targets.selectTarget(s.select);
        EXPECT_EQ(targets.selectedTarget(), s.selectedAfter);
        EXPECT_EQ(changed.count(), s.emitted);
    }
    EXPECT_EQ(korvel::ecs::vessel::Targets::kLostTargetAlertId, 3052);
}

TEST(BackupTest, KeepsTheEightHostPathsInOrder)
{
    korvel::ecs::Backup backup;
    EXPECT_FALSE(backup.arePathsSet());
    EXPECT_TRUE(backup.applicationPaths().isEmpty());
    korvel::application_settings::ApplicationPaths paths{"/p1", "/p2", "/p3", "/pw",
                                                         "/cfg", "/shared", "/data", "/p8"};
    backup.setApplicationPaths(paths);
    EXPECT_TRUE(backup.arePathsSet());
    EXPECT_EQ(backup.applicationPaths(),
              QStringList({"/p1", "/p2", "/p3", "/pw", "/cfg", "/shared", "/data", "/p8"}));
}

TEST(UswRadioStationHandlerTest, InitializeCreatesItsStorageUnderTheDataPath)
{
    {
        HostEnv env(false);
        UswRadioStationHandler handler;
        handler.initialize();
        EXPECT_TRUE(env.logged("settings nullptr", 4));
    }
    HostEnv env;
    env.initializeCore();
    const QString dataDir = QString::fromStdString(env.paths.getApplicationPaths().dataDir);
    ASSERT_FALSE(QDir(dataDir).exists("usw_radiostation"));
    UswRadioStationHandler handler;
    handler.initialize();
    EXPECT_TRUE(QDir(dataDir).exists("usw_radiostation"));
    EXPECT_EQ(handler.storageDir(), QDir(dataDir).filePath("usw_radiostation"));
    handler.initialize();  // already there: no complaint
    EXPECT_FALSE(env.logger->contains("failed to create"));
}
