/*
 * Stores a list of JSON texts in a small SQLite file and loads it back. Writing fills a temporary
 * database in one transaction, closes it and only then renames it over the target. Reading passes
 * a series of gates, each of which can refuse the file: time, file size, opening, schema, and then
 * the rows one by one. A single Reading carries the stop and the deadline through all of it;
 * SQLite's progress handler holds its address, so it must outlive the Database. Rows are gathered
 * in a local list and reach the caller only after the last one was accepted.
 */
#include "UserChartFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace sim::userchartfile {

namespace {

// One Qt SQL connection of its own per call: the engine is called from any thread.
class Connection
{
public:
    // The counter gives each connection its own name, since addDatabase with a name in use would
    // replace that connection. The database is only registered here; write opens it.
    explicit Connection(const QString& path)
    {
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("userchart-%1").arg(serial++);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
    }
    // The inner block lets the QSqlDatabase handle go before removeDatabase, which otherwise warns
    // that the connection is still in use. For the same reason handles and queries made by a user
    // of this class must be destroyed before it.
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

bool fail(QString& error, const QString& why)
{
    error = why;
    return false;
}

// The stop and the deadline of one read, asked between rows and by SQLite while it works.
class Reading
{
public:
    // Keeps a reference to the stop, so the caller's function must outlive this object.
    // QDeadlineTimer takes -1 as "never expires"; clamped to 0 it has expired from the start and
    // the first due() ends the read.
    Reading(const Stop& stop, int milliseconds) : m_stop(stop), m_deadline(std::max(milliseconds, 0)) {}

    // True, for good, once the read is stopped or out of time.
    bool due()
    {
        // Once either flag is set neither the callback nor the clock is asked again, so why()
        // keeps giving the same reason. A stop takes precedence over a deadline that passed at the
        // same moment.
        if (!m_stopped && !m_late) {
            // An empty std::function would throw when called, and read's default stop is an empty
            // one.
            m_stopped = m_stop && m_stop();
            m_late = !m_stopped && m_deadline.hasExpired();
        }
        return m_stopped || m_late;
    }
    QString why(const ReadLimits& limits) const
    {
        return m_stopped ? QStringLiteral("read stopped")
                         : QStringLiteral("read took longer than %1 ms").arg(limits.milliseconds);
    }
    // A non-zero return makes SQLite abandon the running statement with SQLITE_INTERRUPT, which
    // Database::message turns into the text of why().
    static int progress(void* reading) { return static_cast<Reading*>(reading)->due() ? 1 : 0; }

private:
    const Stop& m_stop;
    QDeadlineTimer m_deadline;
    bool m_stopped = false;
    bool m_late = false;
};

// A read-only SQLite connection hardened for a file of unknown origin.
class Database
{
public:
    Database() = default;
    // Also needed after a failed open, since SQLite usually hands out a handle even then; closing
    // a null one does nothing.
    ~Database() { sqlite3_close_v2(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The settings come before the first statement, so they already hold when the schema is read.
    // After a failure the handle is kept, because message() takes the reason from it.
    bool open(const QString& path, const ReadLimits& limits, Reading& reading)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return false;
        // Nothing the file declares runs: no view, trigger or schema function is trusted, and
        // no value is made larger than an object may be.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // With the default limit this allows 1048576 + 64 = 1048640 bytes. A limit of 100 bytes
        // still allows 65536 + 64, and it is read's own check that then refuses a longer text.
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, std::max(limits.valueBytes, kLeastLength) + kRowOverhead);
        sqlite3_progress_handler(m_db, kProgressSteps, &Reading::progress, &reading);
        // Makes SQLite check the cell sizes of a page as it is loaded, so a damaged page is
        // reported early instead of being used.
        return sqlite3_exec(m_db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3* get() const { return m_db; }
    // Why the last call failed, in the reader's words where it has some.
    QString message(const QString& what, const Reading& reading, const ReadLimits& limits) const
    {
        // SQLite remembers only the latest error, so this has to be asked before any other call on
        // the connection. A null handle means that SQLite could not even allocate one.
        const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
        if (code == SQLITE_INTERRUPT)
            return reading.why(limits);
        if (code == SQLITE_TOOBIG)
            return QStringLiteral("a value is larger than %1 bytes").arg(limits.valueBytes);
        return what + QStringLiteral(": ") +
               (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
    }

private:
    // Room for the id and the record header beside the largest text, and room for the schema's
    // own texts however small an object must be.
    static constexpr int kRowOverhead = 64;
    static constexpr int kLeastLength = 64 * 1024;
    // SQLite asks the stop and the clock after this many of its steps.
    static constexpr int kProgressSteps = 1000;
    sqlite3* m_db = nullptr;
};

class Statement
{
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Call it once per object: a second call would overwrite the handle without finalizing the
    // first statement.
    bool prepare(const Database& database, const char* sql)
    {
        return sqlite3_prepare_v2(database.get(), sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return m_statement; }
    // The text is copied, as SQLite's pointer lasts only until the next step. A NULL column gives
    // a null QString, as with the sql of an automatic index, and a number comes as its digits.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// The file holds nothing that runs when it is read, and its "objects" is the table the writer
// makes: two plain columns, the id the row's own key.
bool checkSchema(const Database& database, Reading& reading, const ReadLimits& limits, QString& refused)
{
    Statement schema;
    if (!schema.prepare(database, "SELECT type, name, sql FROM sqlite_master")) {
        refused = database.message(QStringLiteral("no database"), reading, limits);
        return false;
    }
    bool table = false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(schema.get())) == SQLITE_ROW) {
        const QString type = schema.text(0);
        const QString name = schema.text(1);
        // Refused whatever its name, even when "objects" does not use it.
        if (type == QLatin1String("view") || type == QLatin1String("trigger")) {
            refused = QStringLiteral("the file holds a %1 \"%2\"").arg(type, name);
            return false;
        }
        // SQLite compares table names without case, so "Objects" is accepted too. Other tables and
        // indexes are passed over.
        if (name.compare(QLatin1String("objects"), Qt::CaseInsensitive) != 0)
            continue;
        // A virtual table also has the type "table" in sqlite_master and shows itself only by its
        // SQL text; simplified() evens out the white space before the comparison.
        if (type != QLatin1String("table") ||
            schema.text(2).simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            refused = QStringLiteral("\"objects\" is no table");
            return false;
        }
        table = true;
    }
    // The loop also ends on an error or an interrupt; without this check a schema read only in
    // part could pass.
    if (step != SQLITE_DONE) {
        refused = database.message(QStringLiteral("no database"), reading, limits);
        return false;
    }
    if (!table) {
        refused = QStringLiteral("no table \"objects\"");
        return false;
    }
    // Hidden and generated columns too: a computed text is no stored one.
    Statement columns;
    if (!columns.prepare(database, "SELECT name, type, pk, hidden FROM pragma_table_xinfo('objects')")) {
        refused = database.message(QStringLiteral("no database"), reading, limits);
        return false;
    }
    QStringList found;
    // Each column becomes name, type, key position and hidden flag: "ID integer primary key" reads
    // as "id INTEGER 1 0". Case is evened out because SQLite ignores it here.
    while ((step = sqlite3_step(columns.get())) == SQLITE_ROW)
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(columns.text(0).toLower(), columns.text(1).toUpper(), columns.text(2), columns.text(3));
    if (step != SQLITE_DONE) {
        refused = database.message(QStringLiteral("no database"), reading, limits);
        return false;
    }
    // Number and order of the columns count as well: a third column, a swapped pair or a type such
    // as VARCHAR is refused.
    if (found != QStringList{QStringLiteral("id INTEGER 1 0"), QStringLiteral("json TEXT 0 0")}) {
        refused = QStringLiteral("\"objects\" is not (id INTEGER PRIMARY KEY, json TEXT)");
        return false;
    }
    return true;
}

}  // namespace

bool write(const QString& path, const std::vector<QByteArray>& rows, QString& error)
{
    // Beside the target, because a rename works only within one file system.
    const QString temporary = path + QStringLiteral(".part");
    // A leftover of an interrupted write would already hold the table and make CREATE TABLE fail.
    QFile::remove(temporary);
    bool ok = false;
    {
        // The block ends the query, the handle and the connection, in that order, so the database
        // is closed before it is renamed.
        Connection connection(temporary);
        QSqlDatabase db = connection.db();
        if (!db.open())
            return fail(error, db.lastError().text());
        QSqlQuery query(db);
        // The inserts share one transaction; otherwise SQLite would commit each row by itself,
        // which is far slower.
        ok = query.exec(QStringLiteral("CREATE TABLE objects(id INTEGER PRIMARY KEY, json TEXT)")) && db.transaction();
        if (ok && query.prepare(QStringLiteral("INSERT INTO objects(json) VALUES(?)"))) {
            for (const QByteArray& row : rows) {
                // Bound as a QString to be stored as text: a QByteArray would become a blob, which
                // read refuses. The id is left to SQLite, which counts 1, 2, 3 in the new table,
                // so read returns the rows in this order.
                query.bindValue(0, QString::fromUtf8(row));
                if (!query.exec()) {
                    ok = false;
                    break;
                }
            }
        } else {
            ok = false;
        }
        if (ok)
            ok = db.commit();
        if (!ok)
            error = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
    }
    // rename(2) replaces a file of that name in one step.
    if (ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        ok = fail(error, QStringLiteral("cannot rename into place"));
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

bool read(const QString& path, std::vector<QByteArray>& rows, QString& error, const Stop& stop,
          const ReadLimits& limits)
{
    Reading reading(stop, limits.milliseconds);
    // Asked before the file is touched, so a read already stopped or given no time costs nothing.
    if (reading.due())
        return fail(error, reading.why(limits));
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(error, QStringLiteral("no such file"));
    if (info.size() > kMaxBytes)
        return fail(error, QStringLiteral("file too large"));
    Database database;
    if (!database.open(path, limits, reading))
        return fail(error, database.message(QStringLiteral("cannot open"), reading, limits));
    QString refused;
    if (!checkSchema(database, reading, limits, refused))
        return fail(error, refused);

    Statement select;
    // NOT INDEXED keeps SQLite from answering out of an index in the file instead of the table's
    // own rows.
    if (!select.prepare(database, "SELECT id, json FROM objects NOT INDEXED ORDER BY id"))
        return fail(error, database.message(QStringLiteral("cannot read"), reading, limits));
    std::vector<QByteArray> found;
    qint64 total = 0;
    for (;;) {
        const int step = sqlite3_step(select.get());
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            return fail(error, database.message(QStringLiteral("cannot read"), reading, limits));
        // The progress handler is asked only every 1000 steps, and a short row takes far fewer;
        // this asks at every row.
        if (reading.due())
            return fail(error, reading.why(limits));
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        // Tested before the row is added: with a limit of 2 the third row ends the read, while
        // exactly 2 pass.
        if (static_cast<qint64>(found.size()) >= limits.rows)
            return fail(error, QStringLiteral("more than %1 objects").arg(limits.rows));
        // Must come before sqlite3_column_text, which would convert a blob to text and hide what
        // was stored.
        if (sqlite3_column_type(select.get(), 1) != SQLITE_TEXT)
            return fail(error, QStringLiteral("row %1 holds no text").arg(id));
        // The text is fetched first, so that the byte count taken next is that of its UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
        const int bytes = sqlite3_column_bytes(select.get(), 1);
        if (!text)
            return fail(error, database.message(QStringLiteral("cannot read"), reading, limits));
        if (bytes > limits.valueBytes)
            return fail(error, QStringLiteral("row %1 is larger than %2 bytes").arg(id).arg(limits.valueBytes));
        total += bytes;
        if (total > limits.totalBytes)
            return fail(error, QStringLiteral("the objects exceed %1 bytes").arg(limits.totalBytes));
        found.emplace_back(text, bytes);
    }
    // Reached only when every row passed; on any failure the caller's list keeps its old content.
    rows = std::move(found);
    return true;
}

}  // namespace sim::userchartfile
