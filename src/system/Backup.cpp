#include "system/Backup.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QThreadPool>

#include "core/Log.h"
#include "core/utils/AtomicWriter.h"
#include "core/utils/SystemPaths.h"
#include "system/archive/Archiver.h"
#include "core/utils/FileReader.h"

namespace korvel::ecs {

namespace fs = std::filesystem;
using korvel::application_settings::ApplicationPaths;

const std::string Backup::kDataBackupsDirName = "Backups";
const QString Backup::kCurrentBackupVersion = QStringLiteral("1");
const QString Backup::kRestoreJournalName = QStringLiteral(".restore-journal.json");

namespace {

enum TaskState { Idle = 0, Running = 1, Failed = 2, Done = 3 };

// One data kind. A backup copies the kind into the run's working directory. A restore is four
// steps so that the service can make it all or nothing: `check` the extracted archive holds the
// kind, `restore` stages the archived data beside the live data, `swap` puts it in place by
// renames, then `undo` or `commit`.
class IBackupTask
{
public:
    virtual ~IBackupTask() = default;
    virtual void backup(const ApplicationPaths& paths, const std::string& dir) = 0;
    virtual bool check(const std::string& dir) const = 0;
    virtual void restore(const ApplicationPaths& paths, const std::string& dir) = 0;
    virtual bool swap(const Backup::Rename& rename) = 0;
    // Both false when something could not be put back or removed.
    virtual bool undo(const Backup::Rename& rename) = 0;
    virtual bool commit() = 0;
    TaskState state() const { return static_cast<TaskState>(m_state.load()); }

protected:
    std::atomic<int> m_state{Idle};
};

QString sdkDir()
{
    return SystemPaths::current().chartEngineDataDir;
}

fs::path sdkPath(const char* name)
{
    return fs::path(sdkDir().toStdString()) / name;
}

bool isRealDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

bool isRealFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

bool existsOrLink(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The writer of a copy into a tree of the backup's own: a link there is replaced, and the copy
// takes its source's mode from its first byte, never set by its name afterwards.
AtomicWriter backupCopyWriter(const fs::file_status& source)
{
    AtomicWriter writer(AtomicWriter::Links::Replace);
    writer.setMode(static_cast<unsigned>(source.permissions() & fs::perms::mask));
    return writer;
}

// Copies `from` to `to` for a backup as a recursive copy does (links followed), each file through
// the module's one bounded copy: what the reader refuses (a pipe, a device, a link to nothing, a
// file larger than any a backup keeps) is left out and told, so that nothing here waits on a pipe
// or copies without end; what the console kept aside unread stays unread. Throws when a file cannot
// be read or written, as a copy does.
void copyForBackup(const fs::path& from, const fs::path& to)
{
    const fs::file_status status = fs::status(from);
    if (!fs::exists(status) && !fs::is_symlink(fs::symlink_status(from)))
        throw fs::filesystem_error("cannot copy", from, std::make_error_code(std::errc::no_such_file_or_directory));
    if (fs::is_directory(status)) {
        fs::create_directory(to, from);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            if (isKeptAside(QFile::decodeName(entry.path().filename().c_str())))
                LOG_I << "left out of the backup, kept aside: " << QFile::decodeName(entry.path().c_str());
            else
                copyForBackup(entry.path(), to / entry.path().filename());
        }
        return;
    }
    FileRead source;
    const AtomicWriter::Result copied = backupCopyWriter(status).copy(
        QFile::decodeName(from.c_str()), QFile::decodeName(to.c_str()), filekinds::archivedFile, &source);
    if (!copied) {
        if (source.refused()) {
            LOG_W << "left out of the backup: " << source.told();
            return;
        }
        throw fs::filesystem_error(copied.error.toStdString(), from, std::make_error_code(std::errc::io_error));
    }
}

// Copies the unpacked `from` (a file, or a directory with all below it) to the new `to` for a
// restore, each file through the module's one bounded copy. Only this restore writes where it was
// unpacked, and requirePlainTree has found no link there. Throws on anything it cannot copy.
void copyForRestore(const fs::path& from, const fs::path& to)
{
    const fs::file_status status = fs::symlink_status(from);
    if (fs::is_directory(status)) {
        fs::create_directory(to, from);
        for (const fs::directory_entry& entry : fs::directory_iterator(from))
            copyForRestore(entry.path(), to / entry.path().filename());
        return;
    }
    const AtomicWriter::Result copied = backupCopyWriter(status).copy(
        QFile::decodeName(from.c_str()), QFile::decodeName(to.c_str()), filekinds::archivedFile);
    if (!copied)
        throw fs::filesystem_error(copied.error.toStdString(), from,
                                   std::make_error_code(std::errc::operation_not_permitted));
}

// Throws unless `path` and everything below it are regular files and directories: a link put
// into the live data would lead later writes outside it.
void requirePlainTree(const fs::path& path)
{
    const auto plain = [](const fs::path& entry) {
        const fs::file_status status = fs::symlink_status(entry);
        if (!fs::is_regular_file(status) && !fs::is_directory(status))
            throw fs::filesystem_error("not a regular file or directory", entry,
                                       std::make_error_code(std::errc::operation_not_permitted));
    };
    plain(path);
    if (fs::is_directory(fs::symlink_status(path)))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
            plain(entry.path());
}

// A name beside `live` for this restore's copy; hidden, so that no search lists it.
fs::path beside(const fs::path& live, const std::string& role, const std::string& token)
{
    return live.parent_path() / ("." + live.filename().native() + ".restore-" + role + "-" + token);
}

std::string restoreToken()
{
    static std::atomic<int> counter{0};
    return std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(QDateTime::currentMSecsSinceEpoch());
}

// One live path of a restore: the archived copy staged beside it, swapped in by two renames
// (live to old, staged to live). Every state a kill can leave is told apart by which of the three
// paths exist, so rolling back or finishing can be repeated after another kill.
struct SwapItem
{
    fs::path live;
    fs::path staged;
    fs::path old;
    bool hadLive = false;  // the live path existed when the swap began
};

bool removeTree(const fs::path& path, std::error_code& error)
{
    if (!existsOrLink(path))
        return true;
    fs::remove_all(path, error);
    return !error;
}

// Puts the live path back as it was before the swap. While the old copy is aside, whatever is at
// the live path is not the officer's: the restored copy, or a fresh one the platform made for a
// missing tree before this start. Every step can be taken again after another kill.
bool rollBack(const SwapItem& item, const Backup::Rename& rename)
{
    std::error_code error;
    const bool swappedIn = !existsOrLink(item.staged);
    bool ok = removeTree(item.staged, error);
    if (ok && item.hadLive && existsOrLink(item.old)) {
        ok = removeTree(item.live, error);
        if (ok)
            rename(item.old, item.live, error);
        ok = ok && !error;
    } else if (ok && !item.hadLive && swappedIn) {
        ok = removeTree(item.live, error);
    }
    if (!ok) {
        LOG_E << "cannot put " << item.live.native() << " back: " << error.message();
        return false;
    }
    return true;
}

// Drops what the swap left once the restore has wholly succeeded.
bool finishSwap(const SwapItem& item)
{
    std::error_code error;
    if (removeTree(item.old, error) && removeTree(item.staged, error))
        return true;
    LOG_E << "cannot remove the copy of " << item.live.native() << " the restore replaced: " << error.message();
    return false;
}

// The journal of a restore, written before the first rename and kept until the last copy is gone,
// so that the next start can finish a restore a kill interrupted or undo it. "swap": the trees
// are being swapped and the database is untouched: roll the trees back. "database": the trees are
// in and the database may have taken the archive's dump: roll the trees back and restore the dump
// of the database taken before the restore (`undoDump`); once the trees are back the journal
// names no items and only the database's part is left. "commit": everything is in: finish.
struct JournalEntry
{
    QString phase;
    std::vector<SwapItem> items;
    fs::path undoDump;
};

class SwapJournal
{
public:
    explicit SwapJournal(const std::string& dataDir)
        : m_dataDir((fs::path(dataDir) / "x").parent_path().lexically_normal()),
          m_path(QFile::decodeName(dataDir.c_str()) + QLatin1Char('/') + Backup::kRestoreJournalName)
    {
    }
    const QString& path() const { return m_path; }
    // Where the dump of the database before a restore is kept until the restore has settled.
    fs::path undoDumpPath(const std::string& token) const { return m_dataDir / (kUndoDumpPrefix + token); }
    static constexpr const char* kUndoDumpPrefix = ".restore-routes-";

    bool write(const JournalEntry& entry) const
    {
        QJsonArray list;
        for (const SwapItem& item : entry.items)
            list.append(QJsonObject{{"live", QFile::decodeName(item.live.c_str())},
                                    {"staged", QFile::decodeName(item.staged.c_str())},
                                    {"old", QFile::decodeName(item.old.c_str())},
                                    {"hadLive", item.hadLive}});
        const QByteArray text = QJsonDocument(QJsonObject{{"phase", entry.phase},
                                                          {"items", list},
                                                          {"undoDump", QFile::decodeName(entry.undoDump.c_str())}})
                                    .toJson();
        const AtomicWriter::Result written = AtomicWriter().write(m_path, text);
        if (!written)
            LOG_E << "cannot write the restore journal " << m_path << ": " << written.error;
        return written.ok;
    }
    // False when there is none; `readable` false when there is one that cannot be read.
    bool read(JournalEntry& entry, bool& readable) const
    {
        readable = true;
        const FileRead read = readFile(m_path, filekinds::restoreJournal);
        if (read.missing())
            return false;
        readable = false;
        if (!read.ok())
            return true;
        const QJsonObject root = QJsonDocument::fromJson(read.data).object();
        entry.phase = root.value(QStringLiteral("phase")).toString();
        if (entry.phase != QLatin1String("swap") && entry.phase != QLatin1String("database") &&
            entry.phase != QLatin1String("commit"))
            return true;
        for (const QJsonValue& value : root.value(QStringLiteral("items")).toArray()) {
            const QJsonObject object = value.toObject();
            SwapItem item{QFile::encodeName(object.value(QStringLiteral("live")).toString()).toStdString(),
                          QFile::encodeName(object.value(QStringLiteral("staged")).toString()).toStdString(),
                          QFile::encodeName(object.value(QStringLiteral("old")).toString()).toStdString(),
                          object.value(QStringLiteral("hadLive")).toBool()};
            // Only the names a swap makes: never a path the journal could be made to name.
            if (!item.live.is_absolute() || item.staged.parent_path() != item.live.parent_path() ||
                item.old.parent_path() != item.live.parent_path() ||
                item.staged.filename().native().rfind("." + item.live.filename().native() + ".restore-new-", 0) != 0 ||
                item.old.filename().native().rfind("." + item.live.filename().native() + ".restore-old-", 0) != 0)
                return true;
            entry.items.push_back(item);
        }
        entry.undoDump = QFile::encodeName(root.value(QStringLiteral("undoDump")).toString()).toStdString();
        // The database's part needs its dump, and the dump is only ever the restore's own file.
        if (entry.undoDump.empty() ? entry.phase == QLatin1String("database")
                                   : entry.undoDump.parent_path() != m_dataDir ||
                                         entry.undoDump.filename().native().rfind(kUndoDumpPrefix, 0) != 0)
            return true;
        readable = true;
        return true;
    }
    bool remove() const
    {
        if (!QFile::exists(m_path) || QFile::remove(m_path))
            return true;
        LOG_E << "cannot remove the restore journal " << m_path;
        return false;
    }

private:
    fs::path m_dataDir;
    QString m_path;
};

// The kinds made of trees and files: each archived entry replaces one live path.
class TreeTask : public IBackupTask
{
public:
    explicit TreeTask(const char* restoreFailure) : m_restoreFailure(restoreFailure) {}

    bool check(const std::string& dir) const override { return checkSources(sources({}, dir)); }
    // Stages the archived data beside the live data.
    void restore(const ApplicationPaths& paths, const std::string& dir) override
    {
        m_state = Running;
        try {
            stage(sources(paths, dir));
            m_state = Done;
        } catch (const std::exception& e) {
            LOG_E << m_restoreFailure << e.what();
            m_state = Failed;
        }
    }
    // The live paths this kind replaces.
    std::vector<fs::path> livePaths(const ApplicationPaths& paths) const
    {
        std::vector<fs::path> all;
        for (const Source& source : sources(paths, {}))
            all.push_back(source.live);
        return all;
    }
    // What the swap will do, as the journal records it.
    const std::vector<SwapItem>& items() const { return m_items; }

    bool swap(const Backup::Rename& rename) override
    {
        for (const SwapItem& item : m_items) {
            std::error_code error;
            if (item.hadLive) {
                rename(item.live, item.old, error);
                if (error) {
                    LOG_E << "cannot move " << item.live.native() << " aside: " << error.message();
                    m_state = Failed;
                    return false;
                }
            }
            rename(item.staged, item.live, error);
            if (error) {
                LOG_E << "cannot put " << item.live.native() << " in place: " << error.message();
                m_state = Failed;
                return false;
            }
        }
        return true;
    }

    bool undo(const Backup::Rename& rename) override
    {
        bool done = true;
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            done = rollBack(*it, rename) && done;
        m_items.clear();
        return done;
    }

    bool commit() override
    {
        bool done = true;
        for (const SwapItem& item : m_items)
            done = finishSwap(item) && done;
        m_items.clear();
        return done;
    }

protected:
    struct Source
    {
        fs::path archived;
        fs::path live;
        bool optional = false;
        bool file = false;
    };

    virtual std::vector<Source> sources(const ApplicationPaths& paths, const std::string& dir) const = 0;

    bool checkSources(const std::vector<Source>& list) const
    {
        for (const Source& source : list) {
            if (!existsOrLink(source.archived)) {
                if (source.optional)
                    continue;
                LOG_E << "backup archive lacks " << source.archived.filename().native();
                return false;
            }
            if (source.file ? !isRealFile(source.archived) : !isRealDirectory(source.archived)) {
                LOG_E << "backup archive holds no usable " << source.archived.filename().native();
                return false;
            }
        }
        return true;
    }

    // Copies every archived source beside its live path; throws on a failure (the copies made
    // so far are in m_items for `undo`).
    void stage(const std::vector<Source>& list)
    {
        const std::string token = restoreToken();
        for (const Source& source : list) {
            if (!existsOrLink(source.archived))
                continue;  // optional and absent: the live data stays as it is
            requirePlainTree(source.archived);
            SwapItem item{source.live, beside(source.live, "new", token), beside(source.live, "old", token),
                          existsOrLink(source.live)};
            fs::create_directories(item.live.parent_path());
            fs::remove_all(item.staged);
            m_items.push_back(item);
            copyForRestore(source.archived, item.staged);
        }
    }

private:
    const char* m_restoreFailure;
    std::vector<SwapItem> m_items;
};

class ChartTask : public TreeTask
{
public:
    ChartTask() : TreeTask("failed to restore charts with:") {}
    void backup(const ApplicationPaths& paths, const std::string& dir) override
    {
        m_state = Running;
        try {
            const fs::path charts = fs::path(dir) / m_chartsDir;
            fs::create_directories(charts);
            copyForBackup(sdkPath(m_geodatabase), charts / m_geodatabase);
            copyForBackup(sdkPath(m_encStorage), charts / m_encStorage);
            copyForBackup(fs::path(paths.dataDir) / m_usersDir, charts / m_usersDir);
            m_state = Done;
        } catch (const std::exception& e) {
            LOG_E << "failed to backup charts with:" << e.what();
            m_state = Failed;
        }
    }

private:
    std::vector<Source> sources(const ApplicationPaths& paths, const std::string& dir) const override
    {
        const fs::path charts = fs::path(dir) / m_chartsDir;
        return {{charts / m_geodatabase, sdkPath(m_geodatabase)},
                {charts / m_encStorage, sdkPath(m_encStorage)},
                {charts / m_usersDir, fs::path(paths.dataDir) / m_usersDir}};
    }

    const char* m_geodatabase = "geodatabase";
    const char* m_encStorage = "enc_storage";
    const char* m_chartsDir = "Charts";
    const char* m_usersDir = "Users";
};

class ConfigTask : public TreeTask
{
public:
    ConfigTask() : TreeTask("failed to exec DirectoryTask with:") {}
    void backup(const ApplicationPaths& paths, const std::string& dir) override
    {
        m_state = Running;
        try {
            const fs::path configs = fs::path(dir) / m_configsDir;
            fs::create_directories(configs / m_applicationDir);
            copyForBackup(fs::path(paths.configRoot) / m_applicationDir, configs / m_applicationDir);
            const fs::path sensors = fs::path(paths.configRoot) / m_sensorsDir / m_sensorsFile;
            if (fs::exists(sensors))
                copyForBackup(sensors, configs / m_sensorsFile);
            m_state = Done;
        } catch (const std::exception& e) {
            LOG_E << "failed to backup config with:" << e.what();
            m_state = Failed;
        }
    }

private:
    std::vector<Source> sources(const ApplicationPaths& paths, const std::string& dir) const override
    {
        const fs::path configs = fs::path(dir) / m_configsDir;
        const fs::path root(paths.configRoot);
        return {{configs / m_applicationDir, root / m_applicationDir},
                {configs / m_sensorsFile, root / m_sensorsDir / m_sensorsFile, true, true}};
    }

    const char* m_sensorsFile = "sensors.json";
    const char* m_sensorsDir = "sensor_manager";
    const char* m_applicationDir = "application-ecs";
    const char* m_configsDir = "Configs";
};

class UserChartTask : public TreeTask
{
public:
    UserChartTask() : TreeTask("failed to restore user charts with:") {}
    void backup(const ApplicationPaths&, const std::string& dir) override
    {
        m_state = Running;
        const fs::path userCharts = fs::path(dir) / m_userChartsDir;
        try {
            fs::create_directories(userCharts);
        } catch (const std::exception& e) {
            LOG_E << "failed to backup user charts with:" << e.what();
            m_state = Failed;
            return;
        }
        for (const char* name : {m_marinerObjects, m_manualUpdates}) {
            try {
                copyForBackup(sdkPath(name), userCharts / name);
            } catch (const std::exception& e) {
                LOG_D << e.what();
            }
        }
        m_state = Done;
    }
    bool check(const std::string& dir) const override
    {
        if (!isRealDirectory(fs::path(dir) / m_userChartsDir)) {
            LOG_E << "backup archive lacks " << m_userChartsDir;
            return false;
        }
        return checkSources(sources({}, dir));
    }

private:
    // Either directory may be missing from an archive: the live one then stays.
    std::vector<Source> sources(const ApplicationPaths&, const std::string& dir) const override
    {
        const fs::path userCharts = fs::path(dir) / m_userChartsDir;
        return {{userCharts / m_marinerObjects, sdkPath(m_marinerObjects), true},
                {userCharts / m_manualUpdates, sdkPath(m_manualUpdates), true}};
    }

    const char* m_marinerObjects = "mariner_objects";
    const char* m_manualUpdates = "manual_updates";
    const char* m_userChartsDir = "UserCharts";
};

// A program that ends with the module: a restore the module was killed in must not go on and
// change the database after the next start has put the trees back.
class BoundProcess : public QProcess
{
public:
    BoundProcess() : m_parent(::getpid()) {}

protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_parent)
            ::_exit(127);
    }

private:
    const pid_t m_parent;
};

// The routes database: a custom-format dump made and restored by PostgreSQL's own programs,
// found through PATH, as the database's owner, no superuser. The password is the platform's: its
// password file (PGPASSFILE), never on a command line or in the module.
class RoutesTask : public IBackupTask
{
public:
    void backup(const ApplicationPaths&, const std::string& dir) override
    {
        m_state = Running;
        const fs::path routes = fs::path(dir) / m_archiveDir;
        try {
            fs::create_directories(routes);
        } catch (const std::exception& e) {
            LOG_E << "failed to exec DirectoryTask with:" << e.what();
            m_state = Failed;
            return;
        }
        m_state = dump(routes / m_dumpFile) ? Done : Failed;
    }
    bool check(const std::string& dir) const override
    {
        const fs::path dump = fs::path(dir) / m_archiveDir / m_dumpFile;
        std::error_code error;
        if (!isRealFile(dump) || fs::file_size(dump, error) == 0 || error) {
            LOG_E << "backup archive lacks the routes dump";
            return false;
        }
        m_dump = QString::fromStdString(dump.native());
        return true;
    }
    // Before anything live changes: the database as it is now, so that a restore it takes and
    // the trees then refuse, or a kill, can be undone.
    void setUndoDump(const fs::path& path) { m_undoDump = path; }
    const fs::path& undoDump() const { return m_undoDump; }
    void restore(const ApplicationPaths&, const std::string&) override
    {
        m_state = Running;
        m_state = dump(m_undoDump) ? Done : Failed;
        if (m_state != Done)
            removeUndoDump();
    }
    // One transaction: the database takes all of the dump or keeps what it had.
    bool swap(const Backup::Rename&) override
    {
        m_state = Running;
        m_swapTried = true;
        m_state = restoreDump(m_dump) ? Done : Failed;
        return m_state == Done;
    }
    // After a restore was tried the database goes back to the dump taken before, whatever the
    // program said: a program killed in its commit may have changed it.
    bool undo(const Backup::Rename&) override
    {
        if (m_swapTried && !restoreDump(QString::fromStdString(m_undoDump.native())))
            return false;
        m_swapTried = false;
        return removeUndoDump();
    }
    bool commit() override { return removeUndoDump(); }

    static bool restoreDump(const QString& dump)
    {
        const LocalServices services = LocalServices::current();
        return run("pg_restore",
                   {"--dbname=" + services.routesDbUri(), "--no-owner", "--clean", "--if-exists",
                    "--single-transaction", dump},
                   services) == Done;
    }

private:
    static bool dump(const fs::path& file)
    {
        const QString path = QString::fromStdString(file.native());
        const LocalServices services = LocalServices::current();
        if (run("pg_dump", {"--dbname=" + services.routesDbUri(), "-Fc", "-f", path}, services) != Done)
            return false;
        // A dump that says it succeeded but wrote nothing is no copy of the routes.
        if (QFileInfo(path).size() <= 0) {
            LOG_E << "the routes dump is empty";
            return false;
        }
        return true;
    }
    bool removeUndoDump()
    {
        std::error_code error;
        if (m_undoDump.empty() || removeTree(m_undoDump, error))
            return true;
        LOG_E << "cannot remove " << m_undoDump.native() << ": " << error.message();
        return false;
    }
    static TaskState run(const QString& program, const QStringList& arguments, const LocalServices& services)
    {
        BoundProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("PGPASSWORD"));
        if (!services.routesDbPassFile.isEmpty())
            environment.insert(QStringLiteral("PGPASSFILE"), services.routesDbPassFile);
        process.setProcessEnvironment(environment);
        process.start(program, arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(services.processLimitMs)) {
            LOG_E << program << " did not start: " << process.errorString();
            return Running;
        }
        if (!process.waitForFinished(services.processLimitMs)) {
            LOG_E << program << " did not finish within " << services.processLimitMs << " ms";
            process.kill();
            process.waitForFinished(services.processLimitMs);
            return Running;
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return Done;
        LOG_E << program << " failed (" << process.exitCode()
              << "): " << QString::fromLocal8Bit(process.readAllStandardError().left(2000));
        return Failed;
    }

    const char* m_dumpFile = "Routes";
    const char* m_archiveDir = "Routes";
    mutable QString m_dump;
    fs::path m_undoDump;
    bool m_swapTried = false;
};

std::unique_ptr<IBackupTask> makeTask(Backup::BackupData kind)
{
    switch (kind) {
    case Backup::Charts: return std::make_unique<ChartTask>();
    case Backup::Configs: return std::make_unique<ConfigTask>();
    case Backup::Routes: return std::make_unique<RoutesTask>();
    case Backup::UserCharts: return std::make_unique<UserChartTask>();
    }
    return nullptr;
}

bool taskFailed(const IBackupTask& task)
{
    return task.state() == Failed || task.state() == Running;
}

// Working directories of runs and restores under the system's temporary root: the prefix and six
// letters or digits, the module's own names, so that the next start knows what a kill left.
const char* const kWorkPrefixes[] = {"ecs-backup", "ecs-restore"};
// Every backup's name ("<hhmmss-ddMMyyyy>_<version>.tar"), for the leftovers of an export cut short.
const QString kBackupNames = QStringLiteral("\?\?\?\?\?\?-\?\?\?\?\?\?\?\?_*.tar");

// A fresh directory only this account can enter, under the system's temporary root: made 0700 by
// mkdtemp at once, never given its mode by its name afterwards, where a link could stand by then.
class WorkDir
{
public:
    explicit WorkDir(const char* prefix)
    {
        const QString root = SystemPaths::current().tempDir;
        QDir().mkpath(root);
        QByteArray name = QFile::encodeName(QDir(root).filePath(QString::fromLatin1(prefix) + "-XXXXXX"));
        if (::mkdtemp(name.data()))
            m_path = QFile::decodeName(name);
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    bool remove() const { return isValid() && QDir(m_path).removeRecursively(); }

private:
    QString m_path;
    QString m_error;
};

std::unique_ptr<WorkDir> freshTemporaryDir(const char* prefix)
{
    return std::make_unique<WorkDir>(prefix);
}

// Removes the working directories a killed run or restore left; nothing else of the temporary
// root, and nothing that is not this account's own directory.
void removeStaleWorkDirs()
{
    const QString root = SystemPaths::current().tempDir;
    const QRegularExpression stale(QStringLiteral("^(%1|%2)-[A-Za-z0-9]{6}$")
                                       .arg(QLatin1String(kWorkPrefixes[0]), QLatin1String(kWorkPrefixes[1])));
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::geteuid() || !stale.match(entry.fileName()).hasMatch())
            continue;
        std::error_code error;
        fs::remove_all(QFile::encodeName(entry.absoluteFilePath()).toStdString(), error);
        if (error)
            LOG_E << "cannot remove the stale working directory " << entry.absoluteFilePath() << ": "
                  << error.message();
        else
            LOG_W << "removed the working directory of an interrupted backup or restore: " << entry.absoluteFilePath();
    }
}

}  // namespace

Backup::Backup(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Backup::BackupStatus>("korvel::ecs::Backup::BackupStatus");
    qRegisterMetaType<Backup::BackupStatus>("Backup::BackupStatus");
    qRegisterMetaType<QFileInfo>("QFileInfo");
    m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_rename = [](const fs::path& from, const fs::path& to, std::error_code& error) { fs::rename(from, to, error); };
    m_databaseRetry.setSingleShot(true);
    connect(&m_databaseRetry, &QTimer::timeout, this, &Backup::settleDatabase);
}

Backup::~Backup()
{
    m_stopping = true;
    m_databaseRetry.stop();
    m_searching = false;
    waitForPool(m_pool);
    for (auto* thread : {&m_runThread, &m_restoreThread}) {
        if (*thread)
            (*thread)->wait();
    }
    handOverAcquire(this);
}

void Backup::setApplicationPaths(const ApplicationPaths& paths)
{
    m_applicationPaths = paths;
    m_paths.clear();
    for (const std::string* path : {&paths.path1, &paths.path2, &paths.path3, &paths.passwordsDir, &paths.configRoot,
                                    &paths.sharedDataDir, &paths.dataDir, &paths.path8})
        m_paths.append(QString::fromStdString(*path));
    m_pathsSet = true;
    settleDatabase();
}

void Backup::settleDatabase()
{
    if (m_applicationPaths.dataDir.empty() || m_stopping)
        return;
    const SwapJournal journal(m_applicationPaths.dataDir);
    JournalEntry entry;
    bool readable = true;
    setDatabasePending(journal.read(entry, readable) && readable && entry.phase == QLatin1String("database") &&
                       entry.items.empty());
    if (!m_databasePending)
        return;
    // A restore or run still ending: the next round.
    if (!claim(Restoring)) {
        m_databaseRetry.start(m_databaseRetryInterval);
        return;
    }
    if (m_restoreThread)
        m_restoreThread->wait();
    handOverAcquire(this);
    m_restoreThread.reset(QThread::create([this, journal, dump = entry.undoDump] {
        bool settled = RoutesTask::restoreDump(QString::fromStdString(dump.native()));
        std::error_code error;
        if (settled && !(removeTree(dump, error) && journal.remove())) {
            LOG_E << "cannot remove what the interrupted restore left: " << error.message();
            settled = false;
        }
        release();
        postTo(this, [this, settled] { databaseSettled(settled); });
    }));
    m_restoreThread->setObjectName(QStringLiteral("Backup restore"));
    m_restoreThread->start();
}

void Backup::databaseSettled(bool settled)
{
    if (settled) {
        setDatabasePending(false);
        m_databaseRetries = 0;
        LOG_W << "the routes database is back as it was before the interrupted restore";
        return;
    }
    if (m_databaseRetries++ == 0)
        LOG_W << "the routes database does not take back its state from before the interrupted restore yet; "
                 "backups and restores wait until it does";
    m_databaseRetry.start(m_databaseRetryInterval);
}

void Backup::setDatabasePending(bool pending)
{
    if (m_databasePending.exchange(pending) != pending)
        emit databasePendingChanged(pending);
}

void Backup::recover(const ApplicationPaths& paths)
{
    if (!paths.dataDir.empty()) {
        const SwapJournal journal(paths.dataDir);
        removeStaleTemporaries(QFileInfo(journal.path()).absolutePath(), kRestoreJournalName);
        std::vector<fs::path> lives;
        const ChartTask charts;
        const ConfigTask configs;
        const UserChartTask userCharts;
        for (const TreeTask* task : {static_cast<const TreeTask*>(&charts), static_cast<const TreeTask*>(&configs),
                                     static_cast<const TreeTask*>(&userCharts)}) {
            for (const fs::path& live : task->livePaths(paths))
                lives.push_back(live);
        }
        JournalEntry entry;
        bool readable = true;
        bool pending = journal.read(entry, readable);
        for (const SwapItem& item : entry.items) {
            if (std::find(lives.begin(), lives.end(), item.live) == lives.end())
                readable = false;
        }
        const bool keptAside = pending && !readable;
        if (keptAside) {
            // Not this module's journal: nothing it names is touched.
            LOG_E << "the restore journal " << journal.path() << " is unreadable, kept aside as "
                  << keepAside(journal.path());
            pending = false;
        } else if (pending && !(entry.phase == QLatin1String("database") && entry.items.empty())) {
            const bool forward = entry.phase == QLatin1String("commit");
            LOG_W << "a restore was interrupted: " << (forward ? "finishing it" : "putting the old data back");
            bool done = true;
            const Rename rename = [](const fs::path& from, const fs::path& to, std::error_code& error) {
                fs::rename(from, to, error);
            };
            if (forward) {
                for (const SwapItem& item : entry.items)
                    done = finishSwap(item) && done;
            } else {
                for (auto it = entry.items.rbegin(); it != entry.items.rend(); ++it)
                    done = rollBack(*it, rename) && done;
            }
            std::error_code error;
            if (done && entry.phase == QLatin1String("database")) {
                // The trees are back; the database's part waits for the database (`settleDatabase`).
                entry.items.clear();
                done = journal.write(entry);
            } else if (done) {
                done = removeTree(entry.undoDump, error) && journal.remove();
            }
            pending = !done || entry.phase == QLatin1String("database");
            if (!done)
                LOG_E << "the interrupted restore could not be settled; the next start tries again";
        }
        // Copies staged by a restore killed before its journal was written, and what earlier
        // restores left where no journal names it.
        for (const fs::path& live : pending ? std::vector<fs::path>{} : lives) {
            const QString prefix = QLatin1Char('.') + QFile::decodeName(live.filename().c_str()) + ".restore-";
            const QFileInfoList entries =
                QDir(QFile::decodeName(live.parent_path().c_str()))
                    .entryInfoList({prefix + "new-*", prefix + "old-*"},
                                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QFileInfo& found : entries) {
                if (found.fileName().startsWith(prefix + "old-")) {
                    LOG_W << "kept " << found.absoluteFilePath() << " for the officer: what "
                          << QFile::decodeName(live.c_str())
                          << " held before a restore that no journal names; remove it once it is not needed";
                    continue;
                }
                std::error_code error;
                removeTree(QFile::encodeName(found.absoluteFilePath()).toStdString(), error);
                if (error)
                    LOG_E << "cannot remove " << found.absoluteFilePath() << ": " << error.message();
            }
        }
        // Dumps of the database taken by a restore killed before its journal named them.
        const QFileInfoList dumps =
            QDir(QFile::decodeName(paths.dataDir.c_str()))
                .entryInfoList({QString::fromLatin1(SwapJournal::kUndoDumpPrefix) + "*"},
                               QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& found : dumps) {
            const fs::path dump = QFile::encodeName(found.absoluteFilePath()).toStdString();
            std::error_code error;
            if (keptAside)
                LOG_W << "kept " << found.absoluteFilePath() << ": the routes database before a restore";
            else if ((!pending || dump.filename() != entry.undoDump.filename()) && !removeTree(dump, error))
                LOG_E << "cannot remove " << found.absoluteFilePath() << ": " << error.message();
        }
    }
    removeStaleWorkDirs();
}

bool Backup::claim(Busy what)
{
    int idle = Idle;
    return m_busy.compare_exchange_strong(idle, what);
}

bool Backup::makeBackup(const std::vector<BackupData>& kinds)
{
    if (m_databasePending) {
        LOG_W << "no backup while the routes database waits to be put back after an interrupted restore";
        return false;
    }
    if (!m_pathsSet || !claim(Making))
        return false;
    if (m_runThread)
        m_runThread->wait();  // the last run has released the claim and is ending
    handOverAcquire(this);
    const QDateTime now = m_clock();
    m_runThread.reset(QThread::create([this, kinds, now] {
        asyncMakeBackup(kinds, now);
        handOverRelease(this);
    }));
    m_runThread->setObjectName(QStringLiteral("Backup make"));
    m_runThread->start();
    return true;
}

void Backup::announce(void (Backup::*signal)(BackupStatus), BackupStatus status)
{
    postTo(this, [this, signal, status] { emit(this->*signal)(status); });
}

void Backup::asyncMakeBackup(std::vector<BackupData> kinds, QDateTime now)
{
    announce(&Backup::backupStatusChanged, Started);
    const auto fail = [this] {
        release();
        announce(&Backup::backupStatusChanged, Failed);
    };
    const QString backupsDir = QString::fromStdString(m_applicationPaths.dataDir + "/" + kDataBackupsDirName + "/");
    const QString name =
        QStringLiteral("%1_%2.tar").arg(now.toUTC().toString(QStringLiteral("hhmmss-ddMMyyyy")), kCurrentBackupVersion);

    std::vector<std::unique_ptr<IBackupTask>> tasks;
    for (BackupData kind : kinds) {
        if (auto task = makeTask(kind))
            tasks.push_back(std::move(task));
    }
    const std::unique_ptr<WorkDir> work = freshTemporaryDir(kWorkPrefixes[0]);
    if (!work->isValid()) {
        LOG_E << "Failed to create temp backup dir:" << work->errorString();
        return fail();
    }
    const auto removeWork = [&work] {
        if (!work->remove())
            LOG_E << "Failed to remove tmp dir:" << work->path();
    };
    for (const auto& task : tasks) {
        if (m_stopping)
            break;
        task->backup(m_applicationPaths, work->path().toStdString());
    }
    for (const auto& task : tasks) {
        if (m_stopping || taskFailed(*task)) {
            removeWork();
            return fail();
        }
    }
    std::error_code error;
    fs::create_directories(backupsDir.toStdString(), error);
    if (error) {
        LOG_E << "Failed to create backup dir:" << error.message();
        removeWork();
        return fail();
    }
    const QString archive = backupsDir + name;
    const QString partial = archive + QStringLiteral(".part");
    // Two runs in one second name one archive: the second must not replace the first.
    if (QFileInfo::exists(archive)) {
        LOG_E << "backup " << archive << " exists already";
        removeWork();
        return fail();
    }
    Archiver archiver;
    const int packed = archiver.archiveDirectory(work->path().toStdWString(), partial.toStdWString(), true, {});
    removeWork();
    if (packed != 0 || !QFile::rename(partial, archive)) {
        LOG_E << "cannot pack backup " << archive << ": " << archiver.lastResult().text;
        QFile::remove(partial);
        return fail();
    }
    release();
    // Listed before it is told as made: a page that says "Backup created" shows it.
    const QFileInfo made(archive);
    postTo(this, [this, made] { emit backupFound(made); });
    announce(&Backup::backupStatusChanged, Succeeded);
}

void Backup::restoreBackup(const QString& archivePath)
{
    if (!m_pathsSet)
        return;
    if (m_databasePending || !claim(Restoring)) {
        LOG_E << (m_databasePending ? "the routes database waits to be put back after an interrupted restore"
                                    : "a backup or restore is under way");
        emit restoreStatusChanged(Failed);
        return;
    }
    if (!QFileInfo(archivePath).isFile()) {
        LOG_E << "Backup file not exist";
        release();
        emit restoreStatusChanged(Failed);
        return;
    }
    if (m_restoreThread)
        m_restoreThread->wait();
    handOverAcquire(this);
    m_restoreThread.reset(QThread::create([this, archivePath] {
        restoreBackup(archivePath, true);
        handOverRelease(this);
    }));
    m_restoreThread->setObjectName(QStringLiteral("Backup restore"));
    m_restoreThread->start();
}

void Backup::restoreBackup(const QString& archivePath, bool)
{
    announce(&Backup::restoreStatusChanged, Started);
    std::unique_ptr<WorkDir> extracted;
    const auto finish = [this, &extracted](BackupStatus status) {
        if (extracted && !extracted->remove())
            LOG_E << "Failed to remove tmp dir:" << extracted->path();
        release();
        announce(&Backup::restoreStatusChanged, status);
    };
    const QStringList parts = QFileInfo(archivePath).fileName().split(QLatin1Char('_'));
    if (parts.size() != 2)
        return finish(Failed);
    bool isNumber = false;
    const uint version = QString(parts[1]).remove(QStringLiteral(".tar")).toUInt(&isNumber);
    if (!isNumber || version > kCurrentBackupVersion.toUInt()) {
        LOG_E << "Restore failed backup version newer that system";
        return finish(Failed);
    }
    try {
        extracted = freshTemporaryDir(kWorkPrefixes[1]);
        if (!extracted->isValid()) {
            LOG_E << "Failed to extract backup archive: " << extracted->errorString();
            return finish(Failed);
        }
        Archiver archiver;
        if (archiver.extractArchive(archivePath.toStdWString(), extracted->path().toStdWString(), {}) != 0) {
            LOG_E << "Failed to extract backup archive: " << archiver.lastResult().text;
            return finish(Failed);
        }
        const std::string dir = extracted->path().toStdString() + "/";
        auto charts = std::make_unique<ChartTask>();
        auto configs = std::make_unique<ConfigTask>();
        auto userCharts = std::make_unique<UserChartTask>();
        auto routes = std::make_unique<RoutesTask>();
        const std::vector<TreeTask*> trees{charts.get(), configs.get(), userCharts.get()};
        const std::vector<IBackupTask*> all{charts.get(), configs.get(), routes.get(), userCharts.get()};
        // Nothing live is touched before every kind is known to be whole.
        for (IBackupTask* task : all) {
            if (!task->check(dir))
                return finish(Failed);
        }
        const SwapJournal journal(m_applicationPaths.dataDir);
        routes->setUndoDump(journal.undoDumpPath(restoreToken()));
        const auto undoAll = [&] {
            bool done = true;
            for (auto it = trees.rbegin(); it != trees.rend(); ++it)
                done = (*it)->undo(m_rename) && done;
            return routes->undo(m_rename) && done;
        };
        for (IBackupTask* task : all) {
            if (m_stopping) {
                undoAll();
                return finish(Failed);
            }
            task->restore(m_applicationPaths, dir);
            if (taskFailed(*task)) {
                undoAll();
                return finish(Failed);
            }
        }
        // Nothing live is renamed before the journal says how to undo it.
        JournalEntry entry{QStringLiteral("swap"), {}, routes->undoDump()};
        for (TreeTask* task : trees) {
            const std::vector<SwapItem>& own = task->items();
            entry.items.insert(entry.items.end(), own.begin(), own.end());
        }
        if (!journal.write(entry)) {
            undoAll();
            return finish(Failed);
        }
        const auto undoSwap = [&] {
            bool treesBack = true;
            for (auto it = trees.rbegin(); it != trees.rend(); ++it)
                treesBack = (*it)->undo(m_rename) && treesBack;
            const bool databaseBack = routes->undo(m_rename);
            if (treesBack && databaseBack) {
                journal.remove();
            } else if (treesBack) {
                // The database is put back as after a kill, once it takes the dump.
                entry.phase = QStringLiteral("database");
                entry.items.clear();
                if (journal.write(entry))
                    postTo(this, [this] { settleDatabase(); });
            } else {
                LOG_E << "the restore could not be undone wholly; the next start tries again";
            }
            return finish(Failed);
        };
        for (TreeTask* task : trees) {
            if (!task->swap(m_rename))
                return undoSwap();
        }
        // The database last: when it refuses the dump, the trees go back as they were. From here
        // on a kill may leave the database restored, so the next start undoes it too.
        entry.phase = QStringLiteral("database");
        if (!journal.write(entry) || !routes->swap(m_rename))
            return undoSwap();
        // Past this line a kill is finished at the next start, not undone.
        entry.phase = QStringLiteral("commit");
        const bool committed = journal.write(entry);
        bool clean = true;
        for (TreeTask* task : trees)
            clean = task->commit() && clean;
        clean = routes->commit() && clean;
        // A journal still saying "database" would undo a restore the database has taken.
        if (clean || !committed)
            journal.remove();
        return finish(Succeeded);
    } catch (const std::exception& e) {
        LOG_E << "failed to restore backup:" << e.what();
        return finish(Failed);
    }
}

bool Backup::deleteBackup(const QString& archivePath)
{
    // Not while a run or a restore may be reading the archive.
    if (!m_pathsSet || m_busy.load() != Idle)
        return false;
    return QFileInfo(archivePath).isFile() && QFile::remove(archivePath);
}

bool Backup::exportBackup(const QString& archivePath, const QString& targetDirectory)
{
    if (!QFileInfo::exists(archivePath) || !QDir(targetDirectory).exists())
        return false;
    const QString name = QFileInfo(archivePath).fileName();
    const QString destination = targetDirectory + "/" + name;
    runOnPool(m_pool, [this, archivePath, targetDirectory, name, destination] {
        announce(&Backup::exportStatusChanged, Started);
        // A copy cut short by a stop leaves its temporary beside it, as large as it got.
        if (const int left = removeStaleTemporaries(targetDirectory, kBackupNames))
            LOG_W << "removed " << left << " part(s) of a backup export cut short from " << targetDirectory;
        QString why;
        // Never over a file on the medium; a copy cut short leaves none, and a link the medium
        // holds at the name is replaced, never written through.
        const QFileInfo taken(destination);
        if (taken.exists() || taken.isSymLink()) {
            why = tr("%1 is already on the medium").arg(name);
        } else {
            FileRead source;
            const AtomicWriter::Result copied =
                AtomicWriter(AtomicWriter::Links::Replace).copy(archivePath, destination, filekinds::archive, &source);
            const QStorageInfo medium(targetDirectory);
            if (!copied && copied.step == AtomicWriter::Step::Open && !source.ok())
                why = tr("%1 cannot be copied: %2").arg(name, source.reason.isEmpty() ? copied.error : source.reason);
            else if (!copied && medium.isReadOnly())
                why = tr("the medium is read-only");
            else if (!copied && medium.bytesAvailable() < QFileInfo(archivePath).size())
                why = tr("the medium has no room for it");
            else if (!copied)
                why = copied.error;
        }
        if (!why.isEmpty())
            LOG_E << "cannot export " << archivePath << " to " << targetDirectory << ": " << why;
        {
            std::lock_guard<std::mutex> lock(m_exportMutex);
            m_lastExportError = why;
        }
        announce(&Backup::exportStatusChanged, why.isEmpty() ? Succeeded : Failed);
    });
    return true;
}

QString Backup::lastExportError() const
{
    std::lock_guard<std::mutex> lock(m_exportMutex);
    return m_lastExportError;
}

bool Backup::startSearchBackup()
{
    bool idle = false;
    if (!m_searching.compare_exchange_strong(idle, true))
        return false;
    QStringList roots;
    if (m_pathsSet)
        roots << QString::fromStdString(m_applicationPaths.dataDir + "/" + kDataBackupsDirName + "/");
    roots << SystemPaths::current().mediaRoot;
    runOnPool(m_pool, [this, roots] { search(roots); });
    return true;
}

void Backup::stopSearchBackup()
{
    m_searching.exchange(false);
}

void Backup::search(QStringList roots)
{
    announce(&Backup::searchStatusChanged, Started);
    try {
        for (const QString& root : roots) {
            // Hidden entries are not visited and links to directories not followed.
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (m_searching && it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                if (!info.isDir() && info.fileName().contains(QLatin1String(".tar"), Qt::CaseInsensitive))
                    emit backupFound(info);
            }
            if (!m_searching)
                break;
        }
    } catch (const std::exception& e) {
        LOG_E << "backup search failed: " << e.what();
        m_searching = false;
        announce(&Backup::searchStatusChanged, Failed);
        return;
    }
    m_searching = false;
    announce(&Backup::searchStatusChanged, Succeeded);
}

}  // namespace korvel::ecs
