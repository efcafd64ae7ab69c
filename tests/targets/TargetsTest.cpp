#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "targets/Targets.h"
#include "targets/UswRadioStationHandler.h"

using components_test::HostEnv;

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
        {a, a, 1},
        {b, b, 2},
        {b, nullptr, 3},
        {a, a, 4},
        {nullptr, nullptr, 5},
    };
    for (const Step& s : steps) {
        targets.selectTarget(s.select);
        EXPECT_EQ(targets.selectedTarget(), s.selectedAfter);
        EXPECT_EQ(changed.count(), s.emitted);
    }
    EXPECT_EQ(korvel::ecs::vessel::Targets::kLostTargetAlertId, 3052);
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
