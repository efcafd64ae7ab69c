#pragma once
// The buses Qt meets in the demo host by what another hands it, as the host's tests set them up:
// the accessibility bus the session's accessibility service names in its answer to GetAddress,
// and the input method's bus (IBus) that Qt's input context finds by its address file.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include "bus/MockSystemBus.h"
#include "common/FakePrograms.h"

namespace qtbuses {

inline constexpr char kA11yBusService[] = "org.a11y.Bus";
inline constexpr char kA11yBusPath[] = "/org/a11y/bus";
inline constexpr char kIBusService[] = "org.freedesktop.IBus";
inline constexpr char kIBusPath[] = "/org/freedesktop/IBus";

// The session's accessibility service with the screen reader on, answering GetAddress with `answer`
// (a Python expression of the value, of D-Bus type `signature`), as a mock on the session's daemon.
inline sim::MockService accessibilityAnswering(const QString& signature, const QString& answer)
{
    return {kA11yBusService,
            {"-m", "dbusmock", "--system", kA11yBusService, kA11yBusPath, kA11yBusService},
            {{kA11yBusPath,
              sim::kMockInterface,
              "AddMethod",
              {kA11yBusService, "GetAddress", "", signature, "ret = " + answer}},
             {kA11yBusPath,
              sim::kMockInterface,
              "AddProperties",
              {"org.a11y.Status", QVariantMap{{"IsEnabled", true}, {"ScreenReaderEnabled", true}}}}}};
}

// A Python string of `address`.
inline QString pythonText(const QString& address)
{
    return "'" + address + "'";
}

// The input method's daemon as Qt's input context meets it: "ibus-daemon" on PATH (the context
// is made only where it is installed), an address file naming the bus at `socket()` and a process
// that runs (this test program). Its environment goes to the host.
class InputMethodBus
{
public:
    explicit InputMethodBus(const QString& dir) : m_dir(dir), m_programs(QDir(dir).filePath("im-bin"))
    {
        m_programs.write({"ibus-daemon"});
        QFile file(addressFile());
        m_written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(QStringLiteral("# written by the test\nIBUS_ADDRESS=unix:path=%1\nIBUS_DAEMON_PID=%2\n")
                                   .arg(socket())
                                   .arg(::getpid())
                                   .toUtf8()) > 0;
    }

    bool written() const { return m_written; }
    QString socket() const { return QDir(m_dir).filePath("ibus_socket"); }
    QString addressFile() const { return QDir(m_dir).filePath("ibus-address"); }
    // The input method asked for, its address file and its daemon on the host's PATH.
    void into(QProcessEnvironment& env) const
    {
        env.insert("QT_IM_MODULE", "ibus");
        env.insert("IBUS_ADDRESS_FILE", addressFile());
        env.insert("PATH", m_programs.dir() + ":" + env.value("PATH"));
    }

private:
    const QString m_dir;
    testsupport::FakePrograms m_programs;
    bool m_written = false;
};

// The input method's service on its bus: the input context it makes answers every key unused.
inline sim::MockService inputMethodService()
{
    const QString context = "/org/freedesktop/IBus/InputContext_1";
    const QString made =
        QStringLiteral("self.AddObject('%1', 'org.freedesktop.IBus.InputContext', {}, ["
                       "('SetCapabilities', 'u', '', ''), ('FocusIn', '', '', ''), ('FocusOut', '', '', ''), "
                       "('Reset', '', '', ''), ('SetCursorLocation', 'iiii', '', ''), "
                       "('ProcessKeyEvent', 'uuu', 'b', 'ret = False')])\n"
                       "ret = dbus.ObjectPath('%1')")
            .arg(context);
    return {kIBusService,
            {"-m", "dbusmock", "--system", kIBusService, kIBusPath, kIBusService},
            {{kIBusPath, sim::kMockInterface, "AddMethod", {kIBusService, "CreateInputContext", "s", "o", made}}}};
}

}  // namespace qtbuses
