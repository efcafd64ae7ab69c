#include "PostgresCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>

namespace sim {

namespace {

constexpr int kServerWaitMs = 120000;

// A loopback port nobody listens on now.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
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

PostgresCluster::PostgresCluster(QString dir) : m_dir(std::move(dir)) {}

PostgresCluster::~PostgresCluster()
{
    stop();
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
    const bool ok = process.waitForFinished(kServerWaitMs) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const QByteArray data = process.readAllStandardOutput();
    if (output)
        *output = data;
    if (!ok && error)
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(data + process.readAllStandardError()) +
                 process.errorString();
    return ok;
}

bool PostgresCluster::start(QString* error)
{
    if (geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir}) != 0) {
        if (error)
            *error = QStringLiteral("cannot hand ") + m_dir + QStringLiteral(" to postgres");
        return false;
    }
    if (!run("initdb", {"-U", "postgres", "--auth=trust", "-D", m_dir + "/data"}, nullptr, error))
        return false;
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        if (error)
            *error = QStringLiteral("no free port");
        return false;
    }
    m_running = run("pg_ctl",
                    {"-D", m_dir + "/data", "-l", m_dir + "/log", "-w", "-t", "60", "-o",
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(m_port).arg(m_dir), "start"},
                    nullptr, error);
    return m_running;
}

void PostgresCluster::stop()
{
    if (m_running)
        run("pg_ctl", {"-D", m_dir + "/data", "-m", "immediate", "-w", "stop"}, nullptr, nullptr);
    m_running = false;
}

bool PostgresCluster::createDatabase(const QString& name, QString* error)
{
    return run("createdb", {"-h", "127.0.0.1", "-p", QString::number(m_port), "-U", "postgres", name}, nullptr, error);
}

bool PostgresCluster::createOwnedDatabase(const QString& name, const QString& role, const QString& password,
                                          QString* error)
{
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return sql(QStringLiteral("postgres"),
               QStringLiteral("CREATE ROLE \"%1\" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '%2'")
                   .arg(role, quoted),
               nullptr, error) &&
           run("createdb", {"-h", "127.0.0.1", "-p", QString::number(m_port), "-U", "postgres", "-O", role, name},
               nullptr, error);
}

bool PostgresCluster::sql(const QString& database, const QString& statements, QByteArray* output, QString* error)
{
    return run("psql",
               {"-h", "127.0.0.1", "-p", QString::number(m_port), "-U", "postgres", "-d", database, "-tA", "-v",
                "ON_ERROR_STOP=1", "-c", statements},
               output, error);
}

}  // namespace sim
