// A restore in the demo host SIGKILLed at each of its renames, then the host started again on the
// same configuration, as a console that lost power and came back: every tree the restore replaces
// and the routes database are wholly the officer's again (or wholly the archive's, once the
// restore was recorded as done), even though the host lays out fresh trees for missing ones before
// the module starts; nothing of the restore stays behind, and the database server the killed host
// left running is taken over and stopped with the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <csignal>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "HostRun.h"

ECS_STARTS_THREADS;

namespace hostrestoretest {

// A run of the host or a tool on a quiet machine; waits stretch it with the load.
constexpr int kRunMs = 60000;
constexpr const char* kPsql = "/usr/lib/postgresql/15/bin/psql";
constexpr const char* kPostgres = "/usr/lib/postgresql/15/bin/postgres";
// The trees a restore replaces, as the demo host lays them out under --config.
const char* const kTrees[] = {
    "system/usr/share/rerizo-sdk/geodatabase",
    "system/usr/share/rerizo-sdk/enc_storage",
    "system/usr/share/rerizo-sdk/mariner_objects",
    "system/usr/share/rerizo-sdk/manual_updates",
    "data/Users",
    "config/application-ecs",
};
constexpr const char* kOfficersRows = "1:Harbour approach,2:Coastal passage,3:Officer's own";
constexpr const char* kArchivedRows = "1:Harbour approach,2:Coastal passage";

// One run of the demo host on a configuration, read as it goes.
class HostRun
{
public:
    HostRun(const QString& config, const QStringList& extra, const QProcessEnvironment& added = {})
    {
        hostrun::startOnConfig(m_host, config, QStringList{"--no-nmea", "--no-navtex", "--no-peer"} + extra, added);
    }
    ~HostRun()
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(kRunMs));
        }
    }
    // Reads until the output holds every text, holds `failure`, or the host ends.
    bool readUntil(const QStringList& texts, const QString& failure = {})
    {
        const auto all = [&] {
            return std::all_of(texts.begin(), texts.end(), [&](const QString& t) { return m_output.contains(t); });
        };
        const auto failed = [&] { return !failure.isEmpty() && m_output.contains(failure); };
        while (!all() && !failed() &&
               (m_host.waitForReadyRead(testsupport::scaled(kRunMs)) || m_host.bytesAvailable() > 0))
            m_output += QString::fromLocal8Bit(m_host.readAll());
        return all();
    }
    bool end(bool terminate)
    {
        if (terminate)
            testsupport::signalProcess(m_host.processId(), SIGTERM);
        const bool ended = m_host.waitForFinished(testsupport::scaled(kRunMs));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        return ended;
    }
    bool killed() const { return m_host.exitStatus() == QProcess::CrashExit; }
    int exitCode() const { return m_host.exitCode(); }
    const QString& output() const { return m_output; }
    // The port of the routes database the run's last line about it names; 0 without one.
    int databasePort() const
    {
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("routes database on port (\\d+)")).globalMatch(m_output);
        int port = 0;
        while (it.hasNext())
            port = it.next().captured(1).toInt();
        return port;
    }

private:
    QProcess m_host;
    QString m_output;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each file and directory of the trees with a digest of its content; the trees under `config`, or
// where `placed` says they are (an extracted archive).
std::map<std::string, std::string> treeDigests(const QString& config, const QMap<QString, QString>& placed = {})
{
    std::map<std::string, std::string> all;
    for (const char* tree : kTrees) {
        const QString root = placed.value(tree, config + "/" + tree);
        all[tree] = QFileInfo(root).isDir() ? "dir" : "missing";
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The module's own running state (own ship's last place, the page open), which every
            // run writes: not what a restore is judged by.
            if (it.fileName() == QLatin1String("common_data.json"))
                continue;
            all[(QString(tree) + "/" + QDir(root).relativeFilePath(path)).toStdString()] =
                it.fileInfo().isDir()
                    ? "dir"
                    : QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1).toHex().toStdString();
        }
    }
    return all;
}

// What a restore leaves beside the trees: its copies, its journal, its dump of the database.
QStringList restoreLeftovers(const QString& config)
{
    QStringList found;
    for (const char* dir : {"system/usr/share/rerizo-sdk", "data", "config"}) {
        for (const QString& name :
             QDir(config + "/" + dir)
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (name.startsWith(".restore-") || name.contains(".restore-new-") || name.contains(".restore-old-"))
                found << QString(dir) + "/" + name;
        }
    }
    return found;
}

bool plantMarks(const QString& config, const QByteArray& text)
{
    for (const char* tree : kTrees) {
        QFile mark(config + "/" + tree + "/officer-mark");
        if (!mark.open(QIODevice::WriteOnly) || mark.write(text) != text.size())
            return false;
    }
    return true;
}

// SQL on the routes database as the cluster's superuser, over its socket.
QByteArray routesSql(const QString& config, int port, const QString& statement)
{
    QProcess psql;
    psql.setWorkingDirectory(config + "/postgres");
    psql.start("runuser", {"-u", "postgres", "--", kPsql, "-h", config + "/postgres", "-p", QString::number(port), "-U",
                           "postgres", "-d", "routes_db", "-qtA", "-v", "ON_ERROR_STOP=1", "-c", statement});
    psql.waitForFinished(testsupport::scaled(kRunMs));
    return psql.exitCode() == 0 ? psql.readAllStandardOutput().trimmed()
                                : "psql failed: " + psql.readAllStandardError();
}

QString routeRows(const QString& config, int port)
{
    return QString::fromUtf8(
        routesSql(config, port, "SELECT string_agg(id || ':' || name, ',' ORDER BY id) FROM routes"));
}

// Server processes that serve the cluster of the configuration.
QStringList servers(const QString& config)
{
    QStringList found;
    const QByteArray data = QFile::encodeName(config + "/postgres/data");
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray line = readAll("/proc/" + pid + "/cmdline");
        if (line.startsWith(kPostgres) && line.contains(data))
            found << pid;
    }
    return found;
}

struct KillPoint
{
    const char* name;
    const char* rename;  // what the preloaded library kills at (ECS_KILL_AT_RENAME)
    bool restored;  // the restore was recorded as done: the archive's data stays
    bool databaseTaken = false;  // the database may have taken the archive's dump: it is put back
};

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << point.name;
}

// A configuration with a backup of the data marked "archived", whose trees are then marked
// "officer's" and whose database has gained a row: made once, copied for each kill.
class HostRestoreTest : public ::testing::TestWithParam<KillPoint>
{
protected:
    static void SetUpTestSuite()
    {
        if (!QFileInfo(kPsql).isExecutable())
            return;
        s_template = std::make_unique<QTemporaryDir>();
        // The server's account enters the configuration.
        QFile::setPermissions(s_template->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther);
        const QString config = s_template->path();
        {
            HostRun layout(config, {"--exit-after", "0"});
            if (!layout.end(false) || layout.exitCode() != 0 || !plantMarks(config, "archived"))
                return fail("laying out the configuration", layout.output());
        }
        HostRun backup(config, {"--open-page", "Settings/Backup/demo"});
        if (!backup.readUntil({"backup demo: export done"}) || !backup.output().contains("backup demo: backup made"))
            return fail("making the backup", backup.output());
        const QByteArray added =
            routesSql(config, backup.databasePort(), "INSERT INTO routes VALUES (3, 'Officer''s own')");
        if (!backup.end(true) || backup.exitCode() != 0 || !added.isEmpty() || !plantMarks(config, "officer's"))
            return fail("changing the data after the backup", backup.output() + added);
        // What the archive holds, where the restore puts it.
        const QString archive = QDir(config + "/data/Backups").entryInfoList({"*.tar"}).value(0).absoluteFilePath();
        const QString unpacked = config + "/unpacked";
        QProcess tar;
        tar.start("tar", {"-xzf", archive, "-C", (QDir().mkpath(unpacked), unpacked)});
        if (!tar.waitForFinished(testsupport::scaled(kRunMs)) || tar.exitCode() != 0)
            return fail("reading the archive", archive + tar.readAllStandardError());
        s_archived = treeDigests(unpacked, {{kTrees[0], unpacked + "/Charts/geodatabase"},
                                            {kTrees[1], unpacked + "/Charts/enc_storage"},
                                            {kTrees[2], unpacked + "/UserCharts/mariner_objects"},
                                            {kTrees[3], unpacked + "/UserCharts/manual_updates"},
                                            {kTrees[4], unpacked + "/Charts/Users"},
                                            {kTrees[5], unpacked + "/Configs/application-ecs"}});
        QDir(unpacked).removeRecursively();
        s_ready = true;
    }
    static void TearDownTestSuite() { s_template.reset(); }
    static void fail(const char* step, const QString& output)
    {
        s_failure = QString("%1 failed:\n%2").arg(step, output).toStdString();
    }

    void SetUp() override
    {
        if (!QFileInfo(kPsql).isExecutable())
            GTEST_SKIP() << "PostgreSQL 15 is not installed";
        ASSERT_TRUE(s_ready) << s_failure;
        ASSERT_TRUE(m_config.isValid());
        QFile::setPermissions(m_config.path(), QFile::permissions(s_template->path()));
        QProcess copy;
        copy.start("cp", {"-a", s_template->path() + "/.", m_config.path()});
        ASSERT_TRUE(copy.waitForFinished(testsupport::scaled(kRunMs)) && copy.exitCode() == 0);
    }

    static std::unique_ptr<QTemporaryDir> s_template;
    static std::map<std::string, std::string> s_archived;
    static bool s_ready;
    static std::string s_failure;
    QTemporaryDir m_config;
};

std::unique_ptr<QTemporaryDir> HostRestoreTest::s_template;
std::map<std::string, std::string> HostRestoreTest::s_archived;
bool HostRestoreTest::s_ready = false;
std::string HostRestoreTest::s_failure;

TEST_P(HostRestoreTest, TheNextStartLeavesEveryTreeAndTheDatabaseWhollyOldOrWhollyNew)
{
    const KillPoint point = GetParam();
    const QString config = m_config.path();
    const auto officers = treeDigests(config);
    ASSERT_NE(officers, s_archived);

    QProcessEnvironment kill;
    kill.insert("LD_PRELOAD", QStringLiteral(ECS_KILL_AT_RENAME_LIBRARY));
    kill.insert("ECS_KILL_AT_RENAME", point.rename);
    // A sanitizer's runtime would otherwise insist on coming first.
    kill.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + qEnvironmentVariable("ASAN_OPTIONS"));
    {
        HostRun restore(config, {"--open-page", "Settings/Backup/restore"}, kill);
        // A page that finds nothing to restore never reaches the kill: said at once.
        ASSERT_TRUE(restore.readUntil({"backup demo: restoring"}, "backup demo: nothing to restore"))
            << restore.output().toStdString();
        ASSERT_TRUE(restore.end(false)) << restore.output().toStdString();
        ASSERT_TRUE(restore.killed()) << "never reached: " << restore.output().toStdString();
    }
    // The killed host's server goes on serving; the next start takes it over.
    EXPECT_EQ(servers(config).size(), 1);

    HostRun next(config, {});
    QStringList settled{"routes database on port"};
    if (point.databaseTaken)
        settled << "the routes database is back as it was before the interrupted restore";
    const bool done = next.readUntil(settled);
    const QString rows = routeRows(config, next.databasePort());
    ASSERT_TRUE(next.end(true));
    ASSERT_TRUE(done) << next.output().toStdString();
    EXPECT_EQ(next.exitCode(), 0) << next.output().toStdString();

    EXPECT_EQ(treeDigests(config), point.restored ? s_archived : officers);
    EXPECT_EQ(rows.toStdString(), point.restored ? kArchivedRows : kOfficersRows);
    EXPECT_EQ(restoreLeftovers(config), QStringList());
    EXPECT_EQ(servers(config), QStringList()) << "the server stops with the host that took it over";
}

// Six trees, two renames each (the live one aside, the archived one in); the journal is written
// before the first of them, when the database's part begins and when the restore is done.
const KillPoint kKillPoints[] = {
    {"BeforeTheJournal", "1:before:/.restore-journal.json$:\"swap\"", false},
    {"Rename1", "1:after:.restore-new-|.restore-old-", false},
    {"Rename2", "2:after:.restore-new-|.restore-old-", false},
    {"Rename3", "3:after:.restore-new-|.restore-old-", false},
    {"Rename4", "4:after:.restore-new-|.restore-old-", false},
    {"Rename5", "5:after:.restore-new-|.restore-old-", false},
    {"Rename6", "6:after:.restore-new-|.restore-old-", false},
    {"Rename7", "7:after:.restore-new-|.restore-old-", false},
    {"Rename8", "8:after:.restore-new-|.restore-old-", false},
    {"Rename9", "9:after:.restore-new-|.restore-old-", false},
    {"Rename10", "10:after:.restore-new-|.restore-old-", false},
    {"Rename11", "11:after:.restore-new-|.restore-old-", false},
    {"Rename12", "12:after:.restore-new-|.restore-old-", false},
    // The database has taken the archive's dump; the journal does not say so yet.
    {"DatabaseRestoredNotRecorded", "1:before:/.restore-journal.json$:\"commit\"", false, true},
    {"RestoreRecorded", "1:after:/.restore-journal.json$:\"commit\"", true},
};

INSTANTIATE_TEST_SUITE_P(KillPoints, HostRestoreTest, ::testing::ValuesIn(kKillPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return info.param.name; });

}  // namespace hostrestoretest
