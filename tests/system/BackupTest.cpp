// The backup service: runs with every data kind, the archive's name and layout, refusals and
// failing dumps that leave no archive; restores that are all or nothing (every failure leaves the
// live trees byte-identical); exports, deletes, searches and shutting down under way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupFixture.h"
#include "FakeLogger.h"
#include "common/HostileFiles.h"
#include "common/ScopedZone.h"
#include "common/TestSupport.h"
#include "core/utils/FileReader.h"
#include "system/archive/Archiver.h"

ECS_STARTS_THREADS;

namespace {

using namespace backuptest;
using korvel::ecs::Archiver;
using testsupport::Hostile;
using testsupport::PipeWatch;
using testsupport::plantHostile;

// Upper bound for one wait. It lies far above the process limits of 1000 to 3000 ms that tests set
// below, so a hanging dump is ended by its own limit before the wait gives up.
constexpr int kBackupWaitMs = 60000;
const std::vector<Backup::BackupData> kAllKinds{Backup::Charts, Backup::Configs, Backup::Routes, Backup::UserCharts};

// The fixture leaves the application paths unset, because one test needs the service without them;
// a test that backs up sets them itself.
class BackupTest : public BackupFixture
{
protected:
    // The log is attached before any call reaches the service, so no status of a first run can be
    // missed.
    void SetUp() override
    {
        BackupFixture::SetUp();
        backup = std::make_unique<Backup>();
        // The function reads the member at each call, so moving `clock` is enough to change the
        // next archive's name.
        backup->setClock([this] { return clock; });
        log = std::make_unique<StatusLog>(*backup);
    }
    // The service goes before the fixture cleans up: its destructor waits for work under way, so
    // no worker still uses the tree while it is taken down.
    void TearDown() override
    {
        backup.reset();
        BackupFixture::TearDown();
    }

    // A finished run's archive, or empty.
    QString makeOne(const std::vector<Backup::BackupData>& kinds = kAllKinds)
    {
        // The log grows over a whole test, so both counts are taken before the run starts. With
        // two statuses already there from an earlier run, the wait below is for the fourth.
        const size_t before = log->make.size();
        const size_t foundBefore = log->found.size();
        if (!backup->makeBackup(kinds))
            return {};
        // The archive is announced just after the status, from the worker: wait for both.
        if (!testsupport::waitFor(
                [&] {
                    // A failed run announces no archive, so its second status ends the wait. After
                    // a success `found` must have grown as well, or `found.back()` would still be
                    // the previous run's archive.
                    return log->make.size() >= before + 2 &&
                           (log->make.back() != Backup::Succeeded || log->found.size() > foundBefore);
                },
                kBackupWaitMs))
            return {};
        // Empty stands for a refused run, a timed-out wait and a failed run alike; a test that
        // must tell them apart looks at `log->make`.
        return log->make.back() == Backup::Succeeded && !log->found.empty() ? log->found.back().absoluteFilePath()
                                                                            : QString();
    }
    // Returns the statuses of this one restore, in order. The wait ends at the first last status
    // that is not `Started`, so it also ends for a restore that reports `Failed` without ever
    // starting.
    std::vector<int> restore(const QString& archive)
    {
        log->restore.clear();
        backup->restoreBackup(archive);
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return !log->restore.empty() && log->restore.back() != Backup::Started; }, kBackupWaitMs));
        return log->restore;
    }
    // Sorted, so that expected listings do not depend on the order in which entries were packed.
    QStringList names(const QString& archive)
    {
        std::vector<std::wstring> entries;
        Archiver().listArchive(archive.toStdWString(), entries);
        QStringList all;
        for (const auto& entry : entries)
            all << QString::fromStdWString(entry);
        all.sort();
        return all;
    }
    // Hidden entries count too, so a leftover whose name begins with a dot is not overlooked.
    bool tmpIsEmpty() const
    {
        return QDir(root("tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Gives the archive name 090501-03022025_1.tar: the time 09:05:01, then day 03, month 02 and
    // the year, then the version. Day and month differ, so swapping them would show.
    QDateTime clock = QDateTime(QDate(2025, 2, 3), QTime(9, 5, 1), Qt::UTC);
    std::unique_ptr<Backup> backup;
    std::unique_ptr<StatusLog> log;
};

TEST(BackupPathsTest, KeepsTheEightHostPathsInOrder)
{
    Backup backup;
    EXPECT_FALSE(backup.arePathsSet());
    EXPECT_TRUE(backup.applicationPaths().isEmpty());
    // Eight different values, so a path that is dropped or changes places with another shows in
    // the list below.
    korvel::application_settings::ApplicationPaths paths{"/p1", "/p2", "/p3", "/pw", "/cfg", "/shared", "/data", "/p8"};
    backup.setApplicationPaths(paths);
    EXPECT_TRUE(backup.arePathsSet());
    EXPECT_EQ(backup.applicationPaths(), QStringList({"/p1", "/p2", "/p3", "/pw", "/cfg", "/shared", "/data", "/p8"}));
}

TEST_F(BackupTest, ARunArchivesEveryKindUnderItsUtcNameAndLeavesNoTemporaries)
{
    // Tokyo is nine hours ahead of UTC: 09:05:01 UTC is 18:05:01 there, so a name built from local
    // time would begin with 180501 and fail the comparison below.
    testsupport::ScopedZone zone("Asia/Tokyo");
    EXPECT_FALSE(backup->makeBackup(kAllKinds)) << "no paths yet";
    backup->setApplicationPaths(applicationPaths);
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_EQ(archive, root("data/Backups/090501-03022025_1.tar"));
    EXPECT_EQ(log->make, (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(log->found.size(), 1u);
    // The layout inside the archive is by kind, not by live location: `Users` comes from the data
    // directory but stands under `Charts`, and sensors.json loses its sensor_manager directory.
    EXPECT_EQ(
        names(archive),
        QStringList({"Charts/Users/u.json", "Charts/enc_storage/cell.000", "Charts/geodatabase/db.bin",
                     "Charts/geodatabase/sub/index", "Configs/application-ecs/settings.json", "Configs/sensors.json",
                     "Routes/Routes", "UserCharts/manual_updates/mu.json", "UserCharts/mariner_objects/m.json"}));
    // Read back with the system's tar as well as the module's own reader. The `z` matters: the
    // content is gzip-compressed although the name ends in plain .tar.
    QProcess tar;
    tar.start("tar", {"-tzf", archive});
    ASSERT_TRUE(tar.waitForFinished(testsupport::scaled(kBackupWaitMs)));
    EXPECT_EQ(tar.exitCode(), 0);

    // The recorded list holds the program's four arguments followed by two environment settings,
    // hence the six entries.
    const auto dumps = runs("pg_dump");
    ASSERT_EQ(dumps.size(), 1u);
    const QStringList& argv = dumps[0];
    ASSERT_EQ(argv.size(), 6);
    // As the database's owner, no superuser.
    EXPECT_EQ(argv.mid(0, 3),
              QStringList({"--dbname=postgresql://routes_owner@127.0.0.1:5432/routes_db", "-Fc", "-f"}));
    // The dump goes into the run's working directory, whose name the test does not know, so only
    // the end of the path is compared.
    EXPECT_TRUE(argv[3].endsWith("/Routes/Routes"));
    // The password is the platform's password file's, never the module's or on a command line.
    EXPECT_EQ(argv.mid(4), QStringList({"PGPASSFILE=" + root("routes.pgpass"), "PGPASSWORD="}));
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_FALSE(QFileInfo::exists(archive + ".part"));
    EXPECT_FALSE(backup->makeInProgress());

    // Without sensors.json the archive has none.
    QFile::remove(root("config/sensor_manager/sensors.json"));
    // Without the extra second the run would aim at the name of the archive just made, and fail.
    clock = clock.addSecs(1);
    const QString without = makeOne();
    ASSERT_FALSE(without.isEmpty());
    EXPECT_FALSE(names(without).contains("Configs/sensors.json"));
}

// What stands in the backed-up trees and is no data (a pipe, a device, a link to nothing, a file
// larger than a backup keeps) is left out unread and told, and what the console kept aside stays
// unread: the run goes on with the rest, and no pipe is waited on.
TEST_F(BackupTest, APipeADeviceAFileTooLargeOrOneKeptAsideIsLeftOutAndTheRunGoesOn)
{
    backup->setApplicationPaths(applicationPaths);
    // Installed for the whole process, so the test can check that each file left out is named in
    // the log; the last line takes it out again.
    const auto logger = std::make_shared<sim::FakeLogger>();
    korvel::logger::LOG::setLogger(logger);
    struct Case
    {
        const char* what;
        const char* path;
        // Gets the full path, while `path` above is relative to the fixture's root; returns
        // whether the file could be planted.
        std::function<bool(const QString&)> plant;
    };
    // Binds kind and size into a planting function. The default size is 1 GiB; the too-large case
    // passes its own, one byte over the limit for an archived file.
    const auto hostile = [](Hostile kind, off_t size = off_t(1) << 30) {
        return [kind, size](const QString& path) { return plantHostile(path, kind, size); };
    };
    // The plants are spread over four live trees, so the rule is checked for charts, users and
    // configuration and not for one tree only.
    const Case cases[] = {
        {"a named pipe", "config/application-ecs/pipe.json", hostile(Hostile::Pipe)},
        {"a link to an endless device", "sdk/geodatabase/zero", hostile(Hostile::EndlessDevice)},
        {"a link to nothing", "data/Users/gone.json",
         [](const QString& path) { return QFile::link(path + ".missing", path); }},
        {"a file larger than a backup keeps", "sdk/enc_storage/huge.000",
         hostile(Hostile::TooLarge, korvel::ecs::filekinds::archivedFile.limit + 1)},
        {"a file kept aside", "config/application-ecs/settings.json.corrupt-20250101-000000-000",
         [](const QString& path) { return putFile(path, "{\"unreadable\""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rounds' archives stay in place, so each round needs a second of its own for a
        // free name.
        clock = clock.addSecs(1);
        ASSERT_TRUE(c.plant(root(c.path)));
        // Watching begins before the run, so an attempt to open the planted pipe at any point of
        // the run is recorded.
        PipeWatch pipes;
        pipes.watch(root(c.path));
        logger->clear();
        const QString archive = makeOne();
        const QStringList entries = names(archive);
        EXPECT_FALSE(archive.isEmpty()) << "the run went on";
        // An ordinary file must still be in the archive, which tells a run that skipped one entry
        // from one that gave up the tree.
        EXPECT_TRUE(entries.contains("Configs/application-ecs/settings.json"));
        // Compares the bare file name. For the file kept aside this is the long name with
        // .corrupt- in it, which the plain settings.json expected above does not match.
        EXPECT_FALSE(entries.join(" ").contains(QFileInfo(c.path).fileName())) << entries.join(" ").toStdString();
        EXPECT_TRUE(logger->contains(root(c.path).toStdString())) << "told";
        EXPECT_TRUE(pipes.opened().isEmpty());
        // The next round must meet its own plant alone.
        QFile::remove(root(c.path));
    }
    korvel::logger::LOG::setLogger({});
}

TEST_F(BackupTest, RunsThatCannotFinishFailAndLeaveNoArchive)
{
    backup->setApplicationPaths(applicationPaths);
    LocalServices services = LocalServices::current();
    // Short enough that the "hang" case ends soon, by the service's limit on a program's run time.
    services.processLimitMs = 1500;
    LocalServices::setCurrent(services);
    struct Case
    {
        const char* dump;
        const char* what;
    };
    // The first word is the mode for pg_dump, the second what the trace shows.
    const Case cases[] = {{"fail", "exit code 3"}, {"crash", "killed"}, {"empty", "empty dump"}, {"hang", "too slow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMode(c.dump, "ok");
        // Emptied so that the two statuses waited for are this round's.
        log->make.clear();
        ASSERT_TRUE(backup->makeBackup(kAllKinds));
        ASSERT_TRUE(testsupport::waitFor([&] { return log->make.size() >= 2; }, kBackupWaitMs));
        // The run is accepted and `makeBackup` returns true; the dump's failure comes only later,
        // as a status.
        EXPECT_EQ(log->make, (std::vector<int>{Backup::Started, Backup::Failed}));
        // Hidden files count, so a partly written archive under a dot name would fail this too.
        // The clock stands still over the rounds, which works because no round leaves an archive
        // to take the name.
        EXPECT_TRUE(QDir(root("data/Backups")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_TRUE(tmpIsEmpty());
        EXPECT_TRUE(log->found.empty());
    }
}

TEST_F(BackupTest, OneRunAtATimeAndASecondOfTheSameSecondKeepsTheFirst)
{
    backup->setApplicationPaths(applicationPaths);
    const QString first = makeOne();
    ASSERT_FALSE(first.isEmpty());
    const QByteArray bytes = fileBytes(first);
    // The clock has not moved, so this run aims at the first archive's name.
    EXPECT_TRUE(makeOne().isEmpty());
    // An empty result could also mean a refusal, which adds no status and would leave `Succeeded`
    // last. `Failed` shows that the run was started and then found the name taken.
    EXPECT_EQ(log->make.back(), Backup::Failed);
    EXPECT_EQ(fileBytes(first), bytes);
    EXPECT_TRUE(tmpIsEmpty());

    // While a run waits for its dump, nothing else starts and the archive cannot go.
    setMode("hang", "ok");
    LocalServices services = LocalServices::current();
    // Keeps the run open for up to three seconds, time enough for the calls below to meet it under
    // way, and then ends it as failed.
    services.processLimitMs = 3000;
    LocalServices::setCurrent(services);
    clock = clock.addSecs(1);
    log->make.clear();
    ASSERT_TRUE(backup->makeBackup(kAllKinds));
    EXPECT_FALSE(backup->makeBackup(kAllKinds));
    EXPECT_FALSE(backup->deleteBackup(first));
    log->restore.clear();
    // A restore has no return value to refuse with: the refusal is a single `Failed` with no
    // `Started` before it.
    backup->restoreBackup(first);
    ASSERT_TRUE(testsupport::waitFor([&] { return log->restore.size() == 1; }, kBackupWaitMs));
    EXPECT_EQ(log->restore, std::vector<int>{Backup::Failed});
    ASSERT_TRUE(testsupport::waitFor([&] { return log->make.size() == 2; }, kBackupWaitMs));
    // The same call that was refused during the run now succeeds, so it was the run that held the
    // archive and nothing about the file.
    EXPECT_TRUE(backup->deleteBackup(first));
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST_F(BackupTest, ARestorePutsTheBackedUpDataBackAndTheDatabaseInOneTransaction)
{
    backup->setApplicationPaths(applicationPaths);
    // Taken before the backup, as the state the restore has to bring back byte for byte.
    const auto before = live();
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    seed("two");
    setDatabase("two");
    // This file is in no backup, so the comparison with `before` holds only if the restore
    // replaces the trees; laying the archive's files over them would leave it there.
    ASSERT_TRUE(putFile(root("sdk/geodatabase/added-later"), "new"));
    ASSERT_NE(live(), before);

    // The counts below rely on this call starting the programs' records afresh: the backup above
    // ran pg_dump too, yet exactly one run is expected from here on.
    setMode("ok", "ok");
    EXPECT_EQ(restore(archive), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(live(), before);
    EXPECT_EQ(database(), "routes");
    // The database as it was is dumped first, for an undo; the dump goes with the restore.
    ASSERT_EQ(runs("pg_dump").size(), 1u);
    const auto restores = runs("pg_restore");
    ASSERT_EQ(restores.size(), 1u);
    // What the dump says of owners is not taken: every object is the restoring role's own.
    EXPECT_EQ(restores[0].mid(0, 5), QStringList({"--dbname=postgresql://routes_owner@127.0.0.1:5432/routes_db",
                                                  "--no-owner", "--clean", "--if-exists", "--single-transaction"}));
    // Entry 5, between the two compared slices, is the dump file's path in a working directory and
    // is left out of the comparison.
    EXPECT_EQ(restores[0].mid(6), QStringList({"PGPASSFILE=" + root("routes.pgpass"), "PGPASSWORD="}));
    EXPECT_TRUE(tmpIsEmpty());
    // Neither the restore's journal nor any other helper file may stay beside the data.
    EXPECT_EQ(QDir(root("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Backups", "Users"}));
    EXPECT_FALSE(backup->restoreInProgress());
}

TEST_F(BackupTest, EveryFailedRestoreLeavesTheLiveTreesAsTheyWere)
{
    backup->setApplicationPaths(applicationPaths);
    // Makes `good` an archive without sensors.json; `seed("now")` creates the live file again,
    // which the last check of the test needs.
    QFile::remove(root("config/sensor_manager/sensors.json"));
    const QString good = makeOne();
    ASSERT_FALSE(good.isEmpty());
    // Archives lacking one entry each, made from the good one.
    const QString unpacked = root("unpacked");
    // The unpacked tree is the template that every changed archive below is copied from.
    ASSERT_EQ(Archiver().extractArchive(good.toStdWString(), unpacked.toStdWString(), {}), 0);
    ASSERT_TRUE(QDir().mkpath(root("variants")));
    // Copies the template, lets `change` alter the copy and packs it with the module's own
    // archiver. The template itself stays untouched, so changes do not add up from one variant to
    // the next.
    const auto variant = [&](const QString& name, const std::function<void(const QString&)>& change) {
        const QString dir = root("variants/" + name);
        QProcess::execute("cp", {"-a", unpacked, dir});
        change(dir);
        const QString archive = root("variants/" + name + "_1.tar");
        Archiver().archiveDirectory(dir.toStdWString(), archive.toStdWString(), true, {});
        return archive;
    };
    // Packed by tar, which keeps hard links and FIFOs as they are.
    const auto byTar = [&](const QString& name, const std::function<void(const QString&)>& change) {
        const QString dir = root("variants/" + name);
        QProcess::execute("cp", {"-a", unpacked, dir});
        change(dir);
        const QString archive = root("variants/" + name + "_1.tar");
        // Naming the four top directories keeps the entries in the form Charts/..., as in the
        // module's own archives; packing "." would put ./ before them.
        QProcess::execute("tar", {"-czf", archive, "-C", dir, "Charts", "Configs", "Routes", "UserCharts"});
        return archive;
    };
    // The target of the configuration link below. Its content is checked after each case, to show
    // that no write went through the link.
    const QString outsideDir = root("outside");
    ASSERT_TRUE(putFile(outsideDir + "/settings.json", "planted"));
    // Slashes become dashes because the entry's name is used as a single directory name. Both
    // removals are cast to void since only their effect on the copy matters.
    const auto without = [&](const QString& entry) {
        return variant(QString(entry).replace('/', '-'), [entry](const QString& dir) {
            QFileInfo(dir + "/" + entry).isDir() ? (void)QDir(dir + "/" + entry).removeRecursively()
                                                 : (void)QFile::remove(dir + "/" + entry);
        });
    };
    // Cuts the last third off: of 3000 bytes 2000 would stay. The name is a good one, so it is the
    // content that has to be found damaged.
    QByteArray truncated = fileBytes(good);
    truncated.chop(truncated.size() / 3);
    ASSERT_TRUE(putFile(root("damaged/120000-01012025_1.tar"), truncated));
    // From here on the bytes are those of the good archive and only the names are wrong, so these
    // cases can fail on nothing but the name.
    ASSERT_TRUE(putFile(root("bad/120000-01012025_2.tar"), fileBytes(good)));
    ASSERT_TRUE(putFile(root("bad/x_abc.tar"), fileBytes(good)));
    ASSERT_TRUE(putFile(root("bad/backup.tar"), fileBytes(good)));
    ASSERT_TRUE(putFile(root("bad/a_b_c.tar"), fileBytes(good)));

    seed("now");  // the live data differs from the archive's
    setDatabase("now");
    const auto before = live();
    struct Case
    {
        QString what;
        QString archive;
        // One word for each successive run of pg_restore. With "fail ok" the restore itself fails
        // and the second run, which puts the old dump back, succeeds.
        const char* restoreMode = "ok";
        // Zero injects nothing, as the counter is already 1 at the first comparison.
        int failRename = 0;  // the rename that fails, counted from 1
    };
    // The changed archives are made while this list is built, after the live data was seeded anew;
    // they come from the unpacked template, so that seeding does not reach them.
    const std::vector<Case> cases{
        {"no geodatabase", without("Charts/geodatabase")},
        {"no enc_storage", without("Charts/enc_storage")},
        {"no Users", without("Charts/Users")},
        {"no application-ecs", without("Configs/application-ecs")},
        {"no routes dump", without("Routes/Routes")},
        {"empty routes dump", variant("emptydump", [](const QString& dir) { putFile(dir + "/Routes/Routes", ""); })},
        {"no UserCharts", without("UserCharts")},
        // Links, devices and FIFOs are refused whole: none may lead later writes out of the
        // live trees.
        {"the configuration a link to a directory outside",
         variant("configlink",
                 [&](const QString& dir) {
                     // The directory has to go first, since a link cannot be made at a name that
                     // is taken.
                     QDir(dir + "/Configs/application-ecs").removeRecursively();
                     QFile::link(outsideDir, dir + "/Configs/application-ecs");
                 })},
        {"a chart file a link to /etc/passwd",
         variant("passwdlink", [](const QString& dir) { QFile::link("/etc/passwd", dir + "/Charts/Users/passwd"); })},
        {"a link that stays inside",
         variant("innerlink", [](const QString& dir) { QFile::link("u.json", dir + "/Charts/Users/again.json"); })},
        {"a hard link", byTar("hardlink",
                              [](const QString& dir) {
                                  ::link(QFile::encodeName(dir + "/Charts/Users/u.json").constData(),
                                         QFile::encodeName(dir + "/Charts/Users/hard.json").constData());
                              })},
        {"a FIFO",
         byTar("fifo",
               [](const QString& dir) { ::mkfifo(QFile::encodeName(dir + "/Charts/Users/pipe").constData(), 0600); })},
        // The database goes back to its dump from before the restore, even when the program
        // failed after it had changed it.
        {"failing pg_restore", good, "fail ok"},
        {"crashing pg_restore", good, "crash ok"},
        {"pg_restore failing after its work", good, "donefail ok"},
        {"first rename fails", good, "ok", 1},
        {"a later rename fails", good, "ok", 4},
        {"the last rename fails", good, "ok", 10},
        {"damaged archive", root("damaged/120000-01012025_1.tar")},
        {"version 2", root("bad/120000-01012025_2.tar")},
        {"version not a number", root("bad/x_abc.tar")},
        {"one name part", root("bad/backup.tar")},
        {"three name parts", root("bad/a_b_c.tar")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        setMode("ok", c.restoreMode);
        int renames = 0;
        backup->setRename(
            [&](const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
                // Only the n-th call fails. With `failRename` 4, calls 1 to 3 move files, call 4
                // reports an I/O error and moves nothing, and calls from 5 on are real again, so
                // that trees already moved can be put back.
                if (++renames == c.failRename)
                    error = std::make_error_code(std::errc::io_error);
                else
                    std::filesystem::rename(from, to, error);
            });
        EXPECT_EQ(restore(c.archive), (std::vector<int>{Backup::Started, Backup::Failed}));
        EXPECT_EQ(live(), before);
        // Checked in each case, whether or not pg_restore was reached: an untouched database and
        // one put back from its dump must look the same.
        EXPECT_EQ(database(), "now");
        EXPECT_TRUE(tmpIsEmpty());
        EXPECT_EQ(QDir(root("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Backups", "Users"}));
        EXPECT_EQ(fileBytes(outsideDir + "/settings.json"), "planted");
        if (c.failRename) {
            // Guards against a case that fails for another reason before the chosen rename is
            // reached.
            EXPECT_GE(renames, c.failRename) << "the failure was injected";
        }
    }
    // A missing file fails without starting; a good archive still restores afterwards.
    EXPECT_EQ(restore(root("nothing_1.tar")), std::vector<int>{Backup::Failed});
    // The loop's function refers to variables of its last round, so a plain rename takes its place
    // before the good archive is restored, which does rename.
    backup->setRename({[](const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
        std::filesystem::rename(from, to, error);
    }});
    setMode("ok", "ok");
    EXPECT_EQ(restore(good), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    // `seed` writes its word and then the relative path into each file, so the first word tells
    // the origin: "one" is the fixture's data, which was archived, and "now" is what this test
    // wrote later.
    EXPECT_EQ(fileBytes(root("sdk/geodatabase/db.bin")), "one sdk/geodatabase/db.bin");
    // The archive had no sensors.json: the live one stays.
    EXPECT_EQ(fileBytes(root("config/sensor_manager/sensors.json")), "now config/sensor_manager/sensors.json");
}

// The database changed by a restore that then failed, and not taking its dump from before at
// once: the trees are back at once, the database as soon as it takes the dump; meanwhile no
// backup or restore starts.
TEST_F(BackupTest, ADatabaseThatCannotBePutBackAtOnceIsPutBackOnceItCan)
{
    backup->setApplicationPaths(applicationPaths);
    // Short, so that the repeated attempts to put the database back do not hold up the test.
    backup->setDatabaseRetryInterval(std::chrono::milliseconds(20));
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    seed("now");
    setDatabase("now");
    const auto before = live();

    // Run 1 of pg_restore changes the database and then fails, runs 2 and 3 fail to put the old
    // dump back, and run 4 succeeds: four words, and four runs counted below.
    setMode("ok", "donefail fail fail ok");
    EXPECT_EQ(restore(archive), (std::vector<int>{Backup::Started, Backup::Failed}));
    EXPECT_EQ(live(), before);
    EXPECT_TRUE(backup->databasePending());
    // A backup taken now would archive a database that does not belong to the trees.
    EXPECT_FALSE(backup->makeBackup(kAllKinds));
    ASSERT_TRUE(testsupport::waitFor([&] { return !backup->databasePending(); }, kBackupWaitMs));
    EXPECT_EQ(database(), "now");
    EXPECT_EQ(runs("pg_restore").size(), 4u);
    EXPECT_EQ(QDir(root("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Backups", "Users"}));

    // A full restore afterwards shows that the service accepts work again once the database is
    // settled.
    setMode("ok", "ok");
    EXPECT_EQ(restore(archive), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(database(), "routes");
}

TEST_F(BackupTest, AUserChartDirectoryMissingFromTheArchiveLeavesTheLiveOne)
{
    backup->setApplicationPaths(applicationPaths);
    // Removed before the backup, so the archive has a `UserCharts` directory without this part.
    // That is allowed, whereas an archive with no `UserCharts` at all is refused in the test of
    // failed restores.
    QDir(root("sdk/manual_updates")).removeRecursively();
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    // Made after the backup, so only the live tree has it and the restore has nothing to put in
    // its place.
    ASSERT_TRUE(putFile(root("sdk/manual_updates/kept.json"), "kept"));
    EXPECT_EQ(restore(archive), (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(fileBytes(root("sdk/manual_updates/kept.json")), "kept");
}

TEST_F(BackupTest, ExportsNeverOverwriteAndSearchesFindArchivesOnTheMedia)
{
    backup->setApplicationPaths(applicationPaths);
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    const QString stick = root("media/usb0");
    ASSERT_TRUE(QDir().mkpath(stick));
    // A missing directory and a missing archive are refused at once by the return value. A name
    // already taken on the medium, further down, is accepted first and reported as a failure
    // later.
    EXPECT_FALSE(backup->exportBackup(archive, root("media/none")));
    EXPECT_FALSE(backup->exportBackup(root("none.tar"), stick));
    ASSERT_TRUE(backup->exportBackup(archive, stick));
    ASSERT_TRUE(testsupport::waitFor([&] { return log->exported.size() == 2; }, kBackupWaitMs));
    EXPECT_EQ(log->exported, (std::vector<int>{Backup::Started, Backup::Succeeded}));
    const QString copy = stick + "/" + QFileInfo(archive).fileName();
    EXPECT_EQ(fileBytes(copy), fileBytes(archive));
    // Different content, so that overwriting the copy would be visible.
    ASSERT_TRUE(putFile(copy, "the first copy, changed on the stick"));
    ASSERT_TRUE(backup->exportBackup(archive, stick));
    // Statuses add up over the test, two for each export: the second export ends at index 3 and
    // the third at index 5.
    ASSERT_TRUE(testsupport::waitFor([&] { return log->exported.size() == 4; }, kBackupWaitMs));
    EXPECT_EQ(log->exported[3], Backup::Failed);
    EXPECT_EQ(backup->lastExportError(), QFileInfo(archive).fileName() + " is already on the medium");
    EXPECT_EQ(fileBytes(copy), "the first copy, changed on the stick");
    // Nor through a link the stick holds at the archive's name.
    const QString linked = root("media/usb1");
    ASSERT_TRUE(QDir().mkpath(linked));
    // Stands for a file elsewhere on the system; following the link on the stick would write the
    // archive over it.
    ASSERT_TRUE(putFile(root("victim.conf"), "system"));
    ASSERT_TRUE(QFile::link(root("victim.conf"), linked + "/" + QFileInfo(archive).fileName()));
    ASSERT_TRUE(backup->exportBackup(archive, linked));
    ASSERT_TRUE(testsupport::waitFor([&] { return log->exported.size() == 6; }, kBackupWaitMs));
    EXPECT_EQ(log->exported[5], Backup::Failed);
    EXPECT_EQ(backup->lastExportError(), QFileInfo(archive).fileName() + " is already on the medium");
    EXPECT_EQ(fileBytes(root("victim.conf")), "system");
    // Taken away so that the search below meets no archive name on usb1.
    QFile::remove(linked + "/" + QFileInfo(archive).fileName());

    // Only the first two are to be found: the ending counts in any case and with .gz after it,
    // while hidden files, files in hidden directories and other endings do not.
    for (const char* file : {"usb0/deep/x.TAR", "usb0/y.tar.gz", "usb0/.hidden/z.tar", "usb0/.h.tar", "usb0/notes.txt"})
        ASSERT_TRUE(putFile(root("media/") + file, "x"));
    // A second way to the same directory: x.TAR must still be found once, and not again through
    // the link.
    ASSERT_TRUE(QFile::link(root("media/usb0/deep"), root("media/usb0/linked")));
    // Making the archive announced it as well, and that entry would be counted as a find.
    log->found.clear();
    ASSERT_TRUE(backup->startSearchBackup());
    ASSERT_TRUE(testsupport::waitFor([&] { return log->search.size() == 2; }, kBackupWaitMs));
    EXPECT_EQ(log->search, (std::vector<int>{Backup::Started, Backup::Succeeded}));
    QStringList found;
    for (const QFileInfo& info : log->found)
        found << info.absoluteFilePath();
    found.sort();
    // The search covers the console's own backup directory as well as the media, so the original
    // and its copy on the stick both belong here.
    QStringList expected{archive, copy, root("media/usb0/deep/x.TAR"), root("media/usb0/y.tar.gz")};
    expected.sort();
    EXPECT_EQ(found, expected) << found.join(" ").toStdString();
}

// A stop in the middle of an export leaves the writer's hidden temporary on the medium, as large as
// the copy got: the next export takes away those of the console's backups, and nothing else.
TEST_F(BackupTest, AnExportCutShortLeavesNoPartOnTheMediumForLong)
{
    backup->setApplicationPaths(applicationPaths);
    const QString archive = makeOne();
    ASSERT_FALSE(archive.isEmpty());
    const QString stick = root("media/usb0");
    const QString name = QFileInfo(archive).fileName();
    // The writer's pattern is a dot, a backup's name, a dot and six letters or digits. The second
    // name belongs to another backup than the one exported and has to go too.
    const QStringList parts = {"." + name + ".Ab12Cd", ".101500-01022025_1.tar.q9W8e7"};
    // Each misses the pattern in one respect: notes.txt and photos.tar are no backup names, .part
    // has four letters instead of six, and the last is a finished archive with no dot in front.
    const QStringList others = {".notes.txt.Ab12Cd", ".photos.tar.backup", "." + name + ".part",
                                "101500-01022025_1.tar"};
    for (const QString& file : parts + others)
        ASSERT_TRUE(putFile(stick + "/" + file, QByteArray(4096, 'p')));
    ASSERT_TRUE(backup->exportBackup(archive, stick));
    ASSERT_TRUE(testsupport::waitFor([&] { return log->exported.size() == 2; }, kBackupWaitMs));
    EXPECT_EQ(log->exported[1], Backup::Succeeded) << backup->lastExportError().toStdString();
    QStringList expected = others + QStringList{name};
    expected.sort();
    // Joined into one string, so that a failure prints both listings whole.
    EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name).join(", "),
              expected.join(", "));
}

// What the search finds under a backup's name (a pipe, a link to an endless device, a file larger than any
// archive) is refused unread by the export and the restore alike: told, nothing left on the
// medium, no pipe waited on.
TEST_F(BackupTest, AnArchiveThatIsAPipeADeviceOrTooLargeIsNeitherExportedNorRestored)
{
    backup->setApplicationPaths(applicationPaths);
    const QString stick = root("media/usb0");
    // The name has the two parts and the version 1 that a restore asks for, so the refusal has to
    // come from the file itself.
    const QString archive = root("media/usb1/Backup-20250203-090501_1.tar");
    for (const Hostile hostile : {Hostile::Pipe, Hostile::EndlessDevice, Hostile::TooLarge}) {
        SCOPED_TRACE(testsupport::hostileName(hostile));
        // Each round starts with an empty stick, so what is found there afterwards was left by
        // this export.
        QDir(stick).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(stick));
        // One byte over the limit for an archive, the smallest size that has to be refused.
        ASSERT_TRUE(plantHostile(archive, hostile, korvel::ecs::filekinds::archive.limit + 1));
        PipeWatch pipes;
        pipes.watch(archive);
        log->exported.clear();
        ASSERT_TRUE(backup->exportBackup(archive, stick));
        ASSERT_TRUE(testsupport::waitFor([&] { return log->exported.size() == 2; }, kBackupWaitMs));
        EXPECT_EQ(log->exported[1], Backup::Failed);
        // The reason after "it" differs with the kind of file, so only the common beginning is
        // compared.
        EXPECT_THAT(backup->lastExportError().toStdString(),
                    testing::StartsWith(QFileInfo(archive).fileName().toStdString() + " cannot be copied: it "));
        EXPECT_TRUE(QDir(stick).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Only the final status is compared, so it makes no difference here whether the restore
        // reported a start before it refused.
        EXPECT_EQ(restore(archive).back(), Backup::Failed);
        EXPECT_TRUE(pipes.opened().isEmpty());
    }
}

TEST_F(BackupTest, ASecondSearchIsRefusedAndAStopEndsItWithSuccess)
{
    // Three archives, so that a search which ignored the stop would announce more than the one
    // counted at the end.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(putFile(root("media/usb0/%1.tar").arg(i), "x"));
    // Holds the search inside a find until `letGo`, which makes sure that the second start and the
    // stop both reach a search under way.
    HeldFinds finds(*backup);
    ASSERT_TRUE(backup->startSearchBackup());
    ASSERT_TRUE(finds.waitForFind());
    EXPECT_FALSE(backup->startSearchBackup());
    backup->stopSearchBackup();
    // Comes after the stop: released earlier, the search could go on to the next archive before
    // the stop arrived.
    finds.letGo();
    ASSERT_TRUE(testsupport::waitFor([&] { return log->search.size() == 2; }, kBackupWaitMs));
    EXPECT_EQ(log->search, (std::vector<int>{Backup::Started, Backup::Succeeded}));
    EXPECT_EQ(log->found.size(), 1u);
}

TEST_F(BackupTest, ShuttingDownWaitsForARunAndASearchUnderWay)
{
    backup->setApplicationPaths(applicationPaths);
    setMode("hang", "ok");
    LocalServices services = LocalServices::current();
    // The hanging dump bounds how long the shutdown has to wait for the run, here about a second.
    services.processLimitMs = 1000;
    LocalServices::setCurrent(services);
    // Many files give the search enough work to be still under way when the service is destroyed.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(putFile(root("media/usb0/%1.tar").arg(i), "x"));
    ASSERT_TRUE(backup->makeBackup(kAllKinds));
    ASSERT_TRUE(backup->startSearchBackup());
    backup.reset();  // joins the run and waits for the search
    // No waiting is needed from here on: once the destructor has returned, the run has ended and
    // cleaned up.
    EXPECT_TRUE(tmpIsEmpty());
    EXPECT_FALSE(QFileInfo::exists(root("data/Backups/090501-03022025_1.tar")));
}

}  // namespace
