// The demo host started from a desktop session on the console's display. Every variable of the
// desktop's that makes Qt or a library under it read a file or reach a socket is set to what a
// desktop sets, and each file or directory it names is held by named pipes no writer ever opens
// (a socket that never answers for the session manager): the host still draws its first frame,
// takes the officer's tap and ends on time, and before its first frame it opens nothing outside
// the console's own tree, the installed system and the X server's credential. A request to end
// before the application object is up ends the run at once, whatever holds Qt there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <cstdio>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "CallRecord.h"
#include "HostRun.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "core/utils/DesktopEnvironment.h"

ECS_STARTS_THREADS;

namespace {

// A start from a desktop draws its first frame within this of its launch; a pipe or a socket
// that held the window's thread would hold it for good.
constexpr qint64 kDesktopFirstFrameMs = 10000;

// A named pipe at `path`, its folders made; nobody ever writes it, so a reader that opens it
// waits for good.
bool pipeAt(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).path()) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class HostDesktopTest : public hostrun::HostBusTest
{
protected:
    void SetUp() override
    {
        HostBusTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: the desktop's theme and session manager are met on the xcb platform";
        ASSERT_TRUE(m_desktop.isValid());
        QProcessEnvironment env = m_host.processEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The host's temporary files in the console's tree, where the record expects them.
        ASSERT_TRUE(QDir().mkpath(m_config.filePath("tmp")));
        env.insert("TMPDIR", m_config.filePath("tmp"));
        // No session bus: the buses are the relays' tests'.
        m_variable = "DBUS_SESSION_BUS_ADDRESS";
        m_host.setProcessEnvironment(env);
    }

    QString desktop(const QString& relative) const { return m_desktop.filePath(relative); }

    QTemporaryDir m_desktop;
};

// What a KDE session sets for each variable the console decides, with the files and folders it
// names laid down as pipes; a variable of the console's without a desktop value here fails the
// case, so that one added to the console's list is held too.
struct DesktopValue
{
    QString value;
    // Pipes laid down, relative to the value (a folder) or the value itself ("").
    QStringList pipes;
};

TEST_F(HostDesktopTest, ADesktopsVariablesWithPipesHoldUpNothingAndNothingOfItIsOpened)
{
    if (IsSkipped())
        return;
    const QString home = desktop("home");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::map<QString, DesktopValue> values = {
        {"HOME",
         {home,
          {".config/kdeglobals", ".config/QtProject/qtlogging.ini", ".config/fontconfig/fonts.conf", ".config/XCompose",
           ".XCompose", ".Xdefaults", ".Xdefaults-" + QString::fromLocal8Bit(host), ".drirc", ".fonts.conf",
           ".icons/default/index.theme", ".icons/breeze_cursors/index.theme", ".ICEauthority"}}},
        {"XDG_CONFIG_HOME",
         {desktop("config"), {"kdeglobals", "QtProject/qtlogging.ini", "fontconfig/fonts.conf", "XCompose"}}},
        {"XDG_DATA_HOME", {desktop("data"), {"icons/default/index.theme", "icons/breeze_cursors/index.theme"}}},
        {"XDG_CACHE_HOME", {desktop("cache"), {"mesa_shader_cache/index"}}},
        {"XDG_STATE_HOME", {desktop("state"), {}}},
        {"XDG_CONFIG_DIRS", {desktop("xdg"), {"kdeglobals", "QtProject/qtlogging.ini"}}},
        {"XDG_DATA_DIRS", {desktop("share") + ":/usr/share", {"icons/default/index.theme"}}},
        {"QT_QPA_PLATFORMTHEME", {"kde", {}}},
        {"QT_STYLE_OVERRIDE", {"breeze", {}}},
        {"QT_QUICK_CONTROLS_STYLE", {"org.kde.desktop", {}}},
        {"QT_QUICK_CONTROLS_1_STYLE", {"Desktop", {}}},
        {"QT_QUICK_CONTROLS_FALLBACK_STYLE", {"Material", {}}},
        {"QT_QUICK_CONTROLS_STYLE_PATH", {desktop("styles"), {"org.kde.desktop/qmldir"}}},
        {"QT_QUICK_CONTROLS_CONF", {desktop("qtquickcontrols2.conf"), {""}}},
        {"QT_PLUGIN_PATH", {desktop("plugins"), {"platformthemes/KDEPlasmaPlatformTheme.so"}}},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", {desktop("platforms"), {"libqxcb.so"}}},
        {"QML2_IMPORT_PATH", {desktop("qml"), {"QtQuick.2/qmldir", "QtQuick/Controls.2/qmldir"}}},
        {"QML_IMPORT_PATH", {desktop("qml1"), {"QtQuick.2/qmldir"}}},
        {"QT_LOGGING_CONF", {desktop("qtlogging.ini"), {""}}},
        {"SESSION_MANAGER", {"unix/console:" + desktop("ice"), {}}},
        {"XCOMPOSEFILE", {desktop("Compose"), {""}}},
        {"XLOCALEDIR", {desktop("locale"), {"locale.alias", "locale.dir", "compose.dir"}}},
        {"XENVIRONMENT", {desktop("Xenvironment"), {""}}},
        {"XCURSOR_PATH", {desktop("cursors"), {"breeze_cursors/index.theme", "breeze_cursors/cursors/left_ptr"}}},
        {"FONTCONFIG_FILE", {desktop("fonts.conf"), {""}}},
        {"FONTCONFIG_PATH", {desktop("fontconfig"), {"fonts.conf"}}},
        {"FONTCONFIG_SYSROOT", {desktop("sysroot"), {"etc/fonts/fonts.conf"}}},
        {"MESA_SHADER_CACHE_DIR", {desktop("mesa"), {"mesa_shader_cache/index"}}},
        {"MESA_GLSL_CACHE_DIR", {desktop("glsl"), {"mesa_shader_cache/index"}}},
        // Qt's own switch, which a desktop leaves unset: set empty, the cache is on in some builds.
        {"QML_DISABLE_DISK_CACHE", {"", {}}},
        {"MESA_SHADER_CACHE_DISABLE", {"false", {}}},
        {"MESA_GLSL_CACHE_DISABLE", {"false", {}}},
        {"QT_DISABLE_SHADER_DISK_CACHE", {"0", {}}},
    };
    QProcessEnvironment env = m_host.processEnvironment();
    for (const korvel::ecs::desktop::Variable& variable : korvel::ecs::desktop::variables()) {
        const auto found = values.find(QString::fromLatin1(variable.name));
        ASSERT_NE(found, values.end()) << "no desktop's value for " << variable.name;
        env.insert(found->first, found->second.value);
        for (const QString& pipe : found->second.pipes)
            ASSERT_TRUE(pipeAt(pipe.isEmpty() ? found->second.value : found->second.value + "/" + pipe))
                << qPrintable(pipe);
    }
    // What the session names beside them: its desktop, whose theme Qt picks by itself, the cursor
    // theme, the input method (whose address file the bus relays read only when it is a file).
    env.insert("KDE_SESSION_VERSION", "5");
    env.insert("KDE_FULL_SESSION", "true");
    env.insert("XDG_CURRENT_DESKTOP", "KDE");
    env.insert("DESKTOP_SESSION", "plasma");
    env.insert("XCURSOR_THEME", "breeze_cursors");
    env.insert("XCURSOR_SIZE", "24");
    env.insert("QT_IM_MODULE", "ibus");
    const QString inputMethod = desktop("ibus-address");
    ASSERT_TRUE(pipeAt(inputMethod));
    env.insert("IBUS_ADDRESS_FILE", inputMethod);
    testsupport::HungListener sessionManager(desktop("ice"));
    ASSERT_TRUE(sessionManager.listening());
    const QString log = m_config.filePath("calls.log");
    env.insert("ECS_CALL_LOG", log);
    const QString preloaded = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", QStringLiteral(ECS_RECORD_CALLS_LIBRARY) + (preloaded.isEmpty() ? "" : " " + preloaded));
    // A sanitizer's runtime would otherwise insist on coming first.
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + env.value("ASAN_OPTIONS"));
    m_host.setProcessEnvironment(env);

    startHost({"--exit-after", "120", "--press-keys", "Return,Click menuButton"});
    const qint64 pid = m_host.processId();
    // The host's own opens up to `untilMs` after its launch outside the console's tree, the
    // installed system's files and the display's credential; how many it opened in all.
    // The data beside the repository is the platform's as installed: the stand-ins read the route
    // schemas there, whenever their timers come before the first frame (a slow, checked run).
    QStringList allowed = {m_config.path() + "/",
                           testsupport::sourceDir() + "/",
                           QFileInfo(QStringLiteral(ECS_HOST_PATH)).absolutePath() + "/",
                           "/usr/",
                           "/lib/",
                           "/lib64/",
                           "/etc/",
                           "/var/cache/fontconfig/",
                           "/proc/",
                           "/sys/",
                           "/dev/"};
    if (!testsupport::sharedDataDir().isEmpty())
        allowed << QDir::cleanPath(testsupport::sharedDataDir()) + "/";
    const QString credential = qEnvironmentVariable("XAUTHORITY");
    int opened = 0;
    const auto openedOutside = [&](qint64 untilMs) {
        QStringList outside;
        opened = 0;
        for (const callrecord::Call& call : callrecord::read(log)) {
            if (call.pid != pid || !callrecord::opens(call) || call.ms > untilMs)
                continue;
            ++opened;
            const QString path = QDir::cleanPath(call.what);
            const bool inside =
                path == credential || std::any_of(allowed.begin(), allowed.end(),
                                                  [&](const QString& root) { return (path + "/").startsWith(root); });
            if (!inside)
                outside << QStringLiteral("%1 ms %2 %3: %4 (%5)")
                               .arg(call.ms)
                               .arg(call.thread, call.call, path)
                               .arg(call.error);
        }
        return outside.join('\n').toStdString();
    };
    if (!readUntil("ecs-host: first frame ", 40000).contains("ecs-host: first frame ")) {
        // Held for good: the record says where.
        testsupport::signalProcess(pid, SIGKILL);
        m_host.waitForFinished(testsupport::scaled(10000));
        FAIL() << "no first frame (a call held for good is not in the record); opened outside before:\n"
               << openedOutside(std::numeric_limits<qint64>::max()) << "\n"
               << m_output.toStdString();
    }
    EXPECT_TRUE(readUntil("ecs-host: tapped menuButton").contains("ecs-host: tapped menuButton"))
        << m_output.toStdString();
    expectTimelyEnd(true);
    printFigures("a desktop's variables, their files held by pipes");
    const qint64 firstFrame = qint64(reported("start").value("firstFrame").toDouble(-1));
    ASSERT_GE(firstFrame, 0) << m_output.toStdString();
    if (hostrun::kBoundsHold) {
        EXPECT_LT(firstFrame, kDesktopFirstFrameMs) << m_output.toStdString();
    }
    EXPECT_EQ(sessionManager.taken(), 0u) << "the session manager was met";
    const std::string outside = openedOutside(firstFrame);
    EXPECT_GT(opened, 0) << "the record holds no open of the host's";
    EXPECT_EQ(outside, "") << "opened before the first frame";
}

// A request to end made before the application object is up: the run ends at once, saying so,
// with the host's private runtime folder gone. Here Qt is held inside the application's
// constructor by the display's credential, a named pipe nobody writes.
TEST_F(HostDesktopTest, ARequestToEndBeforeTheApplicationEndsTheRunAtOnce)
{
    if (IsSkipped())
        return;
    const struct
    {
        int signal;
        const char* said;
    } requests[] = {{SIGTERM, "ecs-host: terminated before the application was up"},
                    {SIGINT, "ecs-host: interrupted before the application was up"}};
    const QString credential = desktop("Xauthority");
    ASSERT_TRUE(pipeAt(credential));
    QProcessEnvironment env = m_host.processEnvironment();
    env.insert("XAUTHORITY", credential);
    m_host.setProcessEnvironment(env);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.said);
        startHost({"--exit-after", "120"});
        // Printed before the application object is made.
        ASSERT_TRUE(readUntil(" relayed: ").contains(" relayed: ")) << m_output.toStdString();
        ASSERT_TRUE(testsupport::signalProcess(m_host.processId(), request.signal));
        const bool ended = m_host.waitForFinished(testsupport::scaled(10000));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        if (!ended) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(10000));
        }
        ASSERT_TRUE(ended) << m_output.toStdString();
        EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        EXPECT_TRUE(m_output.contains(request.said)) << m_output.toStdString();
        EXPECT_EQ(QDir(m_config.filePath("tmp")).entryList({"ecs-host-*"}, QDir::AllEntries), QStringList())
            << "the runtime folder left behind";
    }
}

}  // namespace
