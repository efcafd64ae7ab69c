// Restores and runs killed for real: a child of this program restores (or makes) a backup and is
// SIGKILLed right after its n-th rename, or by the routes database's program; the next start
// (`Backup::recover`, which the core calls before it reads anything, even once the platform has
// laid out fresh trees for the missing ones, then the database's part once the service has its
// paths) leaves every live tree and the database as they were and no copy behind. Also the
// journal's other outcomes: a swap the database had taken is finished, a journal naming paths of
// no restore touches nothing.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <signal.h>

#include "BackupFixture.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

namespace backuprecoverytest {

using namespace backuptest;

constexpr int kWaitMs = 60000;
constexpr const char* kRootVariable = "ECS_BACKUP_KILL_ROOT";
constexpr const char* kRenameVariable = "ECS_BACKUP_KILL_AT_RENAME";
constexpr const char* kArchiveVariable = "ECS_BACKUP_KILL_ARCHIVE";
constexpr const char* kChildTest = "BackupRecoveryChild.RestoresOrBacksUpUntilItIsKilled";

// The live paths of the fixture as `BackupFixture` lays them out under `root`.
SystemPaths pathsUnder(const QString& root)
{
    SystemPaths paths;
    paths.chartEngineDataDir = root + "/sdk/";
    paths.mediaRoot = root + "/media";
    paths.tempDir = root + "/tmp/";
    return paths;
}

korvel::application_settings::ApplicationPaths applicationPathsUnder(const QString& root)
{
    korvel::application_settings::ApplicationPaths paths;
    paths.configRoot = (root + "/config").toStdString();
    paths.dataDir = (root + "/data").toStdString();
    return paths;
}

// Whether the process is gone (a zombie nobody reaps counts as gone).
bool processGone(const QString& pid)
{
    QFile stat("/proc/" + pid + "/stat");
    if (pid.isEmpty() || !stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) == "Z";
}

class BackupRecoveryTest : public BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        backup = std::make_unique<Backup>();
        log = std::make_unique<StatusLog>(*backup);
        backup->setApplicationPaths(applicationPaths);
        restored = live();
        ASSERT_TRUE(backup->makeBackup({Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts}));
        // The archive is announced just after the status, from the worker: wait for both.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return log->make.size() == 2 && (log->make.back() != Backup::Succeeded || !log->found.empty()); },
            kWaitMs));
        ASSERT_EQ(log->make.back(), Backup::Succeeded);
        archive = log->found.back().absoluteFilePath();
        seed("kept");
        setDatabase("kept");
        kept = live();
    }
    void TearDown() override
    {
        backup.reset();
        BackupFixture::TearDown();
    }

    // Runs the child; true when it ended by SIGKILL. `killAt` 0: no rename kills it; an empty
    // archive makes it back up instead.
    bool childKilled(int killAt, const QString& archivePath)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kRootVariable, m_root.path());
        environment.insert(kRenameVariable, QString::number(killAt));
        environment.insert(kArchiveVariable, archivePath);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + kChildTest});
        if (!child.waitForFinished(testsupport::scaled(kWaitMs))) {
            child.kill();
            child.waitForFinished(testsupport::scaled(10000));
            ADD_FAILURE() << "the child did not end";
            return false;
        }
        return child.exitStatus() == QProcess::CrashExit;
    }
    // The program the fake database started and told to kill its caller, once it has ended.
    bool databaseProgramEnded(const char* program)
    {
        const QString pid = QString::fromLatin1(fileBytes(root(QString("bin/.") + program + ".pid")).trimmed());
        QFile::remove(root(QString("bin/.") + program + ".pid"));
        return testsupport::waitFor([&] { return processGone(pid); }, kWaitMs);
    }
    // What the platform does at a start before the module loads: a fresh tree (or file) for each
    // one that is missing.
    void layOutMissingTrees()
    {
        for (const char* tree : {"sdk/geodatabase", "sdk/enc_storage", "sdk/mariner_objects", "sdk/manual_updates",
                                 "data/Users", "config/application-ecs"}) {
            if (!QFileInfo::exists(root(tree))) {
                ASSERT_TRUE(putFile(root(tree) + "/fresh", "first start"));
            }
        }
        if (!QFileInfo::exists(root("config/sensor_manager/sensors.json"))) {
            ASSERT_TRUE(putFile(root("config/sensor_manager/sensors.json"), "first start"));
        }
    }
    // The database's part of an interrupted restore, settled by the service once it has its paths.
    void settleDatabase()
    {
        Backup next;
        next.setDatabaseRetryInterval(std::chrono::milliseconds(10));
        next.setApplicationPaths(applicationPaths);
        EXPECT_TRUE(
            testsupport::waitFor([&] { return !next.databasePending() && !next.restoreInProgress(); }, kWaitMs));
    }
    // What a restore or run leaves beside the live data, in the data directory and the temporary
    // root (the live trees' own leftovers show in `live`).
    QStringList leftovers() const
    {
        QStringList found = QDir(root("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        found.removeAll("Users");
        found.removeAll("Backups");
        found += QDir(root("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return found;
    }

    std::unique_ptr<Backup> backup;
    std::unique_ptr<StatusLog> log;
    QString archive;
    QMap<QString, QByteArray> restored, kept;
};

// The child: restores the archive (or makes a backup when none is named) and is killed by its own
// hand right after its n-th rename; the database's programs may kill it too.
TEST(BackupRecoveryChild, RestoresOrBacksUpUntilItIsKilled)
{
    const QString rootDir = qEnvironmentVariable(kRootVariable);
    if (rootDir.isEmpty())
        GTEST_SKIP() << "runs only as the child of BackupRecoveryTest";
    ScopedSystemPaths paths(pathsUnder(rootDir));
    Backup backup;
    StatusLog log(backup);
    backup.setApplicationPaths(applicationPathsUnder(rootDir));
    const int killAt = qEnvironmentVariableIntValue(kRenameVariable);
    int renames = 0;
    backup.setRename([&](const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
        std::filesystem::rename(from, to, error);
        if (++renames == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    const QString archive = qEnvironmentVariable(kArchiveVariable);
    if (archive.isEmpty()) {
        ASSERT_TRUE(backup.makeBackup({Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts}));
        ASSERT_TRUE(testsupport::waitFor([&] { return log.make.size() == 2; }, kWaitMs));
    } else {
        backup.restoreBackup(archive);
        ASSERT_TRUE(testsupport::waitFor([&] { return log.restore.size() == 2; }, kWaitMs));
    }
}

TEST_F(BackupRecoveryTest, AKillAtAnyStepOfARestoreLeavesTheOldDataAfterTheNextStart)
{
    ASSERT_NE(restored, kept);
    // Seven live paths, two renames each: the geodatabase, enc_storage, Users, application-ecs,
    // sensors.json, mariner_objects, manual_updates; then the database takes the dump.
    for (int killAt = 1; killAt <= 14; ++killAt) {
        SCOPED_TRACE("killed after rename " + std::to_string(killAt));
        ASSERT_TRUE(childKilled(killAt, archive));
        layOutMissingTrees();
        Backup::recover(applicationPaths);
        EXPECT_EQ(live(), kept);
        EXPECT_EQ(leftovers(), QStringList());
    }
    // The trees are in when the database takes the dump: the next start puts them back, and the
    // database once the service has its paths, whatever it took.
    struct DatabaseKill
    {
        const char* what;
        const char* restoreMode;
        QByteArray databaseAtKill;
    };
    const DatabaseKill databaseKills[] = {
        {"killed while the database takes the dump", "killcaller ok", "kept"},
        {"killed once the database has taken the dump", "donekillcaller ok", "routes"},
    };
    for (const DatabaseKill& c : databaseKills) {
        SCOPED_TRACE(c.what);
        setMode("ok", c.restoreMode);
        ASSERT_TRUE(childKilled(0, archive));
        // The database's program dies with the module: it never takes a dump behind the trees.
        if (QFileInfo::exists(root("bin/.pg_restore.pid"))) {
            EXPECT_TRUE(databaseProgramEnded("pg_restore"));
        }
        EXPECT_EQ(database(), c.databaseAtKill);
        layOutMissingTrees();
        Backup::recover(applicationPaths);
        EXPECT_EQ(live(), kept);
        settleDatabase();
        EXPECT_EQ(database(), "kept");
        EXPECT_EQ(leftovers(), QStringList());
    }
    {
        SCOPED_TRACE("not killed");
        setMode("ok", "ok");
        ASSERT_FALSE(childKilled(0, archive));
        Backup::recover(applicationPaths);
        EXPECT_EQ(live(), restored);
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(database(), "routes");
    }
}

TEST_F(BackupRecoveryTest, AKilledRunLeavesNoWorkingCopyAfterTheNextStart)
{
    setMode("killcaller", "ok");
    ASSERT_TRUE(childKilled(0, QString()));
    EXPECT_TRUE(databaseProgramEnded("pg_dump"));
    ASSERT_EQ(QDir(root("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the run's working copy";
    // Only the module's own working directories go.
    for (const char* foreign : {"tmp/backup-abc123/x", "tmp/ecs-backup-abc1234/x", "tmp/ecs-restore-x/x"})
        ASSERT_TRUE(putFile(root(foreign), "not ours"));
    ASSERT_TRUE(QDir().mkpath(root("outside")));
    ASSERT_TRUE(QFile::link(root("outside"), root("tmp/ecs-backup-link12")));
    Backup::recover(applicationPaths);
    EXPECT_EQ(QDir(root("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"backup-abc123", "ecs-backup-abc1234", "ecs-backup-link12", "ecs-restore-x"}));
    EXPECT_TRUE(QDir(root("outside")).exists());
    EXPECT_EQ(QDir(root("data/Backups")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(archive).fileName()});
}

// The configuration is aside when the kill comes (rename 7): the next start of the module reads
// the settings the console had, not the factory defaults.
TEST_F(BackupRecoveryTest, TheModuleStartsOnItsOwnSettingsAfterAKillInTheSwap)
{
    const QString ecs = root("config/application-ecs/current_config/ecs.json");
    ASSERT_TRUE(putFile(ecs, R"({"LEFT_WIDGET_WIDTH": 321})"));
    kept = live();
    ASSERT_TRUE(childKilled(7, archive));
    ASSERT_FALSE(QFileInfo::exists(root("config/application-ecs"))) << "the configuration is aside";

    testsupport::HostEnv env;
    env.paths.setApplicationPaths(applicationPaths);
    env.initializeCore();
    korvel::ecs::settings::Settings* settings = env.app->GetSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->ecsSettings()->getSetting(korvel::ecs::settings::EcsSettings::LEFT_WIDGET_WIDTH).toInt(), 321);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(BackupRecoveryTest, ASwapTheDatabaseTookIsFinishedAndAForeignJournalTouchesNothing)
{
    // The layout a kill leaves once the database has the dump: the restored trees in place, the
    // old ones aside, the journal saying "commit".
    const QString geodatabase = root("sdk/geodatabase");
    const QString aside = root("sdk/.geodatabase.restore-old-1-1-1");
    ASSERT_TRUE(QDir().rename(geodatabase, aside));
    ASSERT_TRUE(putFile(geodatabase + "/db.bin", "restored"));
    const auto journal = [&](const char* phase, const QString& live, const QString& old) {
        const QString text =
            QString(R"({"phase": "%1", "items": [{"live": "%2", "staged": "%3", "old": "%4",
                                      "hadLive": true}]})")
                .arg(phase, live, QFileInfo(live).path() + "/." + QFileInfo(live).fileName() + ".restore-new-1-1-1",
                     old);
        return putFile(root("data/") + Backup::kRestoreJournalName, text.toUtf8());
    };
    ASSERT_TRUE(journal("commit", geodatabase, aside));
    Backup::recover(applicationPaths);
    EXPECT_EQ(fileBytes(geodatabase + "/db.bin"), "restored");
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_EQ(leftovers(), QStringList());

    // A journal that names a path no restore replaces is kept aside, and nothing is removed.
    ASSERT_TRUE(putFile(root("victim/keep"), "x"));
    ASSERT_TRUE(journal("swap", root("victim"), root(".victim.restore-old-1-1-1")));
    const auto before = live();
    Backup::recover(applicationPaths);
    EXPECT_EQ(fileBytes(root("victim/keep")), "x");
    EXPECT_EQ(live(), before);
    const QStringList left = leftovers();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(Backup::kRestoreJournalName + ".corrupt-")) << left[0].toStdString();
}

}  // namespace backuprecoverytest
