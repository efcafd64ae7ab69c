/*
 * Looks after one SQLite file and its named Qt SQL connection. The constructor settles the path
 * and the name, connect() opens, and close() undoes it and may be repeated. moveAside() closes
 * before it renames the file, so that a later connect() creates a new one at the same path.
 */
#include "SqliteFile.h"

#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include "core/utils/AtomicWriter.h"

namespace sim {

int sqlite::primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // SQLite's extended codes carry the primary one in the low byte: 261 & 0xff is 5, kBusy. Text
    // that is no number gives 0.
    return ok ? code & 0xff : 0;
}

SqliteFile::SqliteFile(const QString& file, const QString& fileName, const QString& what) : path(file), what(what)
{
    // Qt keeps connections by name for the whole process, so each object needs its own; the
    // counter is atomic because objects may be made on different threads.
    static std::atomic<int> counter{0};
    name = QStringLiteral("ecs-sqlite-%1").arg(counter.fetch_add(1));
    if (path.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>();
        path = m_temporary->filePath(fileName);
    }
}

SqliteFile::~SqliteFile()
{
    close();
}

void SqliteFile::close()
{
    if (!db)
        return;
    db->close();
    // The handle has to go before removeDatabase(), which otherwise warns that the connection is
    // still in use.
    db.reset();
    QSqlDatabase::removeDatabase(name);
}

bool SqliteFile::connect(QString& error, int busyTimeoutMs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name));
    if (!db->isValid()) {
        error = QStringLiteral("the SQLite driver of Qt SQL is not available");
        db.reset();
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    db->setDatabaseName(path);
    // Connection options take effect only when set before open().
    db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db->open()) {
        // The error text is read before close() destroys the handle that holds it.
        error = QStringLiteral("cannot open the %1 %2: %3").arg(what, path, db->lastError().text());
        close();
        return false;
    }
    return true;
}

QString SqliteFile::noFileThere() const
{
    const QFileInfo entry(path);
    // exists() follows links, so a link to nothing looks absent; only isSymLink() tells it from a
    // free path. A link to a regular file passes as a file.
    if (entry.isFile() || (!entry.exists() && !entry.isSymLink()))
        return {};
    if (entry.isSymLink() && !entry.exists())
        return QStringLiteral("it is a link to nothing");
    const QString what = entry.isDir() ? QStringLiteral("a directory") : QStringLiteral("no regular file");
    return entry.isSymLink() ? QStringLiteral("it is a link to %1").arg(what) : QStringLiteral("it is %1").arg(what);
}

bool SqliteFile::moveAside(const QString& reason, const QString& tag, QString& error, QString& keptAside)
{
    close();
    const QString aside = korvel::ecs::keepAside(path, false, tag);
    if (aside.isEmpty()) {
        error = QStringLiteral("%1 %2 is unreadable (%3) and could not be moved aside").arg(what, path, reason);
        broken = true;
        return false;
    }
    // SQLite finds journals by the file's name, so one left here would be taken for the fresh
    // file's. A failed rename of a journal is not reported.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    keptAside =
        QStringLiteral("%1 %2 is unreadable (%3): kept aside as %4, a fresh one starts").arg(what, path, reason, aside);
    return true;
}

}  // namespace sim
