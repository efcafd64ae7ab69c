#pragma once
// Backups of the station's own data: the chart engine's database, the module's configuration,
// the routes database and the user charts, one gzip GNU tar archive per backup named after its
// UTC creation time and format version ("hhmmss-ddMMyyyy_1.tar" in <data dir>/Backups/).
//
// Runs, restores, exports and searches work on threads of their own and report through the
// status signals; receivers on the GUI thread connect them queued. One run or one restore at a
// time. A restore is all or nothing: the archive is extracted and checked apart, every live tree
// is staged beside itself and swapped in by renames, the database is restored last in one
// transaction, and any failure puts the old trees back. The swap is journalled first in the data
// directory, so that a kill at any instant is finished or undone by `recover` at the next start.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "core/utils/HandOver.h"
#include "korvel/application_settings/IApplicationSettings.h"

namespace korvel::ecs {

class Backup : public QObject
{
    Q_OBJECT
public:
    enum BackupStatus { Started = 0, Succeeded = 1, Failed = 2 };
    Q_ENUM(BackupStatus)
    enum BackupData { Charts = 0, Configs = 1, Routes = 2, UserCharts = 3 };

    static const std::string kDataBackupsDirName;
    static const QString kCurrentBackupVersion;
    // The journal of a restore's swap, in the host's data directory.
    static const QString kRestoreJournalName;

    // At start, before anything reads the data: undoes a restore that a kill interrupted before
    // the journal recorded its commit and finishes one interrupted after, so that every live tree
    // is wholly the old or wholly the new one; removes what killed runs and restores left. The
    // database's part of an undo waits for the database: `setApplicationPaths` starts it.
    static void recover(const korvel::application_settings::ApplicationPaths& paths);

    // The file operations a restore's swap makes; tests inject failures (they run as root, so
    // file modes stop nothing).
    using Rename =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)>;

    explicit Backup(QObject* parent = nullptr);
    // Stops a search, waits for exports and searches and joins a run or restore under way.
    ~Backup() override;

    // Also puts the routes database back as it was before a restore that `recover` undid, on a
    // worker, again every retry interval until the database takes it; until then no backup or
    // restore starts.
    void setApplicationPaths(const korvel::application_settings::ApplicationPaths& paths);
    bool arePathsSet() const { return m_pathsSet; }
    // The eight host paths in the host's order; empty until set.
    const QStringList& applicationPaths() const { return m_paths; }

    // Starts a run on the thread "Backup make"; false (and no signal) before the paths, during
    // a run or a restore.
    bool makeBackup(const std::vector<BackupData>& kinds);
    // Restores on a worker; nothing without paths, `Failed` alone for a missing file or while a
    // run or another restore is under way.
    void restoreBackup(const QString& archivePath);
    // False without paths, during a run or a restore, or for a missing file.
    bool deleteBackup(const QString& archivePath);
    // Copies the archive into the directory on the pool, never over an existing file.
    bool exportBackup(const QString& archivePath, const QString& targetDirectory);
    // Why the last export that ended `Failed` failed, in the officer's words.
    QString lastExportError() const;
    // Searches the backups directory and the media root on the pool; false while one runs.
    bool startSearchBackup();
    void stopSearchBackup();

    bool makeInProgress() const { return m_busy.load() == Making; }
    bool restoreInProgress() const { return m_busy.load() == Restoring; }

    // The clock that names archives (UTC is taken from it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setRename(Rename rename) { m_rename = std::move(rename); }
    void setDatabaseRetryInterval(std::chrono::milliseconds interval) { m_databaseRetryInterval = interval; }
    bool databasePending() const { return m_databasePending; }

signals:
    void backupStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void restoreStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void exportStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void searchStatusChanged(korvel::ecs::Backup::BackupStatus status);
    void backupFound(QFileInfo backup);
    // The routes database starts or stops waiting to be put back (on the service's thread).
    void databasePendingChanged(bool pending);

private:
    enum Busy { Idle = 0, Making = 1, Restoring = 2 };
    bool claim(Busy what);
    // Ended: what the run wrote is handed over with the statuses it posts after this.
    void release()
    {
        handOverRelease(this);
        m_busy.store(Idle);
    }
    // A status from a run's or the pool's thread, emitted on this object's thread.
    void announce(void (Backup::*signal)(BackupStatus), BackupStatus status);
    void asyncMakeBackup(std::vector<BackupData> kinds, QDateTime now);
    void restoreBackup(const QString& archivePath, bool onWorker);
    void search(QStringList roots);
    void settleDatabase();
    void databaseSettled(bool settled);
    void setDatabasePending(bool pending);

    korvel::application_settings::ApplicationPaths m_applicationPaths;
    QStringList m_paths;
    bool m_pathsSet = false;
    std::atomic<int> m_busy{Idle};
    std::atomic<bool> m_searching{false};
    std::atomic<bool> m_stopping{false};
    std::function<QDateTime()> m_clock;
    Rename m_rename;
    std::atomic<bool> m_databasePending{false};
    int m_databaseRetries = 0;
    std::chrono::milliseconds m_databaseRetryInterval{5000};
    QTimer m_databaseRetry;
    // Owned and joined: a run or restore under way at shut-down ends before the object.
    std::unique_ptr<QThread> m_runThread;
    std::unique_ptr<QThread> m_restoreThread;
    QThreadPool m_pool;  // exports and searches, waited for at the end
    mutable std::mutex m_exportMutex;
    QString m_lastExportError;
};

}  // namespace korvel::ecs
