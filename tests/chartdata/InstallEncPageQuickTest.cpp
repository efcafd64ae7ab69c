// Runs the Qt Quick tests of the chart install page (tests/chartdata/qml/tst_*.qml).
#include <gtest/gtest.h>

#include <QtQuickTest/quicktest.h>

#include "common/TestSupport.h"

TEST(InstallEncPageQuickTest, NameDialogAndFoundItems)
{
    // The offscreen platform has no OpenGL: the scene graph draws in software.
    qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray dir = (testsupport::sourceDir() + "/tests/chartdata/qml").toLocal8Bit();
    char program[] = "test_chartdata";
    char* argv[] = {program, nullptr};
    testsupport::takeQtWarnings();
    EXPECT_EQ(quick_test_main(1, argv, "InstallEncPage", dir.constData()), 0);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}
