#pragma once
// One SQLite file of a stand-in through Qt SQL: its connection (which serves only the thread that
// opened it, see TaskThread), made in a temporary directory when no path is given, and moved aside
// with its journals when it cannot be read, so that a fresh file starts in its place.
#include <memory>

#include <QString>

class QSqlDatabase;
class QSqlError;
class QTemporaryDir;

namespace sim {

// SQLite's primary result codes the stand-ins tell apart.
namespace sqlite {
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kReadOnly = 8;
constexpr int kCorrupt = 11;
constexpr int kFull = 13;
constexpr int kNotADatabase = 26;

// The primary result code of a Qt SQL error; 0 when it carries none.
int primaryCode(const QSqlError& error);
// Whether a failure says the file itself is no database or is damaged. Anything else (a full
// disk, an I/O error, no access, a lock) is the place's fault, and the file is left as it is.
inline bool meansUnreadable(int code)
{
    return code == kCorrupt || code == kNotADatabase;
}
}  // namespace sqlite

struct SqliteFile
{
    // `what` names the file in messages ("routes database"); without `file`, `fileName` in a
    // temporary directory that lives as long as this object.
    SqliteFile(const QString& file, const QString& fileName, const QString& what);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void close();
    // Opens the file, making its directory, with SQLite's busy timeout.
    bool connect(QString& error, int busyTimeoutMs);
    // Why what stands at the path is no file to open (a named pipe, a device, a directory, or a
    // link to one or to nothing), without opening it; empty for a regular file or none.
    QString noFileThere() const;
    // Closes the connection and keeps the file aside as "<name>.<tag>-<UTC time>" with its
    // journals; `keptAside` then says so for the log. When it cannot be moved the file is
    // `broken` (every later use fails) and `error` says why.
    bool moveAside(const QString& reason, const QString& tag, QString& error, QString& keptAside);

    QString path;
    QString what;
    QString name;  // of the Qt SQL connection
    std::unique_ptr<QSqlDatabase> db;
    bool ready = false;  // opened and its schema in place
    bool broken = false;  // unusable and kept as it is

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
};

}  // namespace sim
