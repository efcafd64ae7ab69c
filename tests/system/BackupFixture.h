#pragma once
// The backup service on temporary roots: the chart engine's data, the configuration root, the
// data directory, the media root and the temporary root, each seeded with a little data, and
// PostgreSQL's dump and restore programs played by scripts first on PATH. The scripts record
// their arguments and PGPASSWORD and do what FAKE_PG_DUMP / FAKE_PG_RESTORE say: "ok" (the dump
// writes "PGDMP" and a marker; the restore copies its input to "restored"), "fail" (exit 3),
// "crash" (SIGKILL), "empty" (an empty dump), "hang" (sleep), "killcaller" (writes its process id
// to ".<program>.pid", SIGKILLs the program that started it, then goes on as "ok" a second later).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/utils/SystemPaths.h"
#include "korvel/application_settings/IApplicationSettings.h"
#include "system/Backup.h"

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
            &backup, &Backup::backupStatusChanged, this, [this](Backup::BackupStatus s) { make.push_back(s); },
            Qt::QueuedConnection);
        connect(
            &backup, &Backup::restoreStatusChanged, this, [this](Backup::BackupStatus s) { restore.push_back(s); },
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

// Holds the service's search worker in each find until the test lets it go on, so that a test
// sees a search under way. Lets every held find go when it ends; the state outlives it.
class HeldFinds
{
public:
    explicit HeldFinds(Backup& backup) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        m_connection = QObject::connect(
            &backup, &Backup::backupFound, &backup,
            [state] {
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
    bool waitForFind() { return m_state->held.tryAcquire(1, 60000); }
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
        LocalServices::setCurrent(services);
        m_path = qgetenv("PATH");
        qputenv("PATH", root("bin").toLocal8Bit() + ":" + m_path);
        writeFakes();
        setMode("ok", "ok");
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

    static void setMode(const char* dump, const char* restore)
    {
        qputenv("FAKE_PG_DUMP", dump);
        qputenv("FAKE_PG_RESTORE", restore);
    }
    // The arguments of each start of the program, then the PGPASSWORD it saw.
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
            "printf '%s\\037' \"$@\" \"PGPASSWORD=$PGPASSWORD\" >> \"$0.runs.tmp\"\n"
            "printf '\\036' >> \"$0.runs.tmp\"; cat \"$0.runs.tmp\" >> \"$(dirname \"$0\")/.$(basename "
            "\"$0\").runs\"; rm -f \"$0.runs.tmp\"\n"
            "for last; do :; done\n"
            "pidfile=\"$(dirname \"$0\")/.$(basename \"$0\").pid\"\n";
        const QByteArray dump = "#!/bin/sh\n" + record +
                                "case \"$FAKE_PG_DUMP\" in\n"
                                " fail) exit 3;;\n crash) kill -9 $$;;\n hang) sleep 30; exit 0;;\n"
                                " killcaller) echo $$ > \"$pidfile\"; kill -9 $PPID; sleep 1;;\n"
                                " empty) : > \"$last\"; exit 0;;\n"
                                "esac\nprintf 'PGDMP routes' > \"$last\"\nexit 0\n";
        const QByteArray restore = "#!/bin/sh\n" + record +
                                   "case \"$FAKE_PG_RESTORE\" in\n"
                                   " fail) exit 3;;\n crash) kill -9 $$;;\n hang) sleep 30; exit 0;;\n"
                                   " killcaller) echo $$ > \"$pidfile\"; kill -9 $PPID; sleep 1;;\n"
                                   "esac\ncat \"$last\" > \"$(dirname \"$0\")/restored\"\nexit 0\n";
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
