// Test main shared by every test program: a QGuiApplication (offscreen unless the test
// program asks for a real window) and a record of Qt warnings, so that QML tests can fail
// on any warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "common/FakePrograms.h"
#include "common/TestSupport.h"
#include "common/ThreadChecker.h"

namespace testsupport {
void recordQtWarning(const QString& text);
}

static void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        // Qt's animation timer says this when a render loop stops an animation driver that a
        // busy machine had not started yet; nothing of ours is wrong then.
        if (text == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running")) {
            fprintf(stderr, "Qt warning (harmless, not counted): %s\n", qPrintable(text));
            return;
        }
        testsupport::recordQtWarning(text);
        fprintf(stderr, "Qt warning: %s\n", qPrintable(text));
    }
}

namespace {

// Cases of one program share a process: each starts with no warning of the one before.
class FreshWarnings : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { testsupport::takeQtWarnings(); }
};

}  // namespace

int main(int argc, char** argv)
{
    testsupport::prepareForThreadChecker(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // No test reaches the machine's system bus (a test that needs one starts its private bus
    // before anything connects) or its sudo.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ecs-test/system_bus_socket");
    testsupport::pathFakes().write({QStringLiteral("sudo")});
    testsupport::pathFakes().putFirstOnPath();
    // Qt Quick Controls 1 (tree and table views) have a style of their own.
    qputenv("QT_QUICK_CONTROLS_1_STYLE", "Base");
    // The route print preview's web engine, as the demo host has it (tests run as root).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ::testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWarnings);
    return RUN_ALL_TESTS();
}
