#pragma once
// A private PostgreSQL 15 cluster for one run, playing the console's routes database server:
// initdb in a directory of its own, the server on a free loopback port with its socket there,
// stopped with the object. As root the server's programs run as the "postgres" account (initdb
// refuses root). Debian keeps them off PATH, in /usr/lib/postgresql/15/bin.
#include <QString>
#include <QStringList>

namespace sim {

class PostgresCluster
{
public:
    static constexpr const char* kServerBin = "/usr/lib/postgresql/15/bin";
    // Whether the server's programs are installed; the missing one in `missing`.
    static bool available(QString* missing = nullptr);

    // The cluster lives in `dir`, which must exist and be empty.
    explicit PostgresCluster(QString dir);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // initdb and start; false with what the programs said.
    bool start(QString* error);
    void stop();
    int port() const { return m_port; }
    // Creates the database (owned by "postgres").
    bool createDatabase(const QString& name, QString* error);
    // Creates a login role that is no superuser and the database owned by it; what `sql` makes
    // after "SET ROLE <role>" belongs to the role too.
    bool createOwnedDatabase(const QString& name, const QString& role, const QString& password, QString* error);
    // Runs SQL in the database; the rows come back as psql's unaligned output.
    bool sql(const QString& database, const QString& statements, QByteArray* output, QString* error);

private:
    bool run(const QString& program, const QStringList& arguments, QByteArray* output, QString* error);

    QString m_dir;
    int m_port = 0;
    bool m_running = false;
};

}  // namespace sim
