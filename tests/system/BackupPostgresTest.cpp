// The routes kind against a real PostgreSQL 15 server on a private cluster, whose "routes_db" and
// tables belong to the module's role, no superuser, as on the console: a backup, the rows dropped,
// a restore brings them back; a corrupted dump is refused in one transaction and the rows stay; a
// crafted dump that would run a program on the server runs nothing. Skips when the server's
// programs are not installed.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>

#include "BackupFixture.h"
#include "PostgresCluster.h"
#include "common/TestSupport.h"
#include "system/archive/Archiver.h"

ECS_STARTS_THREADS;

namespace {

using namespace backuptest;
using korvel::ecs::Archiver;

constexpr int kPostgresWaitMs = 120000;

class BackupPostgresTest : public BackupFixture
{
protected:
    void SetUp() override
    {
        QString missing;
        if (!sim::PostgresCluster::available(&missing))
            GTEST_SKIP() << "PostgreSQL 15 is not installed (" << missing.toStdString() << " missing)";
        BackupFixture::SetUp();
        // The real dump and restore programs, not the fakes.
        QFile::remove(root("bin/pg_dump"));
        QFile::remove(root("bin/pg_restore"));
        ASSERT_TRUE(m_serverDir.isValid());
        m_server = std::make_unique<sim::PostgresCluster>(m_serverDir.path());
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        LocalServices services = LocalServices::current();
        // The role's password in the platform's password file, which only its owner reads.
        const QString password = "pass:word\\" + QString::number(QDateTime::currentMSecsSinceEpoch());
        services.routesDbPassFile = root("routes.pgpass");
        ASSERT_TRUE(m_server->createOwnedDatabase("routes_db", services.routesDbRole, password, &error))
            << error.toStdString();
        ASSERT_TRUE(sim::PostgresCluster::writePassFile(services.routesDbPassFile, "routes_db", services.routesDbRole,
                                                        password, &error))
            << error.toStdString();
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther | QFile::ExeOwner;
        ASSERT_EQ(int(QFile::permissions(services.routesDbPassFile) & others), 0);
        // A long comment: a statement of the dump that a crafted one of the same length replaces.
        ASSERT_TRUE(sql("SET ROLE " + services.routesDbRole +
                        ";"
                        "CREATE TABLE routes (id int PRIMARY KEY, name text);"
                        "COMMENT ON TABLE routes IS '" +
                        QString(300, 'c') +
                        "';"
                        "INSERT INTO routes VALUES (1, 'Harbour'), (2, 'Fairway'), (3, 'Anchorage');"));
        services.routesDbPort = m_server->port();
        services.processLimitMs = kPostgresWaitMs;
        LocalServices::setCurrent(services);
    }
    void TearDown() override
    {
        m_server.reset();
        if (!IsSkipped())
            BackupFixture::TearDown();
    }

    bool sql(const QString& statements, QByteArray* output = nullptr)
    {
        QString error;
        const bool ok = m_server->sql("routes_db", statements, output, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    QByteArray rows()
    {
        QByteArray out;
        sql("SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM routes;", &out);
        return out.trimmed();
    }
    std::vector<int> restore(Backup& backup, StatusLog& log, const QString& archive)
    {
        log.restore.clear();
        backup.restoreBackup(archive);
        EXPECT_TRUE(testsupport::waitFor([&] { return log.restore.size() == 2; }, kPostgresWaitMs));
        return log.restore;
    }

    // The archive with its routes dump changed by `change`, under `name` on the medium.
    QString withDump(const QString& archive, const QString& name, const std::function<void(QByteArray&)>& change)
    {
        const QString unpacked = root("unpacked-" + name);
        EXPECT_EQ(Archiver().extractArchive(archive.toStdWString(), unpacked.toStdWString(), {}), 0);
        QByteArray dump = fileBytes(unpacked + "/Routes/Routes");
        change(dump);
        EXPECT_TRUE(putFile(unpacked + "/Routes/Routes", dump));
        const QString changed = root("media/" + name);
        EXPECT_EQ(Archiver().archiveDirectory(unpacked.toStdWString(), changed.toStdWString(), true, {}), 0);
        return changed;
    }
    // A backup of the four kinds by the service set up as the console sets it up; its archive.
    QString made(Backup& backup, StatusLog& log)
    {
        backup.setApplicationPaths(applicationPaths);
        EXPECT_TRUE(backup.makeBackup({Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts}));
        // The archive is announced just after the status, from the worker: wait for both.
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return log.make.size() == 2 && (log.make.back() != Backup::Succeeded || !log.found.empty()); },
            kPostgresWaitMs));
        EXPECT_EQ(log.make.back(), Backup::Succeeded);
        return log.found.empty() ? QString() : log.found.back().absoluteFilePath();
    }

    QTemporaryDir m_serverDir;
    std::unique_ptr<sim::PostgresCluster> m_server;
};

TEST_F(BackupPostgresTest, TheRowsComeBackAndACorruptedDumpChangesNothing)
{
    Backup backup;
    StatusLog log(backup);
    const QString archive = made(backup, log);
    ASSERT_FALSE(archive.isEmpty());

    ASSERT_TRUE(sql("DELETE FROM routes WHERE id > 1;"));
    EXPECT_EQ(rows(), "1:Harbour");
    EXPECT_EQ(restore(backup, log, archive), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(rows(), "1:Harbour,2:Fairway,3:Anchorage");

    // The same archive with a damaged dump: the database refuses it whole.
    const QString damaged = withDump(archive, "100000-01012025_1.tar", [](QByteArray& dump) {
        ASSERT_GT(dump.size(), 200);
        dump.replace(dump.size() / 2, dump.size() / 4, QByteArray(dump.size() / 4, '\x55'));
    });
    ASSERT_TRUE(sql("UPDATE routes SET name = 'Changed' WHERE id = 2;"));
    const auto before = live();
    EXPECT_EQ(restore(backup, log, damaged), (std::vector<int>{Backup::Started, Backup::Failed}));
    EXPECT_EQ(rows(), "1:Harbour,2:Changed,3:Anchorage");
    EXPECT_EQ(live(), before);
}

}  // namespace

// A dump is a list of statements the server runs: one replaced by a program's run (same length, so
// that the dump stays well-formed) is refused, as the database's owner may run no program.
TEST_F(BackupPostgresTest, ACraftedDumpRunsNoProgramOnTheServer)
{
    Backup backup;
    StatusLog log(backup);
    const QString archive = made(backup, log);
    ASSERT_FALSE(archive.isEmpty());
    // Where the server's account may write.
    const QString mark = m_serverDir.path() + "/ran";
    const QString crafted = withDump(archive, "110000-01012025_1.tar", [&](QByteArray& dump) {
        const int start = dump.indexOf("COMMENT ON TABLE public.routes IS");
        const int end = dump.indexOf(';', start);
        ASSERT_GT(start, 0);
        ASSERT_GT(end, start);
        QByteArray statement = "COPY (SELECT 1) TO PROGRAM 'touch " + mark.toUtf8() + "';";
        ASSERT_LE(statement.size(), end + 1 - start);
        statement += QByteArray(end + 1 - start - statement.size(), ' ');
        dump.replace(start, statement.size(), statement);
    });
    const auto before = live();
    EXPECT_EQ(restore(backup, log, crafted), (std::vector<int>{Backup::Started, Backup::Failed}));
    EXPECT_FALSE(QFileInfo::exists(mark)) << "the dump ran a program on the server";
    EXPECT_EQ(rows(), "1:Harbour,2:Fairway,3:Anchorage");
    EXPECT_EQ(live(), before);
}

// A host that ends while its cluster is being made does not wait for the programs: each one still
// running is stopped and fails, and the cut-short cluster has no server left behind.
TEST(PostgresClusterTest, AnAbandonedBringUpStopsItsProgram)
{
    QString missing;
    if (!sim::PostgresCluster::available(&missing))
        GTEST_SKIP() << "PostgreSQL 15 is not installed (" << missing.toStdString() << " missing)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::PostgresCluster cluster(dir.path());
    std::atomic<bool> abandon{true};
    cluster.setAbandon(&abandon);
    QString error;
    EXPECT_FALSE(cluster.start(&error));
    EXPECT_EQ(error, "initdb: abandoned");
    EXPECT_EQ(cluster.servingPort(), 0);
}
