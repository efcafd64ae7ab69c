// The routes kind against a real PostgreSQL 15 server on a private cluster: a backup, the rows
// dropped, a restore brings them back; a corrupted dump is refused in one transaction and the
// rows stay. Skips when the server's programs are not installed.
#include <gtest/gtest.h>

#include <QTest>

#include "BackupFixture.h"
#include "PostgresCluster.h"
#include "system/archive/Archiver.h"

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
        ASSERT_TRUE(m_server->createDatabase("routes_db", &error)) << error.toStdString();
        ASSERT_TRUE(sql("CREATE TABLE routes (id int PRIMARY KEY, name text);"
                        "INSERT INTO routes VALUES (1, 'Harbour'), (2, 'Fairway'), (3, 'Anchorage');"));
        LocalServices services = LocalServices::current();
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.restore.size() == 2; }, kPostgresWaitMs));
        return log.restore;
    }

    QTemporaryDir m_serverDir;
    std::unique_ptr<sim::PostgresCluster> m_server;
};

TEST_F(BackupPostgresTest, TheRowsComeBackAndACorruptedDumpChangesNothing)
{
    Backup backup;
    StatusLog log(backup);
    backup.setApplicationPaths(applicationPaths);
    ASSERT_TRUE(backup.makeBackup({Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.make.size() == 2; }, kPostgresWaitMs));
    ASSERT_EQ(log.make.back(), Backup::Succeeded);
    const QString archive = log.found.back().absoluteFilePath();

    ASSERT_TRUE(sql("DELETE FROM routes WHERE id > 1;"));
    EXPECT_EQ(rows(), "1:Harbour");
    EXPECT_EQ(restore(backup, log, archive), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(rows(), "1:Harbour,2:Fairway,3:Anchorage");

    // The same archive with a damaged dump: the database refuses it whole.
    const QString unpacked = root("unpacked");
    ASSERT_EQ(Archiver().extractArchive(archive.toStdWString(), unpacked.toStdWString(), {}), 0);
    QByteArray dump = fileBytes(unpacked + "/Routes/Routes");
    ASSERT_GT(dump.size(), 200);
    dump.replace(dump.size() / 2, dump.size() / 4, QByteArray(dump.size() / 4, '\x55'));
    ASSERT_TRUE(putFile(unpacked + "/Routes/Routes", dump));
    const QString damaged = root("media/100000-01012025_1.tar");
    ASSERT_EQ(Archiver().archiveDirectory(unpacked.toStdWString(), damaged.toStdWString(), true, {}), 0);
    ASSERT_TRUE(sql("UPDATE routes SET name = 'Changed' WHERE id = 2;"));
    const auto before = live();
    EXPECT_EQ(restore(backup, log, damaged), (std::vector<int>{Backup::Started, Backup::Failed}));
    EXPECT_EQ(rows(), "1:Harbour,2:Changed,3:Anchorage");
    EXPECT_EQ(live(), before);
}

}  // namespace
