#pragma once
// A private PostgreSQL 15 cluster playing the console's routes database server: initdb in a
// directory of its own (its data in "data", its socket beside it), the server on a loopback port,
// stopped with the object. Connections over the socket are the cluster's superuser's and need no
// password; those over TCP (the module's) need the role's password. As root the server's programs
// run as the "postgres" account (initdb refuses root), and the directory is that account's alone.
// Debian keeps the programs off PATH, in /usr/lib/postgresql/15/bin.
#include <QString>
#include <QStringList>

#include <atomic>

namespace sim {

class PostgresCluster
{
public:
    static constexpr const char* kServerBin = "/usr/lib/postgresql/15/bin";
    // Whether the server's programs are installed; the missing one in `missing`.
    static bool available(QString* missing = nullptr);

    // A loopback port nobody listens on now, 0 when none is found.
    static int freePort();

    // The cluster lives in `dir`.
    explicit PostgresCluster(QString dir);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    const QString& dir() const { return m_dir; }
    // While `flag` is set, a program this object runs is stopped and fails: a caller that ends
    // does not wait for a bring-up it no longer needs. Null runs every program to its end.
    void setAbandon(const std::atomic<bool>* flag) { m_abandon = flag; }
    // Whether the server's account may enter `dir` (as root a folder only its owner opens stops it);
    // false with the reason in `why`.
    static bool reachable(const QString& dir, QString* why);
    // The port of a server that still serves the cluster (a run killed before it could stop it),
    // 0 when there is none.
    int servingPort() const;

    // initdb into the empty `dir`, then the server on a free port; false with what failed.
    bool start(QString* error);
    // initdb into the empty `dir`.
    bool initialize(QString* error);
    // The server of the initialized cluster on `port` (0: a free one).
    bool startServer(int port, QString* error);
    // Takes over the server that serves the cluster on `port`: this object stops it.
    void adopt(int port);
    // Whether the server answers.
    bool answers();
    void stop();
    int port() const { return m_port; }
    // Creates the database (owned by "postgres").
    bool createDatabase(const QString& name, QString* error);
    // Creates a login role that is no superuser, with `password` for its connections over TCP, and
    // the database owned by it; what `sql` makes after "SET ROLE <role>" belongs to the role too.
    bool createOwnedDatabase(const QString& name, const QString& role, const QString& password, QString* error);
    // Runs SQL in the database; the rows come back as psql's unaligned output.
    bool sql(const QString& database, const QString& statements, QByteArray* output, QString* error);

    // A PostgreSQL password file (what PGPASSFILE names) giving `password` for the role's
    // connections to the database on the loopback address at any port, readable by its owner
    // alone (the programs ignore any other).
    static bool writePassFile(const QString& file, const QString& database, const QString& role,
                              const QString& password, QString* error);

private:
    bool run(const QString& program, const QStringList& arguments, QByteArray* output, QString* error);

    QString m_dir;
    const std::atomic<bool>* m_abandon = nullptr;
    int m_port = 0;
    bool m_running = false;
};

}  // namespace sim
