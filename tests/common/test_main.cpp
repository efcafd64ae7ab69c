// Test main shared by every test program: a QGuiApplication (offscreen unless the test
// program asks for a real window) and a record of Qt warnings, so that QML tests can fail
// on any warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "common/FakePrograms.h"

namespace testsupport {
void recordQtWarning(const QString& text);
}

static void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        testsupport::recordQtWarning(text);
        fprintf(stderr, "Qt warning: %s\n", qPrintable(text));
    }
}

int main(int argc, char** argv)
{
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
    return RUN_ALL_TESTS();
}
