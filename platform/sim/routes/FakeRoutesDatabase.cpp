/*
 * Stores routes in SQLite and lets tests make that storage fail on demand. A public operation goes
 * through run(), which records the call and applies injected failures, then onConnection(), which
 * moves to the worker thread and opens the database if needed, and finally Connection, whose
 * transaction() wraps the SQL. Inserts and replacements also pass through writeRoute(), which
 * looks up the uid inside the same transaction. State shared between caller threads sits behind
 * m_mutex, while Connection's fields belong to the worker and need no lock. A failure travels back
 * as false plus an error text, which refuse() stores and logs.
 */
#include "routes/FakeRoutesDatabase.h"

#include <cmath>
#include <cstring>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include "SqliteFile.h"
#include "StandInLog.h"
#include "TaskThread.h"

namespace sim {

namespace {

// The page limit setFull(false) puts in place to lift the cap that setFull(true) set.
constexpr int kNoPageLimit = 1073741823;

// Run in this order by prepareSchema(), and only on a file whose user_version is 0, so an edit
// here does not reach files already made. AUTOINCREMENT never hands out an id again, which is why
// ordering by id gives the order of storing. Deleting a route cascades to its filters and
// waypoints, and a deleted waypoint takes its marks along. The REAL columns allow NULL because NaN
// is stored that way.
const char* const kSchema[] = {
    "CREATE TABLE routes ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL, name TEXT NOT NULL, author TEXT NOT NULL,"
    " created_time INTEGER NOT NULL, changed_time INTEGER NOT NULL, etd INTEGER NOT NULL,"
    " version INTEGER NOT NULL, check_status INTEGER NOT NULL,"
    " catzoc INTEGER NOT NULL, min_dist INTEGER NOT NULL, skp REAL, is_buoy INTEGER NOT NULL)",
    // Not unique: the duplicate check is the stand-in's own, so that tests can lift it.
    "CREATE INDEX routes_uid ON routes (uid)",
    "CREATE TABLE route_filters ("
    " route_id INTEGER NOT NULL REFERENCES routes (id) ON DELETE CASCADE,"
    " filter INTEGER NOT NULL, enabled INTEGER NOT NULL, PRIMARY KEY (route_id, filter))",
    "CREATE TABLE waypoints ("
    " route_id INTEGER NOT NULL REFERENCES routes (id) ON DELETE CASCADE,"
    " seq INTEGER NOT NULL, lat REAL, lon REAL, alt REAL, number INTEGER NOT NULL,"
    " name TEXT NOT NULL, turn_radius REAL, planned_speed REAL, speed_scale REAL, reserved7 REAL,"
    " xtd_port REAL, xtd_starboard REAL, reserved10 BLOB NOT NULL, stream_up INTEGER NOT NULL,"
    " leg_geometry INTEGER NOT NULL, stay_time INTEGER NOT NULL, PRIMARY KEY (route_id, seq))",
    "CREATE TABLE event_marks ("
    " route_id INTEGER NOT NULL, waypoint_seq INTEGER NOT NULL, seq INTEGER NOT NULL,"
    " lat REAL, lon REAL, alt REAL, description TEXT NOT NULL, warning_distance REAL,"
    " warning_time INTEGER NOT NULL, mark_id INTEGER NOT NULL,"
    " PRIMARY KEY (route_id, waypoint_seq, seq),"
    " FOREIGN KEY (route_id, waypoint_seq) REFERENCES waypoints (route_id, seq) ON DELETE CASCADE)",
};

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

// SQLite keeps a NaN as NULL: NULL reads back as NaN.
QVariant real(double value)
{
    // QVariant(QVariant::Double) is a null value that still has a type, and it is bound as SQL
    // NULL.
    return std::isnan(value) ? QVariant(QVariant::Double) : QVariant(value);
}

double real(const QVariant& value)
{
    return value.isNull() ? std::nan("") : value.toDouble();
}

// Fills three consecutive placeholders, so the statement must list lat, lon and alt side by side
// in that order.
void bindPosition(QSqlQuery& query, const QGeoCoordinate& position)
{
    query.addBindValue(real(position.latitude()));
    query.addBindValue(real(position.longitude()));
    query.addBindValue(real(position.altitude()));
}

// Kept value for value, even outside the ranges QGeoCoordinate's constructor accepts.
QGeoCoordinate position(const QSqlQuery& query, int first)
{
    // Reads three neighbouring columns starting at `first`: with first = 1, as for event marks,
    // latitude is column 1, longitude 2 and altitude 3.
    QGeoCoordinate position;
    position.setLatitude(real(query.value(first)));
    position.setLongitude(real(query.value(first + 1)));
    position.setAltitude(real(query.value(first + 2)));
    return position;
}

QString describe(const QSqlError& error)
{
    // Decides on the primary result code, and gives busy and locked the same text, since to a
    // caller both mean that someone else holds the database.
    switch (sqlite::primaryCode(error)) {
    case sqlite::kBusy:
    case sqlite::kLocked: return QStringLiteral("routes database is locked");
    case sqlite::kFull: return QStringLiteral("routes database is full");
    case sqlite::kReadOnly: return QStringLiteral("routes database is read-only");
    default: return QStringLiteral("routes database error: ") + error.text();
    }
}

}  // namespace

// The connection and everything done with it; lives on the worker thread.
struct FakeRoutesDatabase::Connection : SqliteFile
{
    explicit Connection(const QString& file)
        : SqliteFile(file, QStringLiteral("routes.sqlite"), QStringLiteral("routes database"))
    {
    }

    // Opens the file, keeping aside one that is no database or damaged; on a full disk, an I/O
    // error, without access or under a lock it fails with the reason and leaves the file.
    bool open(QString& error, QString& keptAside)
    {
        // Once the schema is in place the check is not repeated. Until then each operation comes
        // through here again, so an open that failed under a lock is retried by the next call.
        if (ready)
            return true;
        // What no database can be made of goes aside as a damaged file does.
        if (const QString why = db ? QString() : noFileThere(); !why.isEmpty())
            return startOver(why, error, keptAside);
        // A connection left by an earlier attempt that stopped after connecting is used again.
        if (!db && !connect(error))
            return false;
        QSqlQuery check(*db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
            // Only a code that says the content is unreadable lets the file be moved. Other
            // errors, such as a lock, may pass, so they are reported and the file stays where it
            // is.
            if (!sqlite::meansUnreadable(sqlite::primaryCode(check.lastError()))) {
                error = describe(check.lastError());
                return false;
            }
            return startOver(check.lastError().text(), error, keptAside);
        }
        // A sound database answers with the single row "ok". Otherwise the rows describe the
        // damage, and the first one becomes the reason for moving the file aside.
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            return startOver(check.value(0).toString(), error, keptAside);
        check.finish();
        return prepareSchema(error);
    }

    // Also called by startOver() for the replacement file, so the settings made here apply to that
    // connection as well.
    bool connect(QString& error)
    {
        if (!SqliteFile::connect(error, busyTimeoutMs))
            return false;
        QSqlQuery pragmas(*db);
        // SQLite keeps this setting per connection, and foreign keys are commonly off by default.
        // Without it the ON DELETE CASCADE clauses do nothing, and erasing or replacing a route
        // would leave its waypoints and marks behind. It has no effect inside a transaction, so it
        // is set right after connecting.
        pragmas.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        pragmas.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        return true;
    }

    // The file is no database: it goes aside (with its journal) and an empty one starts.
    bool startOver(const QString& reason, QString& error, QString& keptAside)
    {
        // The steps depend on each other and stop at the first failure, whose text is left in
        // `error`.
        return moveAside(reason, QStringLiteral("corrupt"), error, keptAside) && connect(error) && prepareSchema(error);
    }

    // Reads the file's schema version and creates the tables if it is 0. Version 1 is taken as it
    // is, and anything higher is refused. Sets `ready` only when the tables can be used.
    bool prepareSchema(QString& error)
    {
        QSqlQuery query(*db);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            error = describe(query.lastError());
            return false;
        }
        const int version = query.value(0).toInt();
        // Ends the reading statement so that it does not stay active into the transaction below,
        // where the same query object runs the schema.
        query.finish();
        if (version > kSchemaVersion) {
            error = QStringLiteral("routes database %1 has schema version %2, newer than %3")
                        .arg(path)
                        .arg(version)
                        .arg(kSchemaVersion);
            // A file with version 2, say, is refused for good: onConnection() sees this flag and
            // does not try to open the file again. The file itself is neither changed nor moved.
            broken = true;
            return false;
        }
        // Tables and version number are committed together. If a statement fails, the rollback
        // leaves user_version at 0, and the next open starts again from an empty schema.
        if (version == 0 && !transaction(true, error, [&](QString& why) {
                for (const char* statement : kSchema) {
                    if (!exec(query, QString::fromLatin1(statement), why))
                        return false;
                }
                return exec(query, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), why);
            }))
            return false;
        ready = true;
        return true;
    }

    // For statements given as text, such as BEGIN, COMMIT and the schema. They neither call the
    // hook nor count towards an injected failure.
    bool exec(QSqlQuery& query, const QString& statement, QString& error)
    {
        if (query.exec(statement))
            return true;
        error = describe(query.lastError());
        return false;
    }

    // For prepared statements with their values bound. This is where the test controls act: the
    // hook runs first, then the injected failure is considered, then the statement runs.
    bool exec(QSqlQuery& query, QString& error)
    {
        if (statementHook)
            statementHook();
        // The counter is compared before it is raised, so the given number of statements still
        // runs. With insertFailsAfter = 2 the counter reads 0 and 1 for the first two, and the
        // third finds 2 >= 2 and fails without being run. A value of 0 fails the first one.
        if (insertFailsAfter >= 0 && statements++ >= insertFailsAfter) {
            error = QStringLiteral("failure injected after %1 statements").arg(insertFailsAfter);
            // Disarmed after it has struck, so one request causes one failure. The message above
            // has to be built first because it uses the value.
            insertFailsAfter = -1;
            return false;
        }
        if (query.exec())
            return true;
        error = describe(query.lastError());
        return false;
    }

    // One transaction around `body`: committed when it succeeds, rolled back otherwise.
    template<class Body> bool transaction(bool write, QString& error, Body&& body)
    {
        QSqlQuery control(*db);
        // BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here
        // and not halfway through the body. A plain BEGIN lets the body's reads see one state of
        // the file.
        if (!exec(control, write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), error))
            return false;
        if (body(error) && exec(control, QStringLiteral("COMMIT"), error))
            return true;
        // Also needed when COMMIT itself fails, since the transaction can still be open then. The
        // result is ignored: SQLite may already have rolled back by itself, and `error` must keep
        // the original reason.
        control.exec(QStringLiteral("ROLLBACK"));
        return false;
    }

    // Id of the first route stored under the uid; 0 when none.
    qint64 firstId(const std::wstring& uid, QString& error)
    {
        // Answers -1 with the reason when the query fails, which callers must tell apart from 0.
        // Several rows can share a uid when duplicates are allowed, and the lowest id wins. The
        // lookup is not counted as a statement for failure injection.
        QSqlQuery query(*db);
        query.prepare(QStringLiteral("SELECT id FROM routes WHERE uid = ? ORDER BY id LIMIT 1"));
        query.addBindValue(text(uid));
        if (!query.exec()) {
            error = describe(query.lastError());
            return -1;
        }
        return query.next() ? query.value(0).toLongLong() : 0;
    }

    // Counted statements, so that a failure can be injected between them.
    // Id of the first route stored under the uid; 0 with the reason when there is none.
    qint64 storedId(const std::wstring& uid, QString& error)
    {
        const qint64 id = firstId(uid, error);
        if (id == 0)
            error = QStringLiteral("no route with uid \"%1\"").arg(text(uid));
        // A failed lookup gives -1 and has already set its own reason. Folding it into 0 leaves
        // callers a single value to test.
        return std::max<qint64>(id, 0);
    }

    // Binds twelve values by position, in the column order that both insert() and replace() use. A
    // new column has to be added here and in both statements at the same place.
    static void bindRoute(QSqlQuery& query, const Route& route)
    {
        const RouteCheckSettingsParams& settings = route.checkSettings;
        for (const QVariant& value :
             {QVariant(text(route.uid)), QVariant(text(route.name)), QVariant(text(route.author)),
              QVariant(qint64(route.createdTime)), QVariant(qint64(route.changedTime)), QVariant(qint64(route.etd)),
              QVariant(route.version), QVariant(route.checkStatus), QVariant(settings.catzoc),
              QVariant(settings.minDist), real(settings.skp), QVariant(settings.isBouy ? 1 : 0)})
            query.addBindValue(value);
    }

    bool insert(const Route& route, QString& error)
    {
        QSqlQuery query(*db);
        query.prepare(QStringLiteral(
            "INSERT INTO routes (uid, name, author, created_time, changed_time, etd, version,"
            " check_status, catzoc, min_dist, skp, is_buoy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        bindRoute(query, route);
        if (!exec(query, error))
            return false;
        // The id is fetched before any child row is written, because SQLite keeps the last
        // inserted rowid per connection and the children's inserts would change it.
        return insertChildren(query.lastInsertId().toLongLong(), route, error);
    }

    // In place: the row keeps its id, and with it the route's place in the list.
    bool replace(qint64 id, const Route& route, QString& error)
    {
        QSqlQuery query(*db);
        query.prepare(QStringLiteral(
            "UPDATE routes SET uid = ?, name = ?, author = ?, created_time = ?, changed_time = ?, etd = ?,"
            " version = ?, check_status = ?, catzoc = ?, min_dist = ?, skp = ?, is_buoy = ? WHERE id = ?"));
        bindRoute(query, route);
        // The thirteenth value, for the WHERE clause, so it must follow the twelve from
        // bindRoute().
        query.addBindValue(id);
        if (!exec(query, error))
            return false;
        // The marks go with their waypoints.
        for (const char* table : {"route_filters", "waypoints"}) {
            // Old children are removed and written anew instead of being compared, so a route
            // shortened from five waypoints to three keeps no rows with seq 3 and 4. These deletes
            // are counted: with a failure armed after 2 statements, the UPDATE and the filter
            // delete run, the waypoint delete fails, and the rollback brings the old route back.
            QSqlQuery drop(*db);
            // A table name cannot be a bound parameter, so it is put into the text. It comes from
            // the fixed list above.
            drop.prepare(QStringLiteral("DELETE FROM %1 WHERE route_id = ?").arg(QLatin1String(table)));
            drop.addBindValue(id);
            if (!exec(drop, error))
                return false;
        }
        return insertChildren(id, route, error);
    }

    // Writes the filters, waypoints and marks of a route whose row already exists and has no
    // children yet; leftover rows would collide with the primary keys. It opens no transaction, so
    // the caller's has to undo the rows written before a failure.
    bool insertChildren(qint64 id, const Route& route, QString& error)
    {
        const RouteCheckSettingsParams& settings = route.checkSettings;
        QSqlQuery filters(*db);
        // Prepared once and run for each entry. After an exec, addBindValue() starts again at the
        // first placeholder, so each round must bind the full set in order.
        filters.prepare(QStringLiteral("INSERT INTO route_filters (route_id, filter, enabled) VALUES (?, ?, ?)"));
        for (auto it = settings.checkSettings.cbegin(); it != settings.checkSettings.cend(); ++it) {
            filters.addBindValue(id);
            filters.addBindValue(static_cast<int>(it.key()));
            filters.addBindValue(it.value() ? 1 : 0);
            if (!exec(filters, error))
                return false;
        }

        QSqlQuery waypoints(*db);
        waypoints.prepare(
            QStringLiteral("INSERT INTO waypoints (route_id, seq, lat, lon, alt, number, name, turn_radius,"
                           " planned_speed, speed_scale, reserved7, xtd_port, xtd_starboard, reserved10, stream_up,"
                           " leg_geometry, stay_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery marks(*db);
        marks.prepare(
            QStringLiteral("INSERT INTO event_marks (route_id, waypoint_seq, seq, lat, lon, alt, description,"
                           " warning_distance, warning_time, mark_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The vector index becomes seq, separate from the waypoint's own `number`. A waypoint is
        // written before its marks because their foreign key refers to it. If the second waypoint
        // has one mark, that mark is stored with waypoint_seq 1 and seq 0.
        for (size_t w = 0; w < route.waypoints.size(); ++w) {
            const Waypoint& wp = route.waypoints[w];
            waypoints.addBindValue(id);
            waypoints.addBindValue(qint64(w));
            bindPosition(waypoints, wp.position);
            waypoints.addBindValue(qint64(wp.number));
            waypoints.addBindValue(text(wp.name));
            for (double value :
                 {wp.turnRadius, wp.plannedSpeed, wp.speedScale, wp.reserved7, wp.xtdPort, wp.xtdStarboard})
                waypoints.addBindValue(real(value));
            // Stored as raw bytes, so the content needs no interpretation here or in read().
            waypoints.addBindValue(QByteArray(reinterpret_cast<const char*>(wp.reserved10.data()),
                                              static_cast<int>(wp.reserved10.size())));
            waypoints.addBindValue(wp.isStreamUp ? 1 : 0);
            waypoints.addBindValue(wp.legGeometry);
            waypoints.addBindValue(wp.stayTime);
            if (!exec(waypoints, error))
                return false;
            for (size_t m = 0; m < wp.eventMarks.size(); ++m) {
                const RouteEventMark& mark = wp.eventMarks[m];
                marks.addBindValue(id);
                marks.addBindValue(qint64(w));
                marks.addBindValue(qint64(m));
                bindPosition(marks, mark.position);
                marks.addBindValue(text(mark.description));
                marks.addBindValue(real(mark.warningDistance));
                marks.addBindValue(mark.warningTime);
                marks.addBindValue(static_cast<qint64>(mark.id));  // all 64 bits, read back unsigned
                if (!exec(marks, error))
                    return false;
            }
        }
        return true;
    }

    // Fills `route` with four queries: the row, filters, waypoints and marks. Waypoints are
    // appended, so the caller must pass a fresh Route, and it should hold a transaction so that
    // the four results belong together.
    bool read(qint64 id, Route& route, QString& error)
    {
        QSqlQuery query(*db);
        // Rows are read once from front to back, so Qt need not cache them.
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT uid, name, author, created_time, changed_time, etd, version, check_status,"
                                     " catzoc, min_dist, skp, is_buoy FROM routes WHERE id = ?"));
        query.addBindValue(id);
        if (!query.exec() || !query.next()) {
            error = describe(query.lastError());
            return false;
        }
        route.uid = query.value(0).toString().toStdWString();
        route.name = query.value(1).toString().toStdWString();
        route.author = query.value(2).toString().toStdWString();
        route.createdTime = query.value(3).toLongLong();
        route.changedTime = query.value(4).toLongLong();
        route.etd = query.value(5).toLongLong();
        route.version = query.value(6).toInt();
        route.checkStatus = query.value(7).toInt();
        RouteCheckSettingsParams& settings = route.checkSettings;
        settings.catzoc = query.value(8).toInt();
        settings.minDist = query.value(9).toInt();
        settings.skp = real(query.value(10));
        settings.isBouy = query.value(11).toInt() != 0;

        query.prepare(QStringLiteral("SELECT filter, enabled FROM route_filters WHERE route_id = ?"));
        query.addBindValue(id);
        if (!query.exec()) {
            error = describe(query.lastError());
            return false;
        }
        // Emptied first so that the map holds the stored filters and nothing else.
        settings.checkSettings.clear();
        while (query.next())
            settings.checkSettings.insert(static_cast<GroundCheckFilters>(query.value(0).toInt()),
                                          query.value(1).toInt() != 0);

        query.prepare(
            QStringLiteral("SELECT lat, lon, alt, number, name, turn_radius, planned_speed, speed_scale, reserved7,"
                           " xtd_port, xtd_starboard, reserved10, stream_up, leg_geometry, stay_time"
                           " FROM waypoints WHERE route_id = ? ORDER BY seq"));
        query.addBindValue(id);
        if (!query.exec()) {
            error = describe(query.lastError());
            return false;
        }
        // seq was written as 0, 1, 2 and so on, so reading in that order makes the vector index
        // equal to seq again. The marks below rely on this to find their waypoint.
        while (query.next()) {
            Waypoint wp;
            wp.position = position(query, 0);
            wp.number = static_cast<uint32_t>(query.value(3).toLongLong());
            wp.name = query.value(4).toString().toStdWString();
            wp.turnRadius = real(query.value(5));
            wp.plannedSpeed = real(query.value(6));
            wp.speedScale = real(query.value(7));
            wp.reserved7 = real(query.value(8));
            wp.xtdPort = real(query.value(9));
            wp.xtdStarboard = real(query.value(10));
            const QByteArray reserved = query.value(11).toByteArray();
            // Copies no more than the smaller of the two sizes. A shorter blob leaves the
            // remaining bytes as the new Waypoint had them, and a longer one is cut off.
            std::memcpy(wp.reserved10.data(), reserved.constData(),
                        std::min<size_t>(wp.reserved10.size(), static_cast<size_t>(reserved.size())));
            wp.isStreamUp = query.value(12).toInt() != 0;
            wp.legGeometry = query.value(13).toInt();
            wp.stayTime = query.value(14).toInt();
            route.waypoints.push_back(std::move(wp));
        }

        query.prepare(
            QStringLiteral("SELECT waypoint_seq, lat, lon, alt, description, warning_distance, warning_time, mark_id"
                           " FROM event_marks WHERE route_id = ? ORDER BY waypoint_seq, seq"));
        query.addBindValue(id);
        if (!query.exec()) {
            error = describe(query.lastError());
            return false;
        }
        while (query.next()) {
            const qint64 w = query.value(0).toLongLong();
            // A mark whose waypoint is not in the list is skipped, since the number is used as an
            // index below. With three waypoints, 0 to 2 are accepted.
            if (w < 0 || w >= static_cast<qint64>(route.waypoints.size()))
                continue;
            RouteEventMark mark;
            mark.position = position(query, 1);
            mark.description = query.value(4).toString().toStdWString();
            mark.warningDistance = real(query.value(5));
            mark.warningTime = query.value(6).toInt();
            // Reverses the signed cast made when writing: an id of 18446744073709551615 is stored
            // as -1 and comes back unchanged.
            mark.id = static_cast<uint64_t>(query.value(7).toLongLong());
            route.waypoints[static_cast<size_t>(w)].eventMarks.push_back(std::move(mark));
        }
        return true;
    }

    // Sets a PRAGMA; its answer does not matter.
    void pragma(const QString& statement)
    {
        QSqlQuery query(*db);
        query.exec(statement);
    }

    // Kept apart from the open connection so that a value set before the first use, or before a
    // file is replaced, is applied by connect().
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::function<void()> statementHook;
    // How many counted statements may still succeed before one fails; -1 means no failure is
    // armed.
    int insertFailsAfter = -1;
    // Counted statements since writeRoute() last reset it. It advances only while a failure is
    // armed.
    int statements = 0;
};

FakeRoutesDatabase::FakeRoutesDatabase(const QString& path)
    : m_worker(std::make_unique<TaskThread>("sim routes db")), m_connection(std::make_unique<Connection>(path))
{
    // Taken from the connection because the path argument may be empty. It is not changed
    // afterwards, so path() can read it without the mutex or the worker.
    m_path = m_connection->path;
}

FakeRoutesDatabase::~FakeRoutesDatabase()
{
    // The connection is closed on the thread that opened it, then the thread ends.
    m_worker->run([this] { m_connection->close(); });
    // Members are destroyed in reverse order of declaration, which would free m_connection before
    // the worker. Resetting the worker here ends the thread while the connection object still
    // exists.
    m_worker.reset();
}

std::optional<QStringList> FakeRoutesDatabase::storedNames(const QString& path)
{
    // Asked first because a read-only open of a missing file fails, and would then look like a
    // file that cannot be read.
    if (!QFileInfo::exists(path))
        return QStringList();
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed.
        // Closing a null handle does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
    sqlite3_stmt* names = nullptr;
    std::optional<QStringList> found;
    if (sqlite3_prepare_v2(db, "SELECT name FROM routes ORDER BY id", -1, &names, nullptr) == SQLITE_OK) {
        // From here on a database without routes gives an empty list. If preparing fails, for
        // example because there is no routes table, the result stays without a value.
        found.emplace();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(names)) == SQLITE_ROW)
            found->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0))));
        // The loop also ends on an error such as a lock or damage, and a partly read list must not
        // pass for the whole one.
        if (step != SQLITE_DONE)
            found.reset();
    }
    // The statement goes before the connection, because sqlite3_close() refuses while a statement
    // is unfinished. A null statement is accepted.
    sqlite3_finalize(names);
    sqlite3_close(db);
    return found;
}

QString FakeRoutesDatabase::path() const
{
    return m_path;
}

void FakeRoutesDatabase::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = std::move(logger);
}

QString FakeRoutesDatabase::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

std::vector<std::string> FakeRoutesDatabase::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void FakeRoutesDatabase::setAllowDuplicateUids(bool allow)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_allowDuplicates = allow;
}

void FakeRoutesDatabase::setFailing(const std::string& operation, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Writing 0 also cancels what is left of an earlier failNext() for the same operation.
    m_failing[operation] = failing ? -1 : 0;
}

void FakeRoutesDatabase::failNext(const std::string& operation, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the earlier count and does not add to it: after 3 and then 1, one call fails.
    m_failing[operation] = times;
}

void FakeRoutesDatabase::failNextInsertAfterStatements(int statements)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Held here until the next insertRoute() or replaceRoute() collects it in writeRoute().
    m_insertFailsAfter = statements;
}

void FakeRoutesDatabase::setStatementHook(std::function<void()> hook)
{
    // Handed over on the worker, so the hook cannot change while an operation is running.
    // Capturing by reference relies on run() returning only after the task is done.
    m_worker->run([&] { m_connection->statementHook = std::move(hook); });
}

void FakeRoutesDatabase::setBusyTimeout(int milliseconds)
{
    m_worker->run([&] {
        m_connection->busyTimeoutMs = milliseconds;
        if (m_connection->db)
            m_connection->pragma(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
    });
}

void FakeRoutesDatabase::setFull(bool full)
{
    QString error;
    // Goes past run(), so the control does not appear in calls(), cannot be hit by an injected
    // failure and leaves lastError() alone.
    onConnection(
        [&](Connection& c, QString&) {
            if (!full) {
                c.pragma(QStringLiteral("PRAGMA max_page_count = %1").arg(kNoPageLimit));
                return true;
            }
            QSqlQuery pages(*c.db);
            if (pages.exec(QStringLiteral("PRAGMA page_count")) && pages.next()) {
                // Caps the file at its present size: with 12 pages in use, a write that needs a
                // 13th fails as full. Changes that fit into existing pages still succeed.
                const qint64 count = pages.value(0).toLongLong();
                pages.finish();
                c.pragma(QStringLiteral("PRAGMA max_page_count = %1").arg(count));
            }
            return true;
        },
        error);
}

void FakeRoutesDatabase::setReadOnly(bool readOnly)
{
    QString error;
    onConnection(
        [&](Connection& c, QString&) {
            // onConnection() has opened the database by now, so the schema exists before writes
            // are blocked. With query_only on, SQLite answers writes with its read-only code,
            // which describe() turns into text.
            c.pragma(QStringLiteral("PRAGMA query_only = %1").arg(readOnly ? 1 : 0));
            return true;
        },
        error);
}

void FakeRoutesDatabase::log(korvel::logger::LogSeverity severity, const QString& text) const
{
    // The pointer is copied under the mutex and used after it is released, so a logger that calls
    // lastError() or calls() does not block on a mutex its own thread holds.
    std::shared_ptr<korvel::logger::ILogger> logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger.lock();
    }
    logTo(logger, severity, text);
}

bool FakeRoutesDatabase::refuse(const char* operation, const QString& why)
{
    {
        // This scope must end before log(), which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = why;
    }
    log(korvel::logger::Error, QStringLiteral("routes database: %1 refused: %2").arg(operation, why));
    return false;
}

// The common entry for the interface's operations. The mutex is released before the worker starts,
// so other threads can read calls() or lastError() while an operation waits for a lock.
bool FakeRoutesDatabase::run(const char* operation, const std::function<bool(Connection&, QString&)>& task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the failure test, so calls that are refused by injection are listed too.
        m_calls.emplace_back(operation);
        const auto failing = m_failing.find(operation);
        if (failing != m_failing.end() && failing->second != 0) {
            // A positive count is used up by one per call, while -1 stays and keeps failing. An
            // injected failure sets lastError but is not logged, and it does not reach the worker.
            if (failing->second > 0)
                --failing->second;
            m_lastError = QStringLiteral("%1 fails (injected)").arg(operation);
            return false;
        }
    }
    QString error;
    // refuse() runs only when the task failed, and its false becomes the result.
    return onConnection(task, error) || refuse(operation, error);
}

// Hands the task to the worker and waits for its outcome. The task is called only if the
// connection opened; otherwise `error` holds the reason.
bool FakeRoutesDatabase::onConnection(const std::function<bool(Connection&, QString&)>& task, QString& error)
{
    QString keptAside;
    bool ok = false;
    m_worker->run([&] {
        Connection& c = *m_connection;
        if (c.broken)
            error = QStringLiteral("routes database %1 is not usable").arg(c.path);
        else if (c.open(error, keptAside))
            ok = task(c, error);
    });
    // Logged on the calling thread after the worker has finished, and even if the operation then
    // failed, because the file has been moved either way.
    if (!keptAside.isEmpty())
        log(korvel::logger::Error, keptAside);
    return ok;
}

bool FakeRoutesDatabase::listRouteUids(std::vector<std::wstring>& uids)
{
    // Collected apart so that the caller's vector stays as it was when the operation fails.
    std::vector<std::wstring> found;
    const bool ok = run("listRouteUids", [&](Connection& c, QString& error) {
        return c.transaction(false, error, [&](QString& why) {
            QSqlQuery query(*c.db);
            query.setForwardOnly(true);
            if (!c.exec(query, QStringLiteral("SELECT uid FROM routes ORDER BY id"), why))
                return false;
            while (query.next())
                found.push_back(query.value(0).toString().toStdWString());
            return true;
        });
    });
    if (ok)
        uids = std::move(found);
    return ok;
}

bool FakeRoutesDatabase::writeRoute(const char* operation, const Route& route,
                                    const std::function<bool(Connection&, qint64, QString&)>& write)
{
    // The armed count is taken and cleared on the calling thread, so this write uses it up even if
    // run() refuses before reaching the database.
    int failsAfter = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        failsAfter = m_insertFailsAfter;
        m_insertFailsAfter = -1;
    }
    return run(operation, [&](Connection& c, QString& error) {
        c.insertFailsAfter = failsAfter;
        c.statements = 0;
        return c.transaction(true, error, [&](QString& why) {
            // Looked up after the write lock is taken, so no other connection can store or erase
            // the uid between this answer and the write.
            const qint64 existing = c.firstId(route.uid, why);
            if (existing < 0)
                return false;
            const bool written = write(c, existing, why);
            // A count higher than the number of statements run would otherwise stay armed and hit
            // a later erase or status write, which use the same counted exec().
            c.insertFailsAfter = -1;
            return written;
        });
    });
}

bool FakeRoutesDatabase::insertRoute(const Route& route)
{
    // Copied under the mutex beforehand, because the lambda runs on the worker.
    bool allowDuplicates = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        allowDuplicates = m_allowDuplicates;
    }
    return writeRoute("insertRoute", route, [&](Connection& c, qint64 existing, QString& why) {
        if (existing > 0 && !allowDuplicates) {
            why = QStringLiteral("a route with uid \"%1\" is already stored").arg(text(route.uid));
            return false;
        }
        return c.insert(route, why);
    });
}

bool FakeRoutesDatabase::replaceRoute(const Route& route)
{
    return writeRoute("replaceRoute", route, [&](Connection& c, qint64 existing, QString& why) {
        // A uid not yet stored is inserted and lands at the end of the list. With duplicates
        // present, only the first one is replaced.
        return existing > 0 ? c.replace(existing, route, why) : c.insert(route, why);
    });
}

bool FakeRoutesDatabase::readRoute(const std::wstring& uid, Route& route)
{
    // Gives read() the fresh Route it needs, and leaves the caller's route untouched when reading
    // fails.
    Route found;
    const bool ok = run("readRoute", [&](Connection& c, QString& error) {
        return c.transaction(false, error, [&](QString& why) {
            const qint64 id = c.storedId(uid, why);
            return id > 0 && c.read(id, found, why);
        });
    });
    if (ok)
        route = std::move(found);
    return ok;
}

bool FakeRoutesDatabase::eraseRoute(const std::wstring& uid)
{
    return run("eraseRoute", [&](Connection& c, QString& error) {
        return c.transaction(true, error, [&](QString& why) {
            const qint64 id = c.storedId(uid, why);
            if (id == 0)
                return false;
            QSqlQuery query(*c.db);
            // Names the route row alone and leaves filters, waypoints and marks to the cascade. If
            // the uid is stored twice, the later route stays and is the one found next.
            query.prepare(QStringLiteral("DELETE FROM routes WHERE id = ?"));
            query.addBindValue(id);
            return c.exec(query, why);
        });
    });
}

bool FakeRoutesDatabase::writeRouteStatus(const std::wstring& uid, int status)
{
    return run("writeRouteStatus", [&](Connection& c, QString& error) {
        // Checked inside the task so that a refusal is recorded and logged like any other, but
        // before a transaction is begun.
        if (status < RCS_NotChecked || status > RCS_Alarm) {
            error = QStringLiteral("check status %1 is not one of 0 to 4").arg(status);
            return false;
        }
        return c.transaction(true, error, [&](QString& why) {
            const qint64 id = c.storedId(uid, why);
            if (id == 0)
                return false;
            QSqlQuery query(*c.db);
            query.prepare(QStringLiteral("UPDATE routes SET check_status = ? WHERE id = ?"));
            query.addBindValue(status);
            query.addBindValue(id);
            return c.exec(query, why);
        });
    });
}

bool FakeRoutesDatabase::resetAllRouteStatuses()
{
    return run("resetAllRouteStatuses", [&](Connection& c, QString& error) {
        return c.transaction(true, error, [&](QString& why) {
            QSqlQuery query(*c.db);
            // An UPDATE that matches no row still succeeds, so an empty database answers true.
            return c.exec(query, QStringLiteral("UPDATE routes SET check_status = 0"), why);
        });
    });
}

}  // namespace sim
