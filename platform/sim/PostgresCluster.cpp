/*
 * Drives a PostgreSQL server through its command-line programs, which run() starts as child
 * processes and waits for. A new cluster goes through initialize() and then startServer(); for one
 * whose server still runs, servingPort() finds the port and adopt() takes it over. Both ways set
 * m_port, which createdb and psql need to find the socket in the cluster's directory, so databases
 * and SQL come after them. They also set m_running, without which stop(), and so the destructor,
 * does nothing.
 */
#include "PostgresCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "core/utils/AtomicWriter.h"

namespace sim {

namespace {

// Bounds one program in run(). It exceeds the 60 s that startServer() gives pg_ctl, so a slow
// start ends with pg_ctl's own message and not with this deadline.
constexpr int kServerWaitMs = 120000;

// A loopback port nobody listens on now.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed address asks for port 0, for which the kernel picks a free port; getsockname()
    // then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Stays 0 when bind() or getsockname() fails, which startServer() reports as no free port.
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The program's own line that says what went wrong, not its whole account.
QString firstErrorLine(const QByteArray& output)
{
    // Falls back to the last line that is not blank: of "creating files", "initdb: error: x" and
    // "a hint" the second is returned, but without an error mark it would be "a hint".
    QString last;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.contains(QLatin1String("error:")) || line.startsWith(QLatin1String("FATAL:")) ||
            line.startsWith(QLatin1String("ERROR:")))
            return line;
        if (!line.isEmpty())
            last = line;
    }
    return last;
}

// libpq's escapes in a password file: a colon or a backslash is preceded by a backslash.
QString passFileField(QString text)
{
    // Backslashes go first, or the one put before a colon would be doubled in turn: a:b\c becomes
    // a\:b\\c.
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
}

}  // namespace

bool PostgresCluster::available(QString* missing)
{
    for (const char* program : {"initdb", "pg_ctl", "postgres", "createdb", "psql"}) {
        if (!QFileInfo(QStringLiteral("%1/%2").arg(QLatin1String(kServerBin), QLatin1String(program))).isExecutable()) {
            if (missing)
                *missing = QString::fromLatin1(program);
            return false;
        }
    }
    return true;
}

int PostgresCluster::freePort()
{
    return freeLoopbackPort();
}

PostgresCluster::PostgresCluster(QString dir) : m_dir(std::move(dir)) {}

PostgresCluster::~PostgresCluster()
{
    stop();
}

bool PostgresCluster::reachable(const QString& dir, QString* why)
{
    // Without root the programs run under the caller's own account, so there is no other account
    // to check.
    if (geteuid() != 0)
        return true;
    // The server's account must pass every folder above the cluster.
    if (QProcess::execute(QStringLiteral("runuser"), {"-u", "postgres", "--", "test", "-x", dir}) == 0)
        return true;
    // A runuser that cannot be started gives a nonzero result too, and so the same reason.
    if (why)
        *why = QStringLiteral("the account \"postgres\" cannot enter %1").arg(dir);
    return false;
}

// Decides from the pid file and the process table alone, without connecting. A pid file left by a
// crash is expected here, so each thing it says is checked before the port is believed.
int PostgresCluster::servingPort() const
{
    // postmaster.pid: the server's process id on the first line, its port on the fourth.
    QFile file(m_dir + QStringLiteral("/data/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 4)
        return 0;
    bool pidRead = false;
    bool portRead = false;
    const pid_t pid = lines[0].trimmed().toInt(&pidRead);
    const int port = lines[3].trimmed().toInt(&portRead);
    // Signal 0 is not delivered: kill() only checks that the process exists and that this account
    // may signal it. A process of another account therefore counts as not serving when the caller
    // is not root.
    if (!pidRead || !portRead || pid <= 0 || port <= 0 || port > 65535 || ::kill(pid, 0) != 0)
        return 0;
    // A process id the system gave to another program since is no server of this cluster.
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // The arguments in cmdline are separated by zero bytes, which a QByteArray search passes over.
    // A cluster in /tmp/c is known by "/tmp/c/data" among them, the directory pg_ctl was given
    // with -D.
    const QByteArray line = command.open(QIODevice::ReadOnly) ? command.read(8192) : QByteArray();
    return line.contains("postgres") && line.contains(QFile::encodeName(m_dir + QStringLiteral("/data"))) ? port : 0;
}

bool PostgresCluster::run(const QString& program, const QStringList& arguments, QByteArray* output, QString* error)
{
    QProcess process;
    // The server's user may not enter the caller's working directory (a checkout in a private
    // folder): the programs run in the cluster's own, and only their standard output is data.
    process.setWorkingDirectory(m_dir);
    const QString path = QStringLiteral("%1/%2").arg(QLatin1String(kServerBin), program);
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", path} + arguments);
    else
        process.start(path, arguments);
    QDeadlineTimer deadline(kServerWaitMs);
    bool ended = false;
    // Waits in slices of 100 ms so that the abandon flag is noticed soon. waitForFinished() also
    // returns false for a program that never started; the state check ends the loop then, instead
    // of waiting out the deadline.
    while (!(ended = process.waitForFinished(100)) && process.state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        if (m_abandon && m_abandon->load()) {
            // runuser hands the polite signal on to the server's program.
            process.terminate();
            if (!process.waitForFinished(2000))
                process.kill();
            process.waitForFinished(2000);
            if (error)
                *error = program + QStringLiteral(": abandoned");
            return false;
        }
    }
    // `ended` is false after a timeout or a failed start, and a crash has no meaningful exit code,
    // so all three conditions are needed.
    const bool ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QByteArray data = process.readAllStandardOutput();
    if (output)
        *output = data;
    if (!ok && error) {
        // Standard output was drained above, so its copy is searched here, ahead of standard
        // error. The newline keeps an unfinished last line from joining the first error line. A
        // program that never started printed nothing, and Qt's own error text stands in.
        const QString line = firstErrorLine(data + '\n' + process.readAllStandardError());
        *error = program + QStringLiteral(": ") + (line.isEmpty() ? process.errorString() : line);
    }
    return ok;
}

bool PostgresCluster::initialize(QString* error)
{
    // The socket takes the superuser without a password: the directory is the server's account's
    // alone.
    if (!QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        (geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir}) != 0)) {
        if (error)
            *error = QStringLiteral("cannot hand ") + m_dir + QStringLiteral(" to postgres");
        return false;
    }
    // initdb makes the "data" folder itself, as "postgres" under root, so the directory has to
    // belong to that account by now.
    return run("initdb", {"-U", "postgres", "--auth-local=trust", "--auth-host=scram-sha-256", "-D", m_dir + "/data"},
               nullptr, error);
}

bool PostgresCluster::startServer(int port, QString* error)
{
    m_port = port > 0 ? port : freeLoopbackPort();
    if (m_port == 0) {
        if (error)
            *error = QStringLiteral("no free port");
        return false;
    }
    // With -w pg_ctl returns only once the server accepts connections, so SQL can follow a true
    // result at once. -k puts the socket into m_dir, where createdb and psql look for it.
    m_running = run("pg_ctl",
                    {"-D", m_dir + "/data", "-l", m_dir + "/log", "-w", "-t", "60", "-o",
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(m_port).arg(m_dir), "start"},
                    nullptr, error);
    return m_running;
}

bool PostgresCluster::start(QString* error)
{
    return initialize(error) && startServer(0, error);
}

// Checks nothing: `port` should come from servingPort(). Call answers() after this, since it
// connects through m_port.
void PostgresCluster::adopt(int port)
{
    m_port = port;
    m_running = true;
}

bool PostgresCluster::answers()
{
    return sql(QStringLiteral("postgres"), QStringLiteral("SELECT 1"), nullptr, nullptr);
}

void PostgresCluster::stop()
{
    // "fast" disconnects the clients and shuts down in order. If that fails or takes over 20 s,
    // "immediate" aborts the server, which then recovers from its log at the next start.
    if (m_running && !run("pg_ctl", {"-D", m_dir + "/data", "-m", "fast", "-w", "-t", "20", "stop"}, nullptr, nullptr))
        run("pg_ctl", {"-D", m_dir + "/data", "-m", "immediate", "-w", "stop"}, nullptr, nullptr);
    // Cleared whatever the outcome, so a stop() followed by the destructor runs pg_ctl for the
    // first call only.
    m_running = false;
}

bool PostgresCluster::createDatabase(const QString& name, QString* error)
{
    // A host that is an absolute path means the directory of the Unix socket to libpq, which is
    // how the superuser gets in without a password.
    return run("createdb", {"-h", m_dir, "-p", QString::number(m_port), "-U", "postgres", name}, nullptr, error);
}

bool PostgresCluster::createOwnedDatabase(const QString& name, const QString& role, const QString& password,
                                          QString* error)
{
    // Within an SQL string a quote is written twice: o'k becomes o''k.
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The role comes first because -O needs an existing owner; if createdb then fails, the role
    // stays behind. The arg() with two values fills both places in one pass, so a "%1" inside the
    // password is left alone.
    return sql(QStringLiteral("postgres"),
               QStringLiteral("CREATE ROLE \"%1\" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '%2'")
                   .arg(role, quoted),
               nullptr, error) &&
           run("createdb", {"-h", m_dir, "-p", QString::number(m_port), "-U", "postgres", "-O", role, name}, nullptr,
               error);
}

bool PostgresCluster::sql(const QString& database, const QString& statements, QByteArray* output, QString* error)
{
    // -t and -A leave bare rows, one per line with "|" between the fields. ON_ERROR_STOP turns a
    // failed statement into a failing exit code, which is what run() judges by. Statements passed
    // together with -c form one transaction unless they contain their own BEGIN and COMMIT.
    return run("psql",
               {"-h", m_dir, "-p", QString::number(m_port), "-U", "postgres", "-d", database, "-tA", "-v",
                "ON_ERROR_STOP=1", "-c", statements},
               output, error);
}

bool PostgresCluster::writePassFile(const QString& file, const QString& database, const QString& role,
                                    const QString& password, QString* error)
{
    korvel::ecs::AtomicWriter writer;
    writer.setMode(0600);
    const QString line = QStringLiteral("127.0.0.1:*:%1:%2:%3\n")
                             .arg(passFileField(database), passFileField(role), passFileField(password));
    const auto written = writer.write(file, line.toUtf8());
    if (!written && error)
        *error = file + QStringLiteral(": ") + written.error;
    return written.ok;
}

}  // namespace sim
