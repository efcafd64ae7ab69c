#include "bus/MockSystemBus.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace sim {

namespace {

constexpr int kStartMs = 10000;
// python3 loading dbusmock on a busy two-core machine.
constexpr int kReadyMs = 20000;
constexpr int kStopMs = 3000;

const char kConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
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

}  // namespace

// A child that gets SIGTERM when the thread that started it ends, crash or not.
class MockSystemBus::Process : public QProcess
{
public:
    // Error output goes to a file: a pipe nobody reads would stall the child over a long run.
    explicit Process(QString errorFile) : m_errorFile(std::move(errorFile))
    {
        setStandardErrorFile(m_errorFile);
    }
    QString errors() const { return errorOutput(m_errorFile); }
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

struct MockSystemBus::State
{
    QTemporaryDir dir;
    Process daemon{dir.filePath("dbus-daemon.err")};
    std::vector<std::unique_ptr<Process>> mocks;
    QString address;
};

MockService dbusmockTemplate(const QString& templateName, const QString& busName)
{
    return {busName, {"-m", "dbusmock", "--system", "--template", templateName}};
}

std::vector<MockService> platformMocks()
{
    return {
        dbusmockTemplate("networkmanager", "org.freedesktop.NetworkManager"),
    };
}

bool systemBusReachable()
{
    // By address: asking for the system bus by type makes libdbus keep the address it finds
    // for the rest of the process, and a private bus exported later would not be used.
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS",
                                                 "unix:path=/var/run/dbus/system_bus_socket");
    const QString name = QStringLiteral("ecs-system-bus-probe");
    const bool connected = QDBusConnection::connectToBus(address, name).isConnected();
    QDBusConnection::disconnectFromBus(name);
    return connected;
}

MockSystemBus::MockSystemBus() : MockSystemBus(Programs{}) {}

MockSystemBus::MockSystemBus(Programs programs) : m_programs(std::move(programs)) {}

MockSystemBus::~MockSystemBus()
{
    stop();
}

bool MockSystemBus::start(const std::vector<MockService>& mocks, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_state->address);
    for (const MockService& mock : mocks) {
        auto process = std::make_unique<Process>(
            m_state->dir.filePath(QStringLiteral("mock-%1.err").arg(m_state->mocks.size())));
        process->setProcessEnvironment(environment);
        // dbusmock reports every call there.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(m_programs.python, mock.arguments);
        process->waitForStarted(kStartMs);
        m_state->mocks.push_back(std::move(process));
    }
    if (!waitForNames(mocks, error)) {
        stop();
        return false;
    }
    return true;
}

bool MockSystemBus::startDaemon(QString* error)
{
    const QString config = m_state->dir.filePath("system.conf");
    QFile file(config);
    if (!m_state->dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(kConfig).arg(m_state->dir.filePath("bus")).toUtf8()) < 0 ||
        !file.flush()) {
        *error = "cannot write the bus configuration in " + m_state->dir.path();
        return false;
    }
    file.close();
    // In the foreground, so that it is our child: it prints its address once it listens.
    Process& daemon = m_state->daemon;
    daemon.start(m_programs.daemon,
                 {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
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
    return true;
}

bool MockSystemBus::waitForNames(const std::vector<MockService>& mocks, QString* error)
{
    const QString name = QStringLiteral("ecs-mock-bus-probe-%1").arg(quintptr(this));
    bool ready = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_state->address, name);
        QElapsedTimer timer;
        timer.start();
        while (!ready && bus.isConnected() && timer.elapsed() < kReadyMs) {
            ready = true;
            for (size_t i = 0; i < mocks.size(); ++i) {
                Process& process = *m_state->mocks[i];
                if (process.ended()) {
                    *error = "the mock of " + mocks[i].busName + " ended: " + process.errors();
                    QDBusConnection::disconnectFromBus(name);
                    return false;
                }
                ready = ready && bus.interface()->isServiceRegistered(mocks[i].busName).value();
            }
            if (!ready)
                QThread::msleep(50);
        }
        if (!bus.isConnected())
            *error = "cannot connect to the private bus: " + bus.lastError().message();
    }
    QDBusConnection::disconnectFromBus(name);
    if (!ready && error->isEmpty())
        *error = "the mocked services did not appear on the bus";
    return ready;
}

void MockSystemBus::stop()
{
    if (!m_state)
        return;
    for (auto& mock : m_state->mocks)
        end(*mock);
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
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address().toUtf8());
}

std::vector<qint64> MockSystemBus::processIds() const
{
    std::vector<qint64> ids;
    if (!m_state)
        return ids;
    ids.push_back(m_state->daemon.processId());
    for (const auto& mock : m_state->mocks)
        ids.push_back(mock->processId());
    return ids;
}

std::optional<QVariantList> MockSystemBus::callProperties(const QString& service,
                                                          const QString& path, const char* method,
                                                          const QVariantList& arguments) const
{
    if (!m_state)
        return {};
    const QString name = QStringLiteral("ecs-mock-bus-call-%1").arg(quintptr(this));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path,
                                                       "org.freedesktop.DBus.Properties", method);
    call.setArguments(arguments);
    QDBusMessage reply;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_state->address, name);
        reply = bus.call(call, QDBus::Block, kStopMs);
    }
    QDBusConnection::disconnectFromBus(name);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

QVariant MockSystemBus::property(const QString& service, const QString& path,
                                 const QString& interface, const QString& name) const
{
    const auto reply = callProperties(service, path, "Get", {interface, name});
    return !reply || reply->isEmpty() ? QVariant() : reply->first().value<QDBusVariant>().variant();
}

bool MockSystemBus::setProperty(const QString& service, const QString& path,
                                const QString& interface, const QString& name,
                                const QVariant& value) const
{
    return callProperties(service, path, "Set",
                          {interface, name, QVariant::fromValue(QDBusVariant(value))})
        .has_value();
}

}  // namespace sim
