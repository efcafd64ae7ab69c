// Test main shared by every test program: a QGuiApplication (offscreen unless the test
// program asks for a real window) and a record of Qt warnings, so that QML tests can fail
// on any warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimeZone>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/FakePrograms.h"
#include "common/TestSupport.h"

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

#if defined(__SANITIZE_THREAD__)
// Under the thread checker only. With TZ unset, the C library reads the zone again on each local
// time, freeing its copy behind a lock the checker cannot see; the machine's own zone, named,
// reads the same. The web engine composes in software: its GPU thread would drive Mesa's GL
// beside Qt's render thread, through locks of Mesa's and X's the checker sees only in part.
static void prepareForThreadChecker(char** argv)
{
    // scripts/test names the libraries to load at start, so that their thread-local storage is
    // not on the heap (ECS_TSAN_PRELOAD): the program starts itself again with them preloaded,
    // and what it starts in turn starts plain.
    if (const char* wanted = std::getenv("ECS_TSAN_PRELOAD"); wanted && *wanted) {
        const std::string now = qEnvironmentVariable("LD_PRELOAD").toStdString();
        const std::string mine = std::string(wanted) + ":";
        if (now.rfind(mine, 0) == 0) {
            // Started again: what was preloaded before goes on to what this program starts.
            setenv("LD_PRELOAD", now.substr(mine.size()).c_str(), 1);
        } else {
            setenv("LD_PRELOAD", (mine + now).c_str(), 1);
            execv("/proc/self/exe", argv);
            fprintf(stderr, "cannot start again with %s preloaded: %s\n", wanted, std::strerror(errno));
            setenv("LD_PRELOAD", now.c_str(), 1);
        }
    }
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QTimeZone::systemTimeZoneId());
    tzset();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Under the address checker only. Mesa's driver is unloaded when the last display closes, and
// with it the static data that holds what the driver allocated: the leak checker would take
// those blocks for lost, in a module it can no longer name. scripts/test names the driver
// (ECS_ASAN_PRELOAD): the program starts itself again with it preloaded, so it stays to the end,
// and what the program starts (the demo host) inherits it.
static void prepareForAddressChecker(char** argv)
{
    const char* wanted = std::getenv("ECS_ASAN_PRELOAD");
    if (!wanted || !*wanted)
        return;
    const std::string now = qEnvironmentVariable("LD_PRELOAD").toStdString();
    const std::string mine = std::string(wanted) + ":";
    if (now.rfind(mine, 0) == 0)
        return;
    setenv("LD_PRELOAD", (mine + now).c_str(), 1);
    execv("/proc/self/exe", argv);
    fprintf(stderr, "cannot start again with %s preloaded: %s\n", wanted, std::strerror(errno));
    setenv("LD_PRELOAD", now.c_str(), 1);
}
#endif

int main(int argc, char** argv)
{
#if defined(__SANITIZE_THREAD__)
    prepareForThreadChecker(argv);
#endif
#if defined(__SANITIZE_ADDRESS__)
    prepareForAddressChecker(argv);
#endif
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
