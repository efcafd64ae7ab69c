// Runs the Qt Quick tests of the chart and certificate install pages (tests/chartdata/qml/tst_*.qml).
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include "common/ControlStub.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// The page's controls take the main window's surroundings.
class ControlSurroundings : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        testsupport::installControlStub(*engine, nullptr, testsupport::sourceDir());
    }
};

}  // namespace

TEST(InstallEncPageQuickTest, NameDialogAndFoundItems)
{
    // The offscreen platform has no OpenGL: the scene graph draws in software.
    qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray dir = (testsupport::sourceDir() + "/tests/chartdata/qml").toLocal8Bit();
    char program[] = "test_chartdata";
    char* argv[] = {program, nullptr};
    testsupport::takeQtWarnings();
    ControlSurroundings setup;
    EXPECT_EQ(quick_test_main_with_setup(1, argv, "InstallEncPage", dir.constData(), &setup), 0);
    const QStringList warnings = testsupport::takeQtWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

#include "InstallEncPageQuickTest.moc"
