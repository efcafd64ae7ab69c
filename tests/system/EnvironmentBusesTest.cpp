// The buses Qt finds by the environment, pointed at relays before Qt is made: here the input
// method's bus, which Qt's input context finds by an address file (IBUS_ADDRESS_FILE, else the one
// under the user's configuration named by the machine and the display) when QT_IM_MODULE asks
// for it. The variable is pointed at a file of the process's own naming a relay's endpoint for a
// bus whose daemon runs, or at none; a file that is not a small regular one is not read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "system/relay/EnvironmentBuses.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::EnvironmentBuses;

// A variable of this process set for the scope, or removed (nothing); put back after.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

std::string fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(EnvironmentBusesTest, TheInputMethodBusIsRelayedThroughAFileOfItsOwnOrRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath("ibus_socket");
    testsupport::HungListener daemon(socket);
    ASSERT_TRUE(daemon.listening());
    const QByteArray address = "unix:path=" + QFile::encodeName(socket);
    // A process that has ended and been reaped, for a daemon that is gone.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);

    const auto addressFile = [&](const QString& path, qint64 pid) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write("# ibus\nIBUS_ADDRESS=" + address + "\nIBUS_DAEMON_PID=" + QByteArray::number(pid) + "\n") >
                   0;
    };
    const QString named = dir.filePath("named-address");
    ASSERT_TRUE(addressFile(named, ::getpid()));
    const QString deadDaemon = dir.filePath("dead-address");
    ASSERT_TRUE(addressFile(deadDaemon, gone));
    const QString fifo = dir.filePath("fifo-address");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Where Qt looks when no file is named: <config>/ibus/bus/<machine id>-<host>-<display>.
    QString machine;
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile id(path);
        if (machine.isEmpty() && id.open(QIODevice::ReadOnly))
            machine = QString::fromLatin1(id.readLine().trimmed());
    }
    const QString config = dir.filePath("config");
    ASSERT_TRUE(addressFile(config + "/ibus/bus/" + machine + "-unix-7", ::getpid()));

    enum class Bus { Relayed, Refused, LeftAlone };
    const struct
    {
        const char* name;
        std::optional<QByteArray> inputMethod;
        std::optional<QByteArray> file;
        bool stored;
        Bus bus;
    } cases[] = {
        {"the file named, its daemon running", QByteArray("ibus"), QFile::encodeName(named), true, Bus::Relayed},
        {"asked for in capitals", QByteArray("IBus"), QFile::encodeName(named), true, Bus::Relayed},
        {"the file of the user's configuration for the display", QByteArray("ibus"), std::nullopt, true, Bus::Relayed},
        {"its daemon gone", QByteArray("ibus"), QFile::encodeName(deadDaemon), true, Bus::Refused},
        {"no file there", QByteArray("ibus"), QFile::encodeName(dir.filePath("none")), true, Bus::Refused},
        {"a FIFO at the name", QByteArray("ibus"), QFile::encodeName(fifo), true, Bus::Refused},
        {"no file of its own stored", QByteArray("ibus"), QFile::encodeName(named), false, Bus::Refused},
        {"another input method", QByteArray("compose"), QFile::encodeName(named), true, Bus::LeftAlone},
        {"no input method asked for", std::nullopt, QFile::encodeName(named), true, Bus::LeftAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable inputMethod(EnvironmentBuses::kInputMethodVariable, c.inputMethod);
        const ScopedVariable file(EnvironmentBuses::kInputMethodBusFileVariable, c.file);
        const ScopedVariable configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
        const ScopedVariable display("DISPLAY", QByteArray(":7.0"));
        const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
        std::map<std::string, std::optional<std::string>> set;
        const QString stored = dir.filePath("stored-address");
        QFile::remove(stored);
        EnvironmentBuses buses([&set](const char* name, const std::optional<std::string>& value) { set[name] = value; },
                               EnvironmentBuses::windowLimits(),
                               [&](const std::string& content) -> std::string {
                                   if (!c.stored)
                                       return {};
                                   QFile out(stored);
                                   return out.open(QIODevice::WriteOnly) &&
                                                  out.write(QByteArray::fromStdString(content)) > 0
                                              ? QFile::encodeName(stored).toStdString()
                                              : std::string();
                               });
        ASSERT_TRUE(buses.install());
        const auto told = set.find(EnvironmentBuses::kInputMethodBusFileVariable);
        if (c.bus == Bus::LeftAlone) {
            EXPECT_EQ(told, set.end()) << "Qt connects to no input method's bus here";
            continue;
        }
        ASSERT_NE(told, set.end());
        std::string relayedBus = "-";
        for (const EnvironmentBuses::Relayed& relayed : buses.installed()) {
            if (relayed.variable == EnvironmentBuses::kInputMethodBusFileVariable)
                relayedBus = relayed.bus;
        }
        if (c.bus == Bus::Refused) {
            EXPECT_EQ(told->second, std::string()) << "no file named: Qt connects to none";
            EXPECT_EQ(relayedBus, "");
            continue;
        }
        EXPECT_EQ(told->second, QFile::encodeName(stored).toStdString());
        EXPECT_EQ(relayedBus, address.toStdString());
        const std::string text = fileText(stored);
        EXPECT_NE(text.find("\nIBUS_ADDRESS=unix:abstract=ecs-bus-relay-"), std::string::npos) << text;
        EXPECT_NE(text.find("\nIBUS_DAEMON_PID=" + std::to_string(::getpid()) + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(socket.toStdString()), std::string::npos) << "the bus itself is not named: " << text;
        EXPECT_TRUE(testsupport::pollFor([&] { return daemon.taken() >= 1; }, 10000))
            << "the relay meets the bus, ahead of Qt";
        buses.uninstall();
        EXPECT_EQ(set[EnvironmentBuses::kInputMethodBusFileVariable],
                  c.file ? std::optional<std::string>(c.file->toStdString()) : std::nullopt)
            << "put back as it was";
    }
}

// The address file looked up where Qt's input context reads it: its configuration location as
// QStandardPaths gives it (Qt's own rules for HOME and XDG_CONFIG_HOME), then the machine and the
// display. A relay that read another file would let Qt meet the bus the file it reads names.
TEST(EnvironmentBusesTest, TheInputMethodBusFileIsTheOneQtReads)
{
    const QString machine = QString::fromLatin1(QDBusConnection::localMachineId());
    ASSERT_FALSE(machine.isEmpty());
    using Value = std::optional<QByteArray>;
    const Value unset;
    const struct
    {
        const char* name;
        Value home;
        Value configHome;
        Value display;
        Value wayland;
        // The file's name after the machine's id.
        const char* rest;
    } cases[] = {
        {"an empty HOME", QByteArray(), unset, QByteArray(":7.0"), unset, "-unix-7"},
        {"no HOME", unset, unset, QByteArray(":7.0"), unset, "-unix-7"},
        {"an empty configuration home", QByteArray("/home/officer"), QByteArray(), QByteArray(":7"), unset, "-unix-7"},
        {"a home with a trailing separator", QByteArray("/home/officer/"), unset, QByteArray(":7"), unset, "-unix-7"},
        {"a home with empty, . and .. segments", QByteArray("/home//bridge/./../officer"), unset, QByteArray(":7"),
         unset, "-unix-7"},
        {"a relative home", QByteArray("officer/home"), unset, QByteArray(":7"), unset, "-unix-7"},
        {"a relative configuration home", QByteArray("/home/officer"), QByteArray("officer/config"), QByteArray(":7"),
         unset, "-unix-7"},
        {"a configuration home with a trailing separator", QByteArray("/home/officer"), QByteArray("/srv/config//"),
         QByteArray(":7"), unset, "-unix-7"},
        {"a display on a host, a screen named", QByteArray("/home/officer"), unset, QByteArray("bridge:3.1"), unset,
         "-bridge-3"},
        {"no display", QByteArray("/home/officer"), unset, unset, unset, "-unix-"},
        {"a Wayland display", QByteArray("/home/officer"), unset, QByteArray(":7"), QByteArray("wayland-0"),
         "-unix-wayland-0"},
        {"an empty Wayland display", QByteArray("/home/officer"), unset, QByteArray(":7"), QByteArray(), "-unix-"},
    };
    const ScopedVariable named(EnvironmentBuses::kInputMethodBusFileVariable, unset);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable home("HOME", c.home);
        const ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        const ScopedVariable display("DISPLAY", c.display);
        const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
        const QString qt =
            QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/ibus/bus/" + machine + c.rest;
        EXPECT_EQ(EnvironmentBuses::inputMethodBusFile(), QFile::encodeName(qt).toStdString());
    }
    // A file named is read as named, an empty name too (Qt then reads none).
    for (const QByteArray& file : {QByteArray("/run/ecs/ibus-address"), QByteArray()}) {
        const ScopedVariable given(EnvironmentBuses::kInputMethodBusFileVariable, file);
        EXPECT_EQ(EnvironmentBuses::inputMethodBusFile(), file.toStdString());
    }
}

}  // namespace
