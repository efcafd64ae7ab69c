#pragma once
// A private system bus for one run: its own dbus-daemon and the mock services the module talks
// to. The demo host and the tests share it. Started before anything in the process connects to
// the system bus; stopped with the object. Its processes also end when the thread that started
// them ends, so a host that crashes leaves nothing running.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace sim {

// A method call on a mocked object, made once its service is on the bus.
struct MockCall
{
    QString path;
    QString interface;
    QString method;
    QVariantList arguments;
};

// One mocked service: the interpreter's arguments, the bus name that shows it is ready, and the
// calls that set it up (the demo's devices).
struct MockService
{
    QString busName;
    QStringList arguments;
    std::vector<MockCall> setup = {};
};

// python3-dbusmock's own interface on every mocked object (AddObject, EmitSignal, GetMethodCalls…).
inline constexpr char kMockInterface[] = "org.freedesktop.DBus.Mock";

// python3-dbusmock with one of its templates, on the system bus.
MockService dbusmockTemplate(const QString& templateName, const QString& busName);
// python3-dbusmock with a template of the platform's own services, kept in platform/sim/dbus/
// (`name` without ".py").
MockService platformTemplate(const QString& name, const QString& busName);
// A Properties.Set call for a mock's setup.
MockCall setPropertyCall(const QString& path, const QString& interface, const QString& name, const QVariant& value);

// NetworkManager profiles as D-Bus carries them (a{sa{sv}}).
using ConnectionMap = QMap<QString, QVariantMap>;
// NetworkManager: python3-dbusmock's template as NetworkManager 1.42 (so that clients take their
// 1.x paths), with platform/sim/dbus/nm_extras.py loaded into it; then `setup`.
MockService networkManagerMock(std::vector<MockCall> setup = {});
// Settings.AddConnection of a profile, for a mock's setup.
MockCall addConnectionCall(const ConnectionMap& settings);
// The networkmanager mock's own object and its Add… methods (nm_extras' too), for a setup.
MockCall networkManagerCall(const QString& method, const QVariantList& arguments);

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

    // Starts the daemon, then every mock, and waits until each mock's name is on the bus and
    // its setup calls are made. False with the reason; nothing is left running then.
    bool start(const std::vector<MockService>& mocks, QString* error);
    // Starts the daemon and launches every mock, but waits only for the daemon: the address is
    // there on return, and the mocks come up meanwhile, as services that register after their
    // clients started. `ready` runs on the thread that waits for them, once every mock is on the
    // bus and set up (with an empty text) or one failed (with the reason; the daemon and the
    // other mocks run on); never after `stop` has begun. False with the reason when the daemon
    // does not start; nothing is left running then.
    bool startBeside(const std::vector<MockService>& mocks, std::function<void(const QString& error)> ready,
                     QString* error);
    // Ends the mocks, then the daemon; waits for each.
    void stop();

    // One more mock on the running bus (a service that registers), ready as with `start`. False
    // with the reason; the mock is not left running then.
    bool startMock(const MockService& mock, QString* error);
    // Ends the mock that owns `busName` and waits until the name has left the bus (a service
    // that unregisters). False when no such mock runs.
    bool stopMock(const QString& busName);
    // Ends every mock; the daemon stays.
    void stopMocks();
    // Stops or continues the mock's process: a service that hangs and comes back.
    bool pauseMock(const QString& busName, bool paused);
    // The daemon killed and started again at its address (a bus daemon that died and was
    // restarted); the mocks, which end with their bus, are started again and set up as they were
    // first. False with the reason.
    bool restart(QString* error);

    bool isRunning() const;
    // The bus address ("unix:path=…"), empty when not running.
    QString address() const;
    // Points this process's system bus at the private one, by its socket alone as a console's
    // is (the daemon's guid left out, so that a daemon started again there is the same bus).
    // Call it before anything connects to the system bus: Qt keeps its first connection for the
    // life of the process.
    void exportAddress() const;
    // The daemon's and the mocks' process ids.
    std::vector<qint64> processIds() const;

    // A property of a mocked object, read or written over the private bus (what tests observe
    // and set up). Invalid, or false, when there is no answer.
    QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name) const;
    bool setProperty(const QString& service, const QString& path, const QString& interface, const QString& name,
                     const QVariant& value) const;

    // A method call over the private bus: the reply's values, or none (with the error's text).
    std::optional<QVariantList> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& arguments = {},
                                     QString* error = nullptr) const;
    // A method of python3-dbusmock's own interface on a mocked object (AddWiFiDevice, Reset…).
    std::optional<QVariantList> callMock(const QString& service, const QString& path, const QString& method,
                                         const QVariantList& arguments = {}, QString* error = nullptr) const;
    // The arguments of each logged call of the mock's method `method`, oldest first.
    std::vector<QVariantList> methodCalls(const QString& service, const QString& path, const QString& method) const;
    bool clearCalls(const QString& service, const QString& path) const;
    // The mocked object emits a signal (`signature` of the arguments, "" for none).
    bool emitSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                    const QString& signature, const QVariantList& arguments = {}) const;

private:
    class Process;
    struct Wait;
    // Checks the programs and starts the daemon.
    bool startBus(QString* error);
    bool startDaemon(QString* error);
    // Starts the mock's process without waiting for it.
    void launch(const MockService& mock);
    // Launches them all, then waits until each is ready (see waitUntilReady).
    bool launchAll(const std::vector<MockService>& mocks, QString* error);
    // Waits until the mocks' names are on the bus, then makes their setup calls.
    bool waitUntilReady(const std::vector<const MockService*>& mocks, const std::vector<Process*>& processes,
                        QString* error);
    bool isOnBus(const QString& busName) const;

    const Programs m_programs;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sim
