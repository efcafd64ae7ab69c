#pragma once
// A private system bus for one run: its own dbus-daemon and the mock services the module talks
// to. The demo host and the tests share it. Started before anything in the process connects to
// the system bus; stopped with the object. Its processes also end when the thread that started
// them ends, so a host that crashes leaves nothing running.
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace sim {

// One mocked service: the interpreter's arguments, and the bus name that shows it is ready.
struct MockService
{
    QString busName;
    QStringList arguments;
};

// python3-dbusmock with one of its templates, on the system bus.
MockService dbusmockTemplate(const QString& templateName, const QString& busName);

// The services the module talks to, as the demo host mocks them: one line each.
std::vector<MockService> platformMocks();

// Whether this process reaches a system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket).
// Leaves the process's own system bus connection untouched.
bool systemBusReachable();

class MockSystemBus
{
public:
    struct Programs
    {
        QString daemon = QStringLiteral("/usr/bin/dbus-daemon");
        QString python = QStringLiteral("/usr/bin/python3");
    };

    MockSystemBus();
    explicit MockSystemBus(Programs programs);
    ~MockSystemBus();
    MockSystemBus(const MockSystemBus&) = delete;
    MockSystemBus& operator=(const MockSystemBus&) = delete;

    // Starts the daemon, then every mock, and waits until each mock's name is on the bus.
    // False with the reason; nothing is left running then.
    bool start(const std::vector<MockService>& mocks, QString* error);
    // Ends the mocks, then the daemon; waits for each.
    void stop();

    bool isRunning() const;
    // The bus address ("unix:path=…"), empty when not running.
    QString address() const;
    // Points this process's system bus at the private one. Call it before anything connects to
    // the system bus: Qt keeps the first connection for the life of the process.
    void exportAddress() const;
    // The daemon's and the mocks' process ids.
    std::vector<qint64> processIds() const;

    // A property of a mocked object, read or written over the private bus (what tests observe
    // and set up). Invalid, or false, when there is no answer.
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name) const;
    bool setProperty(const QString& service, const QString& path, const QString& interface,
                     const QString& name, const QVariant& value) const;

private:
    class Process;
    bool startDaemon(QString* error);
    bool waitForNames(const std::vector<MockService>& mocks, QString* error);
    // org.freedesktop.DBus.Properties.<method>: the reply's values, none without a reply.
    std::optional<QVariantList> callProperties(const QString& service, const QString& path,
                                               const char* method,
                                               const QVariantList& arguments) const;

    const Programs m_programs;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sim
