#pragma once
// The backup service on temporary roots: the chart engine's data, the configuration root, the
// data directory, the media root and the temporary root, each seeded with a little data, and
// PostgreSQL's dump and restore programs played by scripts first on PATH over a "database" that is
// one file (bin/database, "routes" at first). The scripts record their arguments, PGPASSFILE and
// PGPASSWORD and do what FAKE_PG_DUMP / FAKE_PG_RESTORE say, one word per run since `setMode` (the
// last word for the runs after): "ok" (the dump writes "PGDMP " and the database; the restore
// takes the database from its input and copies the input to "restored"), "fail" (exit 3), "crash"
// (SIGKILL), "empty" (an empty dump), "hang" (sleep), "killcaller" (writes its process id to
// ".<program>.pid", SIGKILLs the program that started it, then goes on as "ok" a second later),
// "donekillcaller" (does its work, then SIGKILLs the program that started it), "donefail" (the
// restore does its work, then exits 3).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "korvel/application_settings/IApplicationSettings.h"
#include "system/Backup.h"
#include "common/TestSupport.h"

namespace backuptest {

using korvel::ecs::Backup;
using korvel::ecs::LocalServices;
using korvel::ecs::ScopedSystemPaths;
using korvel::ecs::SystemPaths;

inline QByteArray fileBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

inline bool putFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// Each file and directory below `dir` with a digest of its content.
inline QMap<QString, QByteArray> digests(const QString& dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(dir).relativeFilePath(path),
                    it.fileInfo().isDir() ? QByteArray("dir")
                                          : QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1));
    }
    return tree;
}

// The statuses and finds of one Backup, received on the test's thread through queued
// connections, as the page model receives them.
struct StatusLog : QObject
{
    explicit StatusLog(Backup& backup)
    {
        connect(
            &backup, &Backup::backupStatusChanged, this,
            [this, &backup](Backup::BackupStatus s) {
                korvel::ecs::handOverAcquire(&backup);
                make.push_back(s);
            },
            Qt::QueuedConnection);
        connect(
            &backup, &Backup::restoreStatusChanged, this,
            [this, &backup](Backup::BackupStatus s) {
                korvel::ecs::handOverAcquire(&backup);
                restore.push_back(s);
            },
            Qt::QueuedConnection);
        connect(
            &backup, &Backup::exportStatusChanged, this, [this](Backup::BackupStatus s) { exported.push_back(s); },
            Qt::QueuedConnection);
        connect(
            &backup, &Backup::searchStatusChanged, this, [this](Backup::BackupStatus s) { search.push_back(s); },
            Qt::QueuedConnection);
        connect(
            &backup, &Backup::backupFound, this, [this](const QFileInfo& info) { found.push_back(info); },
            Qt::QueuedConnection);
    }
    std::vector<int> make, restore, exported, search;
    std::vector<QFileInfo> found;
};

// Holds the service's search worker in each find from the firstHeld-th on until the test lets it
// go on, so that a test sees a search under way. Lets every held find go when it ends; the state
// outlives it.
class HeldFinds
{
public:
    explicit HeldFinds(Backup& backup, int firstHeld = 1) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        m_connection = QObject::connect(
            &backup, &Backup::backupFound, &backup,
            [state, firstHeld] {
                if (state->finds.fetchAndAddOrdered(1) + 1 < firstHeld)
                    return;
                state->held.release();
                if (!state->open.loadAcquire())
                    state->goOn.acquire();
            },
            Qt::DirectConnection);
    }
    ~HeldFinds()
    {
        QObject::disconnect(m_connection);
        letGo();
    }
    bool waitForFind() { return m_state->held.tryAcquire(1, testsupport::scaled(60000)); }
    void letGo()
    {
        m_state->open.storeRelease(1);
        m_state->goOn.release(1000);
    }

private:
    struct State
    {
        QSemaphore held, goOn;
        QAtomicInt open{0};
        QAtomicInt finds{0};
    };
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_connection;
};

class BackupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        SystemPaths paths;
        paths.chartEngineDataDir = root("sdk/");
        paths.mediaRoot = root("media");
        paths.tempDir = root("tmp/");
        m_paths = std::make_unique<ScopedSystemPaths>(paths);
        m_services = LocalServices::current();
        LocalServices services;
        services.processLimitMs = 20000;
        services.routesDbPassFile = root("routes.pgpass");
        LocalServices::setCurrent(services);
        // The module's own environment never lends the programs a password.
        qputenv("PGPASSWORD", "the module's");
        m_path = qgetenv("PATH");
        qputenv("PATH", root("bin").toLocal8Bit() + ":" + m_path);
        writeFakes();
        setMode("ok", "ok");
        setDatabase("routes");
        ASSERT_TRUE(QDir().mkpath(root("tmp")));
        ASSERT_TRUE(QDir().mkpath(root("media")));
        seed("one");
        applicationPaths.configRoot = root("config").toStdString();
        applicationPaths.dataDir = root("data").toStdString();
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("FAKE_PG_DUMP");
        qunsetenv("FAKE_PG_RESTORE");
        qunsetenv("PGPASSWORD");
        LocalServices::setCurrent(m_services);
    }

    QString root(const QString& relative) const { return m_root.path() + "/" + relative; }

    // The live data, every file holding `text`.
    void seed(const QByteArray& text)
    {
        for (const char* file : {"sdk/geodatabase/db.bin", "sdk/geodatabase/sub/index", "sdk/enc_storage/cell.000",
                                 "sdk/mariner_objects/m.json", "sdk/manual_updates/mu.json", "data/Users/u.json",
                                 "config/application-ecs/settings.json", "config/sensor_manager/sensors.json"})
            ASSERT_TRUE(putFile(root(file), text + " " + file));
    }
    // Everything a restore may replace.
    QMap<QString, QByteArray> live() const
    {
        QMap<QString, QByteArray> all;
        for (const char* dir : {"sdk", "config", "data/Users"}) {
            const QMap<QString, QByteArray> part = digests(root(dir));
            for (auto it = part.cbegin(); it != part.cend(); ++it)
                all.insert(QString(dir) + "/" + it.key(), it.value());
        }
        return all;
    }

    void setMode(const char* dump, const char* restore)
    {
        qputenv("FAKE_PG_DUMP", dump);
        qputenv("FAKE_PG_RESTORE", restore);
        for (const char* program : {"pg_dump", "pg_restore"})
            QFile::remove(root(QString("bin/.") + program + ".runs"));
    }
    QByteArray database() const { return fileBytes(root("bin/database")); }
    void setDatabase(const QByteArray& content) { ASSERT_TRUE(putFile(root("bin/database"), content)); }
    // The arguments of each start of the program since `setMode`, then the PGPASSFILE and the
    // PGPASSWORD it saw.
    std::vector<QStringList> runs(const QString& program) const
    {
        std::vector<QStringList> all;
        for (const QByteArray& run : fileBytes(root("bin/." + program + ".runs")).split('\x1e')) {
            if (!run.isEmpty())
                all.push_back(QString::fromUtf8(run).split('\x1f', Qt::SkipEmptyParts));
        }
        return all;
    }

    QTemporaryDir m_root;
    korvel::application_settings::ApplicationPaths applicationPaths;

private:
    void writeFakes()
    {
        const QByteArray record =
            "printf '%s\\037' \"$@\" \"PGPASSFILE=$PGPASSFILE\" \"PGPASSWORD=$PGPASSWORD\" >> \"$0.runs.tmp\"\n"
            "printf '\\036' >> \"$0.runs.tmp\"; cat \"$0.runs.tmp\" >> \"$(dirname \"$0\")/.$(basename "
            "\"$0\").runs\"; rm -f \"$0.runs.tmp\"\n"
            "for last; do :; done\n"
            "pidfile=\"$(dirname \"$0\")/.$(basename \"$0\").pid\"\n"
            "database=\"$(dirname \"$0\")/database\"\n"
            // This run's word of the modes: the n-th for the n-th run, the last after.
            "n=$(tr -cd '\\036' < \"$(dirname \"$0\")/.$(basename \"$0\").runs\" | wc -c)\n"
            "mode=$(echo $MODES | awk -v n=$n '{ print (n <= NF ? $n : $NF) }')\n";
        const QByteArray dump = "#!/bin/sh\nMODES=\"$FAKE_PG_DUMP\"\n" + record +
                                "case \"$mode\" in\n"
                                " fail) exit 3;;\n crash) kill -9 $$;;\n hang) sleep 30; exit 0;;\n"
                                " killcaller) echo $$ > \"$pidfile\"; kill -9 $PPID; sleep 1;;\n"
                                " empty) : > \"$last\"; exit 0;;\n"
                                "esac\nprintf 'PGDMP %s' \"$(cat \"$database\")\" > \"$last\"\n"
                                "[ \"$mode\" = donekillcaller ] && kill -9 $PPID\nexit 0\n";
        const QByteArray restore = "#!/bin/sh\nMODES=\"$FAKE_PG_RESTORE\"\n" + record +
                                   "case \"$mode\" in\n"
                                   " fail) exit 3;;\n crash) kill -9 $$;;\n hang) sleep 30; exit 0;;\n"
                                   " killcaller) echo $$ > \"$pidfile\"; kill -9 $PPID; sleep 1;;\n"
                                   "esac\ncat \"$last\" > \"$(dirname \"$0\")/restored\"\n"
                                   "tail -c +7 \"$last\" > \"$database\"\n"
                                   "[ \"$mode\" = donekillcaller ] && kill -9 $PPID\n"
                                   "[ \"$mode\" = donefail ] && exit 3\nexit 0\n";
        for (const auto& [name, script] : {std::pair{"pg_dump", dump}, std::pair{"pg_restore", restore}}) {
            const QString file = root(QString("bin/") + name);
            ASSERT_TRUE(putFile(file, script));
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    std::unique_ptr<ScopedSystemPaths> m_paths;
    LocalServices m_services;
    QByteArray m_path;
};

}  // namespace backuptest
