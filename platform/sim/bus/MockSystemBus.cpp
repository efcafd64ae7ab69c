#include "bus/MockSystemBus.h"

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "core/utils/HandOver.h"
#include "system/relay/BusRelay.h"

namespace sim {

namespace {

constexpr int kStartMs = 10000;
// python3 loading dbusmock on a busy two-core machine.
constexpr int kReadyMs = 20000;
constexpr int kStopMs = 3000;
// A call to a mock; long enough for a busy machine, short enough for a mock that hangs.
constexpr int kCallMs = 5000;

// The launcher's relay leaves the bound of a call to kCallMs.
korvel::ecs::BusRelayLimits launcherRelayLimits()
{
    korvel::ecs::BusRelayLimits limits;
    limits.callMs = kCallMs;
    return limits;
}

const char kConfig[] = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                       "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";

// Asks, then insists.
void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // A mock stopped to stand for a hung service hears it only once continued.
    ::kill(pid_t(process.processId()), SIGCONT);
    if (!process.waitForFinished(kStopMs)) {
        process.kill();
        process.waitForFinished(kStopMs);
    }
}

// The last line a child wrote to its error file (a traceback ends with its reason).
QString errorOutput(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > 4096)
        file.seek(file.size() - 4096);
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).trimmed().split('\n');
    return lines.last().trimmed();
}

// Whether a child still runs, asked of the kernel (from any thread, unlike QProcess): a child
// that ended is a zombie until its QProcess takes its status, then gone.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

bool onBus(const QString& connection, const QString& busName)
{
    // The bus's own method rather than QDBusConnectionInterface, whose object belongs to the
    // thread that connected: the wait may run on another.
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message.setArguments({busName});
    const QDBusMessage reply = QDBusConnection(connection).call(message, QDBus::Block, kCallMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

// Qt's D-Bus thread makes a reply's values and hands them to the blocked caller through its own
// wait, which the thread checker does not see. A call queued to that thread after the reply, and
// waited for through a lock of ours, tells it: what that thread did before the call, the reply
// included, is this thread's.
void takeReplyOver([[maybe_unused]] const QString& connection)
{
#if defined(__SANITIZE_THREAD__)
    // The connection's bus object lives on Qt's D-Bus thread.
    QObject* onBusThread = QDBusConnection(connection).interface();
    if (!onBusThread || onBusThread->thread() == QThread::currentThread())
        return;
    struct Reached
    {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    const auto reached = std::make_shared<Reached>();
    korvel::ecs::postTo(onBusThread, [reached] {
        const std::lock_guard<std::mutex> hold(reached->lock);
        reached->done = true;
        reached->changed.notify_all();
    });
    std::unique_lock<std::mutex> hold(reached->lock);
    reached->changed.wait_for(hold, std::chrono::milliseconds(kCallMs), [&] { return reached->done; });
#endif
}

std::optional<QVariantList> callOver(const QString& connection, const QString& service, const QString& path,
                                     const QString& interface, const QString& method, const QVariantList& arguments,
                                     QString* error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection(connection).call(message, QDBus::Block, kCallMs);
    takeReplyOver(connection);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = reply.errorName() + ": " + reply.errorMessage();
        return std::nullopt;
    }
    return reply.arguments();
}

// The bound of a session through the relay: its three steps toward the daemon, each bounded by
// the relay, and some room for a busy machine.
constexpr int kRelayedMs = 3 * korvel::ecs::BusRelayLimits{}.answerMs + 2000;

// Opens a session of `relay` to `address` and waits for its answer, bounded. The answer, or a
// failure with the reason.
korvel::ecs::BusRelay::Opened openRelayed(korvel::ecs::BusRelay& relay, const QString& address)
{
    struct Answer
    {
        std::mutex lock;
        std::condition_variable told;
        std::optional<korvel::ecs::BusRelay::Opened> opened;
    };
    const auto answer = std::make_shared<Answer>();
    const uint64_t id = relay.open(address.toStdString(), [answer](const korvel::ecs::BusRelay::Opened& opened) {
        const std::lock_guard<std::mutex> hold(answer->lock);
        answer->opened = opened;
        answer->told.notify_all();
    });
    std::unique_lock<std::mutex> hold(answer->lock);
    if (!answer->told.wait_for(hold, std::chrono::milliseconds(kRelayedMs),
                               [&] { return answer->opened.has_value(); })) {
        relay.close(id);
        korvel::ecs::BusRelay::Opened late;
        late.why = "the relay did not answer";
        return late;
    }
    return *answer->opened;
}

// Waits until every mock's name is on the bus, then makes their setup calls. `ended(i)` gives
// the reason when mock i's process has ended; `cancelled` ends the wait early.
bool awaitMocks(const QString& connection, const std::vector<const MockService*>& mocks,
                const std::function<std::optional<QString>(size_t)>& ended, const std::function<bool()>& cancelled,
                QString* error)
{
    if (!QDBusConnection(connection).isConnected()) {
        *error = "cannot connect to the private bus: " + QDBusConnection(connection).lastError().message();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    bool ready = false;
    while (!ready && timer.elapsed() < kReadyMs) {
        if (cancelled()) {
            *error = "the bus was stopped";
            return false;
        }
        ready = true;
        for (size_t i = 0; i < mocks.size(); ++i) {
            if (const std::optional<QString> reason = ended(i)) {
                *error = "the mock of " + mocks[i]->busName + " ended: " + *reason;
                return false;
            }
            ready = ready && onBus(connection, mocks[i]->busName);
        }
        if (!ready)
            QThread::msleep(50);
    }
    if (!ready) {
        *error = "the mocked services did not appear on the bus";
        return false;
    }
    for (const MockService* mock : mocks) {
        for (const MockCall& setup : mock->setup) {
            QString reason;
            if (cancelled()) {
                *error = "the bus was stopped";
                return false;
            }
            if (!callOver(connection, mock->busName, setup.path, setup.interface, setup.method, setup.arguments,
                          &reason)) {
                *error = "the setup of " + mock->busName + " failed: " + setup.method + ": " + reason;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// A child that gets SIGTERM when the thread that started it ends, crash or not.
class MockSystemBus::Process : public QProcess
{
public:
    // Error output goes to a file: a pipe nobody reads would stall the child over a long run.
    explicit Process(QString errorFile) : m_errorFile(std::move(errorFile)) { setStandardErrorFile(m_errorFile); }
    QString errors() const { return errorOutput(m_errorFile); }
    QString errorFile() const { return m_errorFile; }
    // Polls: no event loop runs while the bus starts.
    bool ended()
    {
        if (state() != QProcess::NotRunning)
            waitForFinished(0);
        return state() == QProcess::NotRunning;
    }

protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have gone before the line above.
        if (::getppid() != m_parent)
            ::_exit(1);
    }

private:
    const QString m_errorFile;
    const pid_t m_parent = ::getpid();
};

// The mocks of `startBeside` awaited on a thread of their own.
struct MockSystemBus::Wait
{
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

struct MockSystemBus::State
{
    QTemporaryDir dir;
    Process daemon{dir.filePath("dbus-daemon.err")};
    struct Mock
    {
        QString busName;
        std::unique_ptr<Process> process;
        MockService service;
    };
    std::vector<Mock> mocks;
    int launched = 0;
    QString address;
    // The launcher's own connection: it waits for names and makes the calls of tests. Made
    // through a relay of its own, so that Qt's D-Bus thread never waits on the daemon.
    QString connection;
    korvel::ecs::BusRelay relay{"sim bus relay", launcherRelayLimits()};
    uint64_t session = 0;
    std::unique_ptr<Wait> wait;
};

namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

}  // namespace

MockService dbusmockTemplate(const QString& templateName, const QString& busName)
{
    return {busName, {"-m", "dbusmock", "--system", "--template", templateName}};
}

MockService platformTemplate(const QString& name, const QString& busName)
{
    return dbusmockTemplate(QStringLiteral(ECS_MOCK_TEMPLATES_DIR "/%1.py").arg(name), busName);
}

MockService networkManagerMock(std::vector<MockCall> setup)
{
    // Custom D-Bus types are marshalled once registered.
    qDBusRegisterMetaType<ConnectionMap>();
    const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
    MockService mock = dbusmockTemplate("networkmanager", nm);
    mock.arguments << "-p"
                   << R"({"Version": "1.42.4"})";
    mock.setup.push_back(
        networkManagerCall("AddTemplate", {QStringLiteral(ECS_MOCK_TEMPLATES_DIR "/nm_extras.py"), QVariantMap()}));
    for (auto& call : setup)
        mock.setup.push_back(std::move(call));
    return mock;
}

MockCall addConnectionCall(const ConnectionMap& settings)
{
    qDBusRegisterMetaType<ConnectionMap>();
    return {"/org/freedesktop/NetworkManager/Settings",
            "org.freedesktop.NetworkManager.Settings",
            "AddConnection",
            {QVariant::fromValue(settings)}};
}

MockCall networkManagerCall(const QString& method, const QVariantList& arguments)
{
    return {"/org/freedesktop", kMockInterface, method, arguments};
}

MockCall setPropertyCall(const QString& path, const QString& interface, const QString& name, const QVariant& value)
{
    return {path, kPropertiesInterface, "Set", {interface, name, QVariant::fromValue(QDBusVariant(value))}};
}

namespace {

const QString kDemoDevices = QStringLiteral("/org/freedesktop/NetworkManager/Devices/");
const QString kDemoBondUuid = QStringLiteral("c0a8a000-0000-4000-8000-000000000001");

ConnectionMap demoProfile(const QString& id, const QString& uuid, const QString& type)
{
    ConnectionMap profile{{"connection", {{"id", id}, {"uuid", uuid}, {"type", type}, {"autoconnect", false}}}};
    if (type == QLatin1String("bond")) {
        profile["connection"]["interface-name"] = id;
        profile["bond"] = {
            {"options", QVariant::fromValue(QMap<QString, QString>{{"mode", "active-backup"}, {"miimon", "100"}})}};
    }
    return profile;
}

ConnectionMap demoMember(const QString& device)
{
    ConnectionMap member =
        demoProfile("bond-bond0-slave-" + device,
                    QStringLiteral("c0a8a000-0000-4000-8000-0000000001%1").arg(device.right(1)), "802-3-ethernet");
    member["connection"]["interface-name"] = device;
    member["connection"]["master"] = kDemoBondUuid;
    member["connection"]["slave-type"] = "bond";
    return member;
}

// An access point of wlan0: privacy with any WPA or RSN flag.
MockCall demoNetwork(const QString& name, const QString& ssid, int strength, uint rsn, uint wpa)
{
    return networkManagerCall("AddAccessPointWithFlags",
                              {kDemoDevices + "wlan0", name, ssid, "02:00:00:00:01:0" + QString::number(strength % 10),
                               QVariant::fromValue(uchar(strength)), uint(rsn || wpa ? 1 : 0), wpa, rsn});
}

}  // namespace

std::vector<MockService> platformMocks()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    return {
        // An active Ethernet device and a disconnected Wi-Fi device (device states 100 and 30),
        // and the network pages' demo: eth0's address, a disconnected eth1, a bond profile with
        // two members and three networks in reach of wlan0.
        networkManagerMock(
            {{"/org/freedesktop", kMockInterface, "AddEthernetDevice", {"eth0", "eth0", 100}},
             {"/org/freedesktop", kMockInterface, "AddWiFiDevice", {"wlan0", "wlan0", 30}},
             networkManagerCall("SetDeviceIp4Config", {kDemoDevices + "eth0", QStringList{"192.168.10.20/24"},
                                                       "192.168.10.1", QStringList{"192.168.10.1", "192.168.10.2"}}),
             networkManagerCall("AddEthernetDevice", {"eth1", "eth1", 30}),
             setPropertyCall(kDemoDevices + "eth1", "org.freedesktop.NetworkManager.Device.Wired", "HwAddress",
                             "78:DD:08:D2:3D:44"),
             addConnectionCall(demoProfile("bond0", kDemoBondUuid, "bond")),
             addConnectionCall(demoMember("eth0")),
             addConnectionCall(demoMember("eth1")),
             addConnectionCall(demoProfile("Bridge LAN", "c0a8a000-0000-4000-8000-000000000002", "802-3-ethernet")),
             // The fourth profile: eth1 may be brought up with it.
             setPropertyCall(kDemoDevices + "eth1", "org.freedesktop.NetworkManager.Device", "AvailableConnections",
                             QVariant::fromValue(QList<QDBusObjectPath>{
                                 QDBusObjectPath("/org/freedesktop/NetworkManager/Settings/3")})),
             demoNetwork("harbour", "Harbour office", 78, 0x188, 0),
             demoNetwork("quay", "Quay crane", 52, 0, 0x144),
             demoNetwork("guest", "Guest", 35, 0, 0)}),
        // The console's battery, discharging: 85 %, 5025 s left (and, as a real one, a time to
        // full charge, which the template leaves out).
        {upower,
         dbusmockTemplate("upower", upower).arguments,
         {{"/org/freedesktop/UPower",
           kMockInterface,
           "AddDischargingBattery",
           {"battery0", "Console battery", 85.0, qlonglong(5025)}},
          {"/org/freedesktop/UPower/devices/battery0",
           kMockInterface,
           "AddProperty",
           {upower + ".Device", "TimeToFull", QVariant::fromValue(QDBusVariant(qlonglong(0)))}},
          setPropertyCall("/org/freedesktop/UPower", upower, "OnBattery", true)}},
        // Remote assistance: VNC and SSH tunnels and the firewall.
        platformTemplate("pelvane", "com.korvel.Pelvane"),
    };
}

bool systemBusReachable()
{
    // By address: asking for the system bus by type makes libdbus keep the address it finds
    // for the rest of the process, and a private bus exported later would not be used. Through
    // a relay of its own, so that a daemon that hangs holds up only this question, and that
    // within the relay's bounds.
    const QString address =
        qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/var/run/dbus/system_bus_socket");
    korvel::ecs::BusRelay relay("sim bus probe");
    const korvel::ecs::BusRelay::Opened opened = openRelayed(relay, address);
    relay.stop();
    return opened.ok;
}

MockSystemBus::MockSystemBus() : MockSystemBus(Programs{}) {}

MockSystemBus::MockSystemBus(Programs programs) : m_programs(std::move(programs)) {}

MockSystemBus::~MockSystemBus()
{
    stop();
}

bool MockSystemBus::startBus(QString* error)
{
    stop();
    for (const QString& program : {m_programs.daemon, m_programs.python}) {
        if (!QFileInfo(program).isExecutable()) {
            *error = program + " is not installed";
            return false;
        }
    }
    m_state = std::make_unique<State>();
    if (!startDaemon(error)) {
        stop();
        return false;
    }
    return true;
}

bool MockSystemBus::start(const std::vector<MockService>& mocks, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!startBus(error))
        return false;
    if (!launchAll(mocks, error)) {
        stop();
        return false;
    }
    return true;
}

// All at once: python3 takes a while to load dbusmock.
bool MockSystemBus::launchAll(const std::vector<MockService>& mocks, QString* error)
{
    std::vector<const MockService*> started;
    std::vector<Process*> processes;
    for (const MockService& mock : mocks) {
        launch(mock);
        started.push_back(&mock);
        processes.push_back(m_state->mocks.back().process.get());
    }
    return waitUntilReady(started, processes, error);
}

bool MockSystemBus::startBeside(const std::vector<MockService>& mocks, std::function<void(const QString&)> ready,
                                QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!startBus(error))
        return false;
    std::vector<qint64> pids;
    QStringList errorFiles;
    for (const MockService& mock : mocks) {
        launch(mock);
        pids.push_back(m_state->mocks.back().process->processId());
        errorFiles << m_state->mocks.back().process->errorFile();
    }
    m_state->wait = std::make_unique<Wait>();
    Wait* wait = m_state->wait.get();
    wait->worker =
        std::thread([connection = m_state->connection, mocks, pids, errorFiles, wait, ready = std::move(ready)] {
            pthread_setname_np(pthread_self(), "sim bus wait");
            std::vector<const MockService*> awaited;
            for (const MockService& mock : mocks)
                awaited.push_back(&mock);
            QString reason;
            const bool up = awaitMocks(
                connection, awaited,
                [&](size_t i) {
                    return processRuns(pids[i]) ? std::nullopt : std::optional<QString>(errorOutput(errorFiles[i]));
                },
                [wait] { return wait->cancelled.load(); }, &reason);
            if (!wait->cancelled)
                ready(up ? QString() : reason);
        });
    return true;
}

bool MockSystemBus::startMock(const MockService& mock, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!m_state) {
        *error = "the bus is not running";
        return false;
    }
    launch(mock);
    if (waitUntilReady({&mock}, {m_state->mocks.back().process.get()}, error))
        return true;
    end(*m_state->mocks.back().process);
    m_state->mocks.pop_back();
    return false;
}

void MockSystemBus::launch(const MockService& mock)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_state->address);
    auto process =
        std::make_unique<Process>(m_state->dir.filePath(QStringLiteral("mock-%1.err").arg(m_state->launched++)));
    process->setProcessEnvironment(environment);
    // dbusmock reports every call there.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(m_programs.python, mock.arguments);
    process->waitForStarted(kStartMs);
    m_state->mocks.push_back({mock.busName, std::move(process), mock});
}

bool MockSystemBus::stopMock(const QString& busName)
{
    if (!m_state)
        return false;
    auto& mocks = m_state->mocks;
    const auto found =
        std::find_if(mocks.begin(), mocks.end(), [&](const State::Mock& mock) { return mock.busName == busName; });
    if (found == mocks.end())
        return false;
    end(*found->process);
    mocks.erase(found);
    // The daemon drops the name once it sees the connection close.
    QElapsedTimer timer;
    timer.start();
    while (isOnBus(busName) && timer.elapsed() < kStopMs)
        QThread::msleep(10);
    return !isOnBus(busName);
}

void MockSystemBus::stopMocks()
{
    if (!m_state)
        return;
    while (!m_state->mocks.empty()) {
        // A copy: the mock's entry goes while it stops.
        const QString busName = m_state->mocks.back().busName;
        stopMock(busName);
    }
}

bool MockSystemBus::pauseMock(const QString& busName, bool paused)
{
    if (!m_state)
        return false;
    for (const auto& mock : m_state->mocks) {
        if (mock.busName == busName && mock.process->state() == QProcess::Running)
            return ::kill(pid_t(mock.process->processId()), paused ? SIGSTOP : SIGCONT) == 0;
    }
    return false;
}

bool MockSystemBus::restart(QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!m_state) {
        *error = "the bus is not running";
        return false;
    }
    if (m_state->wait) {
        m_state->wait->cancelled = true;
        if (m_state->wait->worker.joinable())
            m_state->wait->worker.join();
        m_state->wait.reset();
    }
    std::vector<MockService> services;
    for (const auto& mock : m_state->mocks)
        services.push_back(mock.service);
    m_state->daemon.kill();
    m_state->daemon.waitForFinished(kStopMs);
    for (auto& mock : m_state->mocks)
        end(*mock.process);
    m_state->mocks.clear();
    m_state->relay.close(std::exchange(m_state->session, 0));
    QDBusConnection::disconnectFromBus(m_state->connection);
    if (!startDaemon(error))
        return false;
    return launchAll(services, error);
}

bool MockSystemBus::startDaemon(QString* error)
{
    const QString config = m_state->dir.filePath("system.conf");
    QFile file(config);
    if (!m_state->dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(kConfig).arg(m_state->dir.filePath("bus")).toUtf8()) < 0 || !file.flush()) {
        *error = "cannot write the bus configuration in " + m_state->dir.path();
        return false;
    }
    file.close();
    // In the foreground, so that it is our child: it prints its address once it listens.
    Process& daemon = m_state->daemon;
    daemon.start(m_programs.daemon, {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
    daemon.waitForStarted(kStartMs);
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < kStartMs) {
        if (daemon.ended()) {
            *error = "dbus-daemon did not start: " + daemon.errors();
            return false;
        }
        daemon.waitForReadyRead(100);
        out += daemon.readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        *error = "dbus-daemon printed no address: " + daemon.errors();
        return false;
    }
    m_state->address = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    m_state->connection = QStringLiteral("ecs-mock-bus-%1").arg(quintptr(this));
    const korvel::ecs::BusRelay::Opened opened = openRelayed(m_state->relay, m_state->address);
    if (!opened.ok) {
        *error = "cannot connect to the private bus: " + QString::fromStdString(opened.why);
        return false;
    }
    m_state->session = opened.id;
    // Qt's connect meets the relay, which answers at once.
    if (!QDBusConnection::connectToBus(QString::fromStdString(opened.address), m_state->connection).isConnected()) {
        *error = "cannot connect to the private bus: " + QDBusConnection(m_state->connection).lastError().message();
        return false;
    }
    return true;
}

bool MockSystemBus::isOnBus(const QString& busName) const
{
    return onBus(m_state->connection, busName);
}

bool MockSystemBus::waitUntilReady(const std::vector<const MockService*>& mocks, const std::vector<Process*>& processes,
                                   QString* error)
{
    return awaitMocks(
        m_state->connection, mocks,
        [&](size_t i) { return processes[i]->ended() ? std::optional<QString>(processes[i]->errors()) : std::nullopt; },
        [] { return false; }, error);
}

void MockSystemBus::stop()
{
    if (!m_state)
        return;
    if (m_state->wait)
        m_state->wait->cancelled = true;
    // The launcher's connection closed first: a call in flight ends at once, whatever the
    // daemon does, and Qt's hold on it is short.
    m_state->relay.stop();
    for (auto& mock : m_state->mocks)
        end(*mock.process);
    if (m_state->wait && m_state->wait->worker.joinable())
        m_state->wait->worker.join();
    m_state->wait.reset();
    if (!m_state->connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_state->connection);
    end(m_state->daemon);
    m_state.reset();
}

bool MockSystemBus::isRunning() const
{
    return m_state && m_state->daemon.state() == QProcess::Running;
}

QString MockSystemBus::address() const
{
    return m_state ? m_state->address : QString();
}

void MockSystemBus::exportAddress() const
{
    QStringList keys = address().split(QLatin1Char(','));
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [](const QString& key) { return key.startsWith(QLatin1String("guid=")); }),
               keys.end());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", keys.join(QLatin1Char(',')).toUtf8());
}

std::vector<qint64> MockSystemBus::processIds() const
{
    std::vector<qint64> ids;
    if (!m_state)
        return ids;
    ids.push_back(m_state->daemon.processId());
    for (const auto& mock : m_state->mocks)
        ids.push_back(mock.process->processId());
    return ids;
}

std::optional<QVariantList> MockSystemBus::call(const QString& service, const QString& path, const QString& interface,
                                                const QString& method, const QVariantList& arguments,
                                                QString* error) const
{
    if (!m_state) {
        if (error)
            *error = "the bus is not running";
        return std::nullopt;
    }
    return callOver(m_state->connection, service, path, interface, method, arguments, error);
}

std::optional<QVariantList> MockSystemBus::callMock(const QString& service, const QString& path, const QString& method,
                                                    const QVariantList& arguments, QString* error) const
{
    return call(service, path, kMockInterface, method, arguments, error);
}

std::vector<QVariantList> MockSystemBus::methodCalls(const QString& service, const QString& path,
                                                     const QString& method) const
{
    std::vector<QVariantList> calls;
    const auto reply = callMock(service, path, "GetMethodCalls", {method});
    if (!reply || reply->isEmpty())
        return calls;
    // a(tav): the time of each call and its arguments.
    const QDBusArgument log = reply->first().value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        log.beginStructure();
        log >> time;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant value;
            log >> value;
            arguments << value.variant();
        }
        log.endArray();
        log.endStructure();
        calls.push_back(arguments);
    }
    log.endArray();
    return calls;
}

bool MockSystemBus::clearCalls(const QString& service, const QString& path) const
{
    return callMock(service, path, "ClearCalls").has_value();
}

bool MockSystemBus::emitSignal(const QString& service, const QString& path, const QString& interface,
                               const QString& name, const QString& signature, const QVariantList& arguments) const
{
    return callMock(service, path, "EmitSignal", {interface, name, signature, QVariant(arguments)}).has_value();
}

QVariant MockSystemBus::property(const QString& service, const QString& path, const QString& interface,
                                 const QString& name) const
{
    const auto reply = call(service, path, kPropertiesInterface, "Get", {interface, name});
    return !reply || reply->isEmpty() ? QVariant() : reply->first().value<QDBusVariant>().variant();
}

bool MockSystemBus::setProperty(const QString& service, const QString& path, const QString& interface,
                                const QString& name, const QVariant& value) const
{
    return call(service, path, kPropertiesInterface, "Set", {interface, name, QVariant::fromValue(QDBusVariant(value))})
        .has_value();
}

}  // namespace sim
