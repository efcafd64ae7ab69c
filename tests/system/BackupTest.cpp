#include <gtest/gtest.h>

#include "system/Backup.h"

TEST(BackupTest, KeepsTheEightHostPathsInOrder)
{
    korvel::ecs::Backup backup;
    EXPECT_FALSE(backup.arePathsSet());
    EXPECT_TRUE(backup.applicationPaths().isEmpty());
    korvel::application_settings::ApplicationPaths paths{"/p1", "/p2", "/p3", "/pw", "/cfg", "/shared", "/data", "/p8"};
    backup.setApplicationPaths(paths);
    EXPECT_TRUE(backup.arePathsSet());
    EXPECT_EQ(backup.applicationPaths(), QStringList({"/p1", "/p2", "/p3", "/pw", "/cfg", "/shared", "/data", "/p8"}));
}
