/*
 * Keeps logbook records in an SQLite file and AIS text messages in memory, and lets a test make
 * calls fail, stall or reverse their results. A call of the interface starts with enter, which
 * journals it, passes a gate or delay and tells whether the logbook is open; seeding, writeAlarm
 * and the inspection methods go round it. Database work goes through onDatabase, which runs a task
 * on the logbook's own thread, opens the file when needed and logs failures. Flags, journal and
 * messages share m_mutex, which must be free when enter or onDatabase is called.
 */
#include "FakeLogBook.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "RunRecord.h"
#include "SqliteFile.h"
#include "StandInLog.h"
#include "TaskThread.h"
#include "logbook/LogbookTables.h"

namespace sim {

using namespace logbook;

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Joins the parts for the journal. The separator depends on the text so far, so an empty first
// part leaves no comma: {"", "x"} gives "x", while {"a", "", "b"} gives "a, , b".
std::string args(std::initializer_list<std::string> parts)
{
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty())
            joined += ", ";
        joined += part;
    }
    return joined;
}

std::string window(int64_t from, int64_t to, int64_t interval)
{
    return args({std::to_string(from), std::to_string(to), std::to_string(interval)});
}

// A CSV field (RFC 4180): quoted when it holds a comma, quote, CR or LF, quotes doubled.
QByteArray csvField(const QVariant& value)
{
    // A null and an empty string both come out as an empty, unquoted field.
    if (value.isNull())
        return {};
    QByteArray text;
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Double:
        // The C locale keeps the decimal point a point; a decimal comma would force quotes around
        // the number. The shortest form that reads back as the same double is written, so 0.1
        // stays 0.1.
        text = QLocale::c().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
        break;
    case QMetaType::LongLong:
    case QMetaType::Int: text = QByteArray::number(value.toLongLong()); break;
    default: text = value.toString().toUtf8();
    }
    // The replacement works on `text` in place before the outer quotes are added: say "hi" becomes
    // "say ""hi""".
    if (text.contains(',') || text.contains('"') || text.contains('\r') || text.contains('\n'))
        return '"' + text.replace("\"", "\"\"") + '"';
    return text;
}

QByteArray csvLine(const QList<QVariant>& fields)
{
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvField(fields[i]);
    }
    return line + "\r\n";
}

// The export status of a failed file operation.
int fileStatus(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return ExportNoPermission;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return ExportNoSpace;
    default: return ExportFileSystemError;
    }
}

// The same from a writer's message (Qt gives the system's text, injected faults their own).
int fileStatus(const QString& message)
{
    for (const int error : {EACCES, EPERM, EROFS, ENOSPC, EFBIG, EDQUOT}) {
        if (message.contains(QString::fromLocal8Bit(std::strerror(error)), Qt::CaseInsensitive))
            return fileStatus(error);
    }
    return ExportFileSystemError;
}

// `name` in `dir`, or with "_2", "_3", … before the suffix when it is taken.
QString freeName(const QString& dir, const QString& base, const QString& suffix)
{
    QString path = dir + QLatin1Char('/') + base + suffix;
    // exists() follows links and is false for a dangling one, so links are tested separately;
    // otherwise a write could go through such a link. With "a.csv" and "a_2.csv" taken the result
    // is "a_3.csv".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir + QLatin1Char('/') + base + QStringLiteral("_%1").arg(n) + suffix;
    return path;
}

// What a query with a sampling interval keeps: above 1 ms, the first record of each interval-long
// bucket counted from the window's start; and at most `limit` records, failing on one more.
struct Thinning
{
    int64_t from;
    int64_t interval;
    size_t limit;
    bool first = true;
    int64_t lastBucket = 0;

    // Must see the records in ascending time and once each, since it compares with the bucket of
    // the last record kept. With from 1000 and interval 500, the times 1000, 1400, 1500 and 2100
    // fall in buckets 0, 0, 1 and 2, so 1400 is skipped. Intervals of 0 and 1 keep every record.
    bool skips(int64_t time)
    {
        if (interval > 1) {
            const int64_t bucket = (time - from) / interval;
            // lastBucket starts at 0, which is also a real bucket; without `first` the opening
            // record of bucket 0 would be skipped.
            if (!first && bucket == lastBucket)
                return true;
            lastBucket = bucket;
        }
        first = false;
        return false;
    }

    // Asked when a further record is due, so a limit of 3 lets a window of exactly three records
    // succeed and fails on the fourth. SIZE_MAX amounts to no limit.
    bool full(size_t kept, QString& error) const
    {
        if (kept < limit)
            return false;
        error = QStringLiteral("failure injected after %1 records").arg(limit);
        return true;
    }
};

// The order must match headerValues, and the nine names must match the nine placeholders of the
// header insert in exportRecords.
const char* const kHeaderFields[] = {
    "ship_name",        "reserved_text", "reserved_number",    "imo", "mmsi", "call_sign",
    "application_name", "serial_number", "application_version"};

// Numbers are widened to qlonglong so that csvField takes its integer branch and the database
// stores integers.
QList<QVariant> headerValues(const ExportHeader& h)
{
    return {QString::fromStdString(h.shipName),
            QString::fromStdString(h.reservedText),
            qlonglong(h.reservedNumber),
            qlonglong(h.imo),
            qlonglong(h.mmsi),
            QString::fromStdString(h.callSign),
            QString::fromStdString(h.applicationName),
            QString::fromStdString(h.serialNumber),
            QString::fromStdString(h.applicationVersion)};
}

}  // namespace

// The connection and everything done with it; lives on the logbook's thread.
struct FakeLogBook::Connection : SqliteFile
{
    explicit Connection(const QString& file)
        : SqliteFile(file, QStringLiteral("logbook.sqlite"), QStringLiteral("logbook database"))
    {
    }

    // Opens the file, keeping aside one that is no database, damaged or another program's (told
    // in `keptAside`). On a full disk, an I/O error or without access the open fails and the
    // file stays where it is, records and all; the next use tries again.
    bool open(QString& error, QString& keptAside)
    {
        if (ready)
            return true;
        // A file marked broken is not tried again; each later use fails here with the same
        // message.
        if (broken) {
            error = QStringLiteral("logbook database %1 is not usable").arg(path);
            return false;
        }
        // Cleared on each attempt, so the flag speaks of the latest one.
        unavailable = false;
        // What no database can be made of goes aside as a damaged file does.
        if (const QString why = db ? QString() : noFileThere(); !why.isEmpty())
            return moveAside(why, QStringLiteral("broken"), error, keptAside) && connect(error, kBusyTimeoutMs) &&
                   prepareSchema(error);
        // A connection may already be there when an earlier attempt connected but failed in
        // prepareSchema; that one goes straight to the inspection.
        if (!db && !connect(error, kBusyTimeoutMs)) {
            unavailable = true;
            return false;
        }
        QString why;
        // prepareSchema is reached with a file of our version or an empty one, or with the new
        // file made after the old one was moved aside.
        switch (inspect(why)) {
        case Fine: return prepareSchema(error);
        case Foreign:
            return moveAside(why, QStringLiteral("broken"), error, keptAside) && connect(error, kBusyTimeoutMs) &&
                   prepareSchema(error);
        case Unavailable: break;
        }
        error = QStringLiteral("logbook database %1 is unavailable (%2), kept as it is").arg(path, why);
        close();
        unavailable = true;
        return false;
    }

    bool unavailable = false;  // the last open failed, the file left as it is

    enum Inspection { Fine, Foreign, Unavailable };

    // Whether the file is ours; else why not (in `why`): not a database, damaged or of another
    // schema (Foreign), or not readable now (Unavailable).
    Inspection inspect(QString& why)
    {
        QSqlQuery query(*db);
        // A query that could not run does not prove damage: the SQLite code decides whether the
        // file is moved aside or left in place for a later attempt.
        const auto failed = [&] {
            why = query.lastError().text();
            return sqlite::meansUnreadable(sqlite::primaryCode(query.lastError())) ? Foreign : Unavailable;
        };
        if (!query.exec(QStringLiteral("PRAGMA quick_check")))
            return failed();
        // The check ran and found damage.
        if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
            why = query.value(0).toString();
            return Foreign;
        }
        query.finish();
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return failed();
        const int version = query.value(0).toInt();
        query.finish();
        if (version == kSchemaVersion)
            return Fine;
        if (version != 0) {
            why = QStringLiteral("schema version %1, not %2").arg(version).arg(kSchemaVersion);
            return Foreign;
        }
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return failed();
        if (query.value(0).toInt() == 0)
            return Fine;
        why = QStringLiteral("tables of another program");
        return Foreign;
    }

    bool prepareSchema(QString& error)
    {
        QSqlQuery query(*db);
        // Both settings come before the transaction below, because SQLite does not change them
        // inside one. Their results are not checked: the logbook also works with the defaults.
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return fail(query, error);
        const int version = query.value(0).toInt();
        query.finish();
        // Tables and version number are committed together. If the tables could be stored without
        // the number, the next inspection would find version 0 with tables and set the file aside
        // as another program's.
        if (version == 0 && !transaction(error, [&](QString& why) {
                for (const QString& statement : schema(QStringLiteral("main"))) {
                    if (!query.exec(statement))
                        return fail(query, why);
                }
                return query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)) || fail(query, why);
            }))
            return false;
        ready = true;
        return true;
    }

    // Returns false in every case, so callers can write `return fail(...)` or `exec() ||
    // fail(...)`. Text and code are taken from the query at once, before another statement runs on
    // it.
    static bool fail(const QSqlQuery& query, QString& error)
    {
        error = QStringLiteral("logbook database error: ") + query.lastError().text();
        code = sqlite::primaryCode(query.lastError());
        return false;
    }

    // Runs the body between BEGIN and COMMIT; a false body or a failed commit rolls back, and the
    // error text of the first failure is kept. IMMEDIATE takes the write lock at the start, so
    // waiting for another writer happens here and not halfway through the body.
    template<class Body> bool transaction(QString& error, Body&& body)
    {
        QSqlQuery control(*db);
        if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(control, error);
        if (body(error) && (control.exec(QStringLiteral("COMMIT")) || fail(control, error)))
            return true;
        control.exec(QStringLiteral("ROLLBACK"));
        return false;
    }

    // Inserts the records; their new ids in `ids` when given.
    template<class R>
    bool insert(const Table<R>& table, const std::vector<const R*>& records, QString& error,
                std::vector<qint64>* ids = nullptr)
    {
        QStringList names;
        QStringList marks;
        // Column 0 is the id, which SQLite assigns; the loops over names and values both start at
        // 1 so that they line up.
        for (size_t i = 1; i < table.columns.size(); ++i) {
            names << QLatin1String(table.columns[i].name);
            marks << QStringLiteral("?");
        }
        QSqlQuery query(*db);
        if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(table.name), names.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", ")))))
            return fail(query, error);
        // The statement is prepared once and bound anew for each record. There is no transaction
        // here: a caller with several records wraps the call, or those before a failure would
        // stay.
        for (const R* record : records) {
            for (size_t i = 1; i < table.columns.size(); ++i)
                query.addBindValue(table.columns[i].get(*record));
            if (!query.exec())
                return fail(query, error);
            if (ids)
                ids->push_back(query.lastInsertId().toLongLong());
        }
        return true;
    }

    // The window's records in ascending time; with an interval above 1 only the first of each
    // interval-long bucket counted from `from`, decided from the time column alone so that
    // skipped rows are never built. Fails once `limit` records are filled and one more is due.
    template<class R, class Out>
    bool select(const Table<R>& table, int64_t from, int64_t to, int64_t interval, size_t limit, std::vector<Out>& out,
                QString& error, const QString& extraWhere = {})
    {
        QSqlQuery query(*db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE time >= ? AND time <= ?%3 ORDER BY time, id")
                               .arg(table.columnList(), QLatin1String(table.name), extraWhere)))
            return fail(query, error);
        query.addBindValue(qint64(from));
        query.addBindValue(qint64(to));
        if (!query.exec())
            return fail(query, error);
        Thinning thinning{from, interval, limit};
        const int columns = static_cast<int>(table.columns.size());
        while (query.next()) {
            // Column 1 must be the time in each table read here, as column 0 must be the id.
            if (thinning.skips(query.value(1).toLongLong()))
                continue;
            if (thinning.full(out.size(), error))
                return false;
            Out record;
            for (int i = 0; i < columns; ++i)
                table.columns[i].set(record, query.value(i));
            out.push_back(std::move(record));
        }
        return true;
    }

    // Set on the thread that ran the query, which is the logbook's. A caller's thread has a copy
    // of its own, so a task must carry the value out in a captured variable.
    static thread_local int code;  // SQLite's code of the last failure
};

thread_local int FakeLogBook::Connection::code = 0;

namespace {

// The pointers stay valid while the source vector is neither changed nor destroyed; the insert
// they are made for ends before that.
template<class R> std::vector<const R*> pointers(const std::vector<R>& records)
{
    std::vector<const R*> out;
    out.reserve(records.size());
    for (const auto& r : records)
        out.push_back(&r);
    return out;
}

}  // namespace

// The file is not opened here. The first task does it on the logbook's thread, as Qt wants an SQL
// connection used by the thread that created it.
FakeLogBook::FakeLogBook(const QString& path)
    : m_thread(std::make_unique<TaskThread>("sim logbook")), m_connection(std::make_unique<Connection>(path))
{
    // Kept as a copy so that path() needs neither the thread nor the connection.
    m_path = m_connection->path;
}

FakeLogBook::~FakeLogBook()
{
    // The connection is closed on the thread that opened it, then the thread ends.
    m_thread->run([this] { m_connection->close(); });
    m_thread.reset();
}

QString FakeLogBook::path() const
{
    return m_path;
}

void FakeLogBook::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = std::move(logger);
}

// The logger is locked under the mutex but called without it, so it may call back into the
// logbook. With no logger set, or an expired one, logTo gets a null pointer.
void FakeLogBook::log(korvel::logger::LogSeverity severity, const QString& text) const
{
    std::shared_ptr<korvel::logger::ILogger> logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger.lock();
    }
    logTo(logger, severity, text);
}

// Runs on the caller's thread. The journal entry is made before the gate, so a test can see that a
// call has arrived while it is still held, and calls to a closed logbook are recorded too.
bool FakeLogBook::enter(const char* operation, std::string arguments)
{
    std::shared_ptr<Gate> gate;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        makeRoom(m_journal);
        m_journal.push_back({operation, std::move(arguments), std::this_thread::get_id()});
        const auto held = m_gates.find(operation);
        if (held != m_gates.end()) {
            gate = held->second;
            // A gate holds one call and is then forgotten, while a delay stays in force for later
            // calls of that operation.
            m_gates.erase(held);
        }
        const auto slow = m_delays.find(operation);
        if (slow != m_delays.end())
            delay = slow->second;
    }
    // Waiting happens without m_mutex; otherwise a held call would block the test's own setters
    // and the other operations.
    if (gate)
        gate->pass();
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    // Read after the wait, so closing the logbook while a call is held makes that call fail.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

// Runs the task on the logbook's thread once the file is open; if it does not open, the task is
// not run and the result is false. The task writes to locals of this call, which relies on run()
// returning after the task has ended.
bool FakeLogBook::onDatabase(const char* operation, const std::function<bool(Connection&, QString&)>& task) const
{
    QString error;
    QString keptAside;
    bool ok = false;
    bool unavailable = false;
    m_thread->run([&] {
        Connection& c = *m_connection;
        if (c.open(error, keptAside))
            ok = task(c, error);
        unavailable = c.unavailable;
    });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unavailable = unavailable;
    }
    if (!keptAside.isEmpty())
        log(korvel::logger::Error, keptAside);
    // A write that fails again and again (a full disk under the track's records) is told once,
    // and once more when it works again.
    bool told = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // `told` has two senses: after a success, that the operation had been failing; after a
        // failure, that it had failed before. Three failures and then a success give a warning,
        // silence, silence and "works again". The operation's name is the key, so each one is told
        // separately.
        told = ok ? m_failing.erase(operation) > 0 : !m_failing.insert(operation).second;
    }
    if (!ok && !error.isEmpty() && !told)
        log(korvel::logger::Warning,
            QStringLiteral("%1: %2 (told once until it works again)").arg(QLatin1String(operation), error));
    if (ok && told)
        log(korvel::logger::Info, QStringLiteral("%1: works again").arg(QLatin1String(operation)));
    return ok;
}

// Takes the limit set by failAfter and removes it, so the injected failure strikes one read.
// SIZE_MAX means none was set.
size_t FakeLogBook::failLimit(const char* operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_failAfter.find(operation);
    if (found == m_failAfter.end())
        return SIZE_MAX;
    const size_t limit = found->second;
    m_failAfter.erase(found);
    return limit;
}

// Shared by the window reads of single tables. A closed logbook returns before the limit is taken,
// so an injected failure waits for the next read that gets through.
template<class R, class Out>
bool FakeLogBook::query(const char* operation, const Table<R>& table, int64_t from, int64_t to, int64_t interval,
                        std::vector<Out>& records)
{
    if (!enter(operation, window(from, to, interval)))
        return false;
    const size_t limit = failLimit(operation);
    bool newestFirst = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        newestFirst = m_newestFirst;
    }
    std::vector<Out> found;
    const bool ok = onDatabase(operation, [&](Connection& c, QString& error) {
        return c.select(table, from, to, interval, limit, found, error);
    });
    // Thinning has already picked the records in ascending time; reversing changes their order,
    // not the choice.
    if (newestFirst)
        std::reverse(found.begin(), found.end());
    // Appends to what the caller's vector holds, also after a failure, so a read that fails after
    // 3 records still delivers those 3.
    records.insert(records.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return ok;
}

// One transaction for the whole list: either every record is stored or none. It does not call
// enter, so there is no journal entry, gate or open check here.
template<class R>
bool FakeLogBook::insertAll(const char* operation, const Table<R>& table, const std::vector<R>& records)
{
    return onDatabase(operation, [&](Connection& c, QString& error) {
        return c.transaction(error, [&](QString& why) { return c.insert(table, pointers(records), why); });
    });
}

bool FakeLogBook::isOpen()
{
    if (!enter("isOpen", {}))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reports the outcome of the latest database call and does not try the file itself, so before
    // the first such call it is true.
    return !m_unavailable;
}

bool FakeLogBook::addOperationalMark(const LogRecordOperationalMark& record, uint64_t& out)
{
    if (!enter("addOperationalMark", args({std::to_string(record.time)})))
        return false;
    {
        // A refusal set by the test comes before the database, so nothing is stored.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_markWriteResult)
            return false;
    }
    return onDatabase("addOperationalMark", [&](Connection& c, QString& error) {
        return c.transaction(error, [&](QString& why) {
            QSqlQuery next(*c.db);
            // The next number is one above the highest: marks 1, 2 and 5 give 6, and an empty
            // table gives 1 through COALESCE. Reading and inserting share a transaction, so no
            // other writer can take the number in between. The number in the caller's record is
            // replaced.
            if (!next.exec(QStringLiteral("SELECT COALESCE(MAX(number), 0) + 1 FROM marks")) || !next.next())
                return Connection::fail(next, why);
            LogRecordOperationalMark mark = record;
            mark.number = next.value(0).toUInt();
            std::vector<qint64> ids;
            if (!c.insert(markTable(), {&mark}, why, &ids))
                return false;
            out = static_cast<uint64_t>(ids.front());
            return true;
        });
    });
}

bool FakeLogBook::writeManualObservation(const LogRecordManualObservation& record, uint64_t& out)
{
    if (!enter("writeManualObservation", args({std::to_string(record.time)})))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_observationWriteResult)
            return false;
    }
    // A single INSERT is atomic by itself, so there is no explicit transaction.
    return onDatabase("writeManualObservation", [&](Connection& c, QString& error) {
        std::vector<qint64> ids;
        if (!c.insert(observationTable(), {&record}, error, &ids))
            return false;
        out = static_cast<uint64_t>(ids.front());
        return true;
    });
}

bool FakeLogBook::writeSettings(const char* operation, const Table<LogRecordSettings>& table,
                                const LogRecordSettings* record, uint64_t& out)
{
    // A null record is journalled with time 0 and then refused.
    if (!enter(operation, args({std::to_string(record ? record->time : 0)})) || !record)
        return false;
    std::vector<qint64> ids;
    const bool stored =
        onDatabase(operation, [&](Connection& c, QString& error) { return c.insert(table, {record}, error, &ids); });
    if (stored)
        out = static_cast<uint64_t>(ids.front());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike the other write switches, m_writeResult acts after storing: set to false, it makes
    // the call report failure although the row is in the table and `out` holds its id.
    return stored && m_writeResult;
}

bool FakeLogBook::writeSettingsActual(std::unique_ptr<LogRecordSettingsActual> record, uint64_t& out)
{
    // `record` owns the object until this function returns, so the raw pointer is valid throughout
    // the write.
    return writeSettings("writeSettingsActual", settingsActualTable(), record.get(), out);
}

bool FakeLogBook::writeSettingsChanged(std::unique_ptr<LogRecordSettingsChanged> record, uint64_t& out)
{
    return writeSettings("writeSettingsChanged", settingsChangedTable(), record.get(), out);
}

bool FakeLogBook::writeEncRecord(const LogRecordEnc& record)
{
    if (!enter("writeEncRecord", args({std::to_string(record.time), record.cellName})))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_encWriteResult)
            return false;
    }
    // Goes through insertAll as a list of one, as the interface asks for no id back.
    return insertAll("writeEncRecord", encTable(), std::vector<LogRecordEnc>{record});
}

bool FakeLogBook::addEncInstall(const LogRecordEncInstall& record, uint64_t& out)
{
    // Journals the action, where most other writes here journal the record's time.
    if (!enter("addEncInstall", args({std::to_string(record.action)})))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_encInstallResult)
            return false;
    }
    return onDatabase("addEncInstall", [&](Connection& c, QString& error) {
        std::vector<qint64> ids;
        if (!c.insert(encInstallTable(), {&record}, error, &ids))
            return false;
        out = static_cast<uint64_t>(ids.front());
        return true;
    });
}

bool FakeLogBook::getTrack(int64_t fromMs, int64_t toMs, int64_t intervalMs, int, std::vector<LogRecordTrack>& records,
                           uint64_t&)
{
    return query("getTrack", trackTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::getAlarms(int64_t fromMs, int64_t toMs, int64_t intervalMs, int, std::vector<LogRecordAlarm>& records,
                            uint64_t&)
{
    return query("getAlarms", alarmTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::getSettings(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                              std::vector<LogRecordSettingsAll>& records, uint64_t&)
{
    if (!enter("getSettings", window(fromMs, toMs, intervalMs)))
        return false;
    const size_t limit = failLimit("getSettings");
    std::vector<LogRecordSettingsAll> found;
    const bool ok = onDatabase("getSettings", [&](Connection& c, QString& error) {
        // Both kinds, merged by time, then thinned as one list.
        std::vector<LogRecordSettingsAll> actual;
        std::vector<LogRecordSettingsAll> changed;
        // Both reads take the whole window, without thinning or limit, because those must apply to
        // the merged list. Thinned separately, an actual record at 100 and a changed one at 200
        // would both survive an interval of 1000 counted from 0; merged, only the first does.
        if (!c.select(settingsActualTable(), fromMs, toMs, 0, SIZE_MAX, actual, error) ||
            !c.select(settingsChangedTable(), fromMs, toMs, 0, SIZE_MAX, changed, error))
            return false;
        // The kind must be set before the merge, since afterwards nothing else tells which table a
        // record came from.
        for (auto& r : actual)
            r.type = LogRecordType::SettingsActual;
        for (auto& r : changed)
            r.type = LogRecordType::SettingsChanged;
        std::vector<LogRecordSettingsAll> all;
        // Needs both lists in ascending time, which select provides. At equal times the actual
        // record comes before the changed one.
        std::merge(std::make_move_iterator(actual.begin()), std::make_move_iterator(actual.end()),
                   std::make_move_iterator(changed.begin()), std::make_move_iterator(changed.end()),
                   std::back_inserter(all), [](const auto& a, const auto& b) { return a.time < b.time; });
        Thinning thinning{fromMs, intervalMs, limit};
        for (auto& r : all) {
            if (thinning.skips(r.time))
                continue;
            if (thinning.full(found.size(), error))
                return false;
            found.push_back(std::move(r));
        }
        return true;
    });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_newestFirst)
            std::reverse(found.begin(), found.end());
    }
    records.insert(records.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return ok;
}

bool FakeLogBook::getEnc(int64_t fromMs, int64_t toMs, int64_t intervalMs, int, std::vector<LogRecordEnc>& records,
                         uint64_t&)
{
    return query("getEnc", encTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::getObservations(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                                  std::vector<LogRecordManualObservation>& records, uint64_t&)
{
    return query("getObservations", observationTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::getRawSensorData(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                                   std::vector<LogRecordRawSensorData>& records, uint64_t&)
{
    return query("getRawSensorData", rawSensorDataTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::getEncInstall(int64_t fromMs, int64_t toMs, int64_t intervalMs, int,
                                std::vector<LogRecordEncInstall>& records, uint64_t&)
{
    return query("getEncInstall", encInstallTable(), fromMs, toMs, intervalMs, records);
}

bool FakeLogBook::updateOperationalMark(int64_t timeMs, int32_t stdUtcOffsetMin, uint32_t number,
                                        std::optional<std::string> name, std::optional<std::string> description,
                                        uint64_t& id)
{
    if (!enter("updateOperationalMark",
               args({std::to_string(timeMs), std::to_string(stdUtcOffsetMin), std::to_string(number),
                     name.value_or("(none)"), description.value_or("(none)")})))
        return false;
    return onDatabase("updateOperationalMark", [&](Connection& c, QString& error) {
        return c.transaction(error, [&](QString& why) {
            // The search supplies the id and detects a missing number: an UPDATE that matches no
            // row would still succeed.
            QSqlQuery find(*c.db);
            find.prepare(QStringLiteral("SELECT id FROM marks WHERE number = ?"));
            find.addBindValue(qlonglong(number));
            if (!find.exec())
                return Connection::fail(find, why);
            if (!find.next()) {
                why = QStringLiteral("no mark number %1").arg(number);
                return false;
            }
            id = static_cast<uint64_t>(find.value(0).toLongLong());
            find.finish();
            // A text given is stored as present, an empty one too; one not given stays.
            QSqlQuery update(*c.db);
            update.prepare(QStringLiteral("UPDATE marks SET name = CASE WHEN ? THEN ? ELSE name END,"
                                          " description = CASE WHEN ? THEN ? ELSE description END WHERE number = ?"));
            // The flag and the text are bound in pairs, in the order of the SQL. A name "A"
            // without a description binds 1, "A", 0, "" and the number, so the stored description
            // stays as it is.
            update.addBindValue(name.has_value() ? 1 : 0);
            update.addBindValue(QString::fromStdString(name.value_or(std::string())));
            update.addBindValue(description.has_value() ? 1 : 0);
            update.addBindValue(QString::fromStdString(description.value_or(std::string())));
            update.addBindValue(qlonglong(number));
            return update.exec() || Connection::fail(update, why);
        });
    });
}

bool FakeLogBook::getOperationalMarks(int64_t fromMs, int64_t toMs, std::vector<LogRecordOperationalMark>& records,
                                      uint64_t&)
{
    // Interval 0 turns thinning off: every mark in the window is returned.
    return query("getOperationalMarks", markTable(), fromMs, toMs, 0, records);
}

bool FakeLogBook::getOperationalMark(uint32_t number, LogRecordOperationalMark& record)
{
    if (!enter("getOperationalMark", std::to_string(number)))
        return false;
    std::vector<LogRecordOperationalMark> found;
    const bool ok = onDatabase("getOperationalMark", [&](Connection& c, QString& error) {
        // The full time range leaves the number as the sole condition; being an integer, it can go
        // into the SQL text directly.
        return c.select(markTable(), INT64_MIN, INT64_MAX, 0, SIZE_MAX, found, error,
                        QStringLiteral(" AND number = %1").arg(number));
    });
    // A number that does not exist returns false without a log entry, as the query itself
    // succeeded. `record` is then left unchanged.
    if (!ok || found.empty())
        return false;
    record = found.front();
    return true;
}

// AIS text messages are kept in memory, in the order added (ids "ais-<n>"): the module reads
// them all at start, so no query by window is needed.
bool FakeLogBook::addAisTextMessage(const LogRecordAisTextMessage& record, std::string& id)
{
    if (!enter("addAisTextMessage", args({std::to_string(record.time)})))
        return false;
    // Taken after enter has returned, since enter locks the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_aisTextAddResult)
        return false;
    LogRecordAisTextMessage kept = record;
    // The id in the caller's record is replaced. The counter is shared with seedAisTextMessages
    // and does not go back on deletion, so ids are not used twice.
    kept.id = "ais-" + std::to_string(m_nextAisTextId++);
    id = kept.id;
    m_aisTexts.push_back(std::move(kept));
    return true;
}

bool FakeLogBook::getAisTextMessages(uint64_t from, uint64_t to, int, std::vector<LogRecordAisTextMessage>& records,
                                     uint64_t& count)
{
    if (!enter("getAisTextMessages", args({std::to_string(from), std::to_string(to)})))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_aisTextReadResult)
        return false;
    // Replaces the caller's list, where the database reads append. Both bounds are inclusive, and
    // a refused call leaves list and count unchanged.
    records.clear();
    for (const auto& r : m_aisTexts)
        if (r.time >= from && r.time <= to)
            records.push_back(r);
    count = records.size();
    return true;
}

// Finds the message by id and applies the change; an unknown id changes nothing. `change` runs
// under m_mutex, so it must not call methods of this class that lock it.
template<class Change> void FakeLogBook::changeAisText(const char* operation, const std::string& id, Change change)
{
    if (!enter(operation, id))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_aisTexts)
        if (r.id == id) {
            change(r);
            return;
        }
}

void FakeLogBook::setAisTextMessageStatus(const std::string& id, uint8_t status)
{
    changeAisText("setAisTextMessageStatus", id, [&](LogRecordAisTextMessage& r) { r.status = status; });
}

void FakeLogBook::setAisTextMessageTime(const std::string& id, uint64_t timeMs)
{
    changeAisText("setAisTextMessageTime", id, [&](LogRecordAisTextMessage& r) { r.time = timeMs; });
}

void FakeLogBook::setAisTextMessagePinned(const std::string& id, bool pinned)
{
    changeAisText("setAisTextMessagePinned", id, [&](LogRecordAisTextMessage& r) { r.pinned = pinned; });
}

void FakeLogBook::setAisTextMessageSourceName(const std::string& id, const std::string& name)
{
    changeAisText("setAisTextMessageSourceName", id, [&](LogRecordAisTextMessage& r) { r.sourceName = name; });
}

void FakeLogBook::setAisTextMessageDestinationName(const std::string& id, const std::string& name)
{
    changeAisText("setAisTextMessageDestinationName", id,
                  [&](LogRecordAisTextMessage& r) { r.destinationName = name; });
}

void FakeLogBook::setAisTextMessageRead(const std::string& id, bool read)
{
    changeAisText("setAisTextMessageRead", id, [&](LogRecordAisTextMessage& r) { r.read = read; });
}

void FakeLogBook::deleteAisTextMessage(const std::string& id)
{
    if (!enter("deleteAisTextMessage", id))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown id removes nothing; the messages left keep their order.
    m_aisTexts.erase(std::remove_if(m_aisTexts.begin(), m_aisTexts.end(),
                                    [&](const LogRecordAisTextMessage& r) { return r.id == id; }),
                     m_aisTexts.end());
}

void FakeLogBook::setAisTextAddResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aisTextAddResult = result;
}

void FakeLogBook::setAisTextReadResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aisTextReadResult = result;
}

std::vector<LogRecordAisTextMessage> FakeLogBook::aisTextMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aisTexts;
}

// Adds messages with varied but repeatable contents, one second apart and without a journal entry.
// Message 0 has type 14, destination 257000000 and is unread; message 1 has type 8, destination 0,
// is read and lies 1000 ms later. The source numbers repeat after 500 messages.
void FakeLogBook::seedAisTextMessages(size_t count, uint64_t firstTimeMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        LogRecordAisTextMessage r;
        r.id = "ais-" + std::to_string(m_nextAisTextId++);
        r.time = firstTimeMs + i * 1000;
        r.type = i % 2 ? 8 : 14;
        r.sourceMmsi = 211000000 + i % 500;
        r.destinationMmsi = i % 3 == 0 ? 257000000 : 0;
        r.text = "SEEDED MESSAGE " + std::to_string(i);
        r.status = 255;
        r.read = i % 4 != 0;
        m_aisTexts.push_back(std::move(r));
    }
}

// Writes the chosen windows in each requested format, one after the other, and stops at the first
// failure. Files finished before that stay in the directory.
bool FakeLogBook::exportRecords(const ExportHeader& header, const std::list<ExportCriteria>& criteria,
                                const std::list<ExportFormat>& formats, const std::string& dirUtf8, int* status)
{
    std::ostringstream described;
    // The journal shows the request as "type:from-to" entries with a space between them, then the
    // format numbers. tellp() is 0 before the first entry, which suppresses its leading space.
    for (const auto& c : criteria)
        described << (described.tellp() > 0 ? " " : "") << c.type << ":" << c.from << "-" << c.to;
    described << " formats";
    for (const auto f : formats)
        described << " " << static_cast<int>(f);
    int result = ExportOk;
    // Gives the code to `status`, when there is one, and turns it into the return value, so both
    // agree on every way out that uses it.
    const auto finish = [&](int code) {
        result = code;
        if (status)
            *status = code;
        return code == ExportOk;
    };
    if (!enter("exportRecords", args({described.str(), dirUtf8})))
        return finish(ExportSqlError);

    const QString dir = QString::fromUtf8(dirUtf8.c_str());
    const QFileInfo target(dir);
    // A link the medium holds in the folder's place could lead anywhere on the console.
    if (dir.isEmpty() || target.isRelative() || !QFileInfo(target.absolutePath()).isDir() || target.isSymLink())
        return finish(ExportBadDirectory);
    if (!target.isDir()) {
        // mkdir is called directly because its errno tells a missing permission from a full disk.
        // A plain file with that name ends here too, as a general file system error.
        if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0)
            return finish(fileStatus(errno));
    }

    // Taken once, so the files of one export carry the same time. Two exports within a second are
    // kept apart by freeName.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (const ExportFormat format : formats) {
        if (format == ExportFormat::TextFile) {
            QByteArray head = csvLine([] {
                QList<QVariant> names;
                for (const char* name : kHeaderFields)
                    names << QString::fromLatin1(name);
                return names;
            }());
            head += csvLine(headerValues(header));
            const auto written = m_writer.write(freeName(dir, QStringLiteral("header_") + stamp, ".csv"), head);
            if (!written)
                return finish(fileStatus(written.error));
            for (const auto& c : criteria) {
                const QString table = tableOfKind(c.type);
                // A kind without a table is passed over, not treated as an error.
                if (table.isEmpty())
                    continue;
                QByteArray csv;
                // The CSV text is built in memory on the logbook's thread and written from the
                // caller's, so a slow medium does not hold up other database calls.
                const bool read = onDatabase("exportRecords", [&](Connection& conn, QString& error) {
                    QSqlQuery query(*conn.db);
                    query.setForwardOnly(true);
                    query.prepare(
                        QStringLiteral("SELECT * FROM %1 WHERE time >= ? AND time <= ? ORDER BY time, id").arg(table));
                    // The bounds are unsigned while SQLite's integers are signed. Without the
                    // clamp an upper bound of UINT64_MAX would turn into -1 and exclude every
                    // record from time 0 on; clamped, it means no upper end.
                    query.addBindValue(static_cast<qint64>(std::min<uint64_t>(c.from, INT64_MAX)));
                    query.addBindValue(static_cast<qint64>(std::min<uint64_t>(c.to, INT64_MAX)));
                    if (!query.exec())
                        return Connection::fail(query, error);
                    // Names come from the result itself, so the heading follows the order of
                    // SELECT *.
                    const QSqlRecord columns = query.record();
                    QList<QVariant> names;
                    for (int i = 0; i < columns.count(); ++i)
                        names << columns.fieldName(i);
                    csv = csvLine(names);
                    while (query.next()) {
                        QList<QVariant> values;
                        for (int i = 0; i < columns.count(); ++i)
                            values << query.value(i);
                        csv += csvLine(values);
                    }
                    return true;
                });
                if (!read)
                    return finish(ExportSqlError);
                // Two criteria of one kind lead to the same base name; once the first file is
                // there, the second gets "_2".
                const auto file = m_writer.write(freeName(dir, exportNameOfKind(c.type) + '_' + stamp, ".csv"), csv);
                if (!file)
                    return finish(fileStatus(file.error));
            }
        } else if (format == ExportFormat::Database) {
            const QString path = freeName(dir, QStringLiteral("logbook_") + stamp, QStringLiteral(".sqlite"));
            // The database is filled under a temporary name and renamed when complete, so a failed
            // export leaves no half-filled file under the final one.
            const QString temporary = path + QStringLiteral(".part");
            // ATTACH would open a leftover file instead of making a new one, and CREATE TABLE
            // would then fail on the tables in it.
            QFile::remove(temporary);
            int sqliteCode = 0;
            const bool made = onDatabase("exportRecords", [&](Connection& conn, QString& error) {
                QSqlQuery query(*conn.db);
                query.prepare(QStringLiteral("ATTACH DATABASE ? AS export"));
                query.addBindValue(temporary);
                if (!query.exec()) {
                    Connection::fail(query, error);
                    // Copied here, on the logbook's thread, because the code is thread-local and
                    // reads differently on the caller's.
                    sqliteCode = Connection::code;
                    return false;
                }
                const bool filled = conn.transaction(error, [&](QString& why) {
                    QStringList made;
                    std::vector<QString> statements = {QStringLiteral("CREATE TABLE export.header (%1)").arg([] {
                        QStringList names;
                        for (const char* name : kHeaderFields)
                            names << QLatin1String(name);
                        return names.join(QStringLiteral(", "));
                    }())};
                    for (const auto& c : criteria) {
                        const QString table = tableOfKind(c.type);
                        // Two criteria of one kind share a table, and creating it twice would
                        // fail.
                        if (table.isEmpty() || made.contains(table))
                            continue;
                        made << table;
                        for (const QString& statement : ddlOfKind(c.type, QStringLiteral("export")))
                            statements.push_back(statement);
                    }
                    for (const QString& statement : statements) {
                        if (!query.exec(statement))
                            return Connection::fail(query, why);
                    }
                    QSqlQuery head(*conn.db);
                    head.prepare(QStringLiteral("INSERT INTO export.header VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                    for (const QVariant& value : headerValues(header))
                        head.addBindValue(value);
                    if (!head.exec())
                        return Connection::fail(head, why);
                    for (const auto& c : criteria) {
                        const QString table = tableOfKind(c.type);
                        if (table.isEmpty())
                            continue;
                        QSqlQuery copy(*conn.db);
                        // Windows of the same kind may overlap, as 0-100 and 50-150 do; OR IGNORE
                        // passes over a row whose key the first copy already brought. SELECT *
                        // relies on both tables having the same column order, and the one argument
                        // fills both places.
                        copy.prepare(QStringLiteral("INSERT OR IGNORE INTO export.%1 SELECT * FROM main.%1"
                                                    " WHERE time >= ? AND time <= ?")
                                         .arg(table));
                        copy.addBindValue(static_cast<qint64>(std::min<uint64_t>(c.from, INT64_MAX)));
                        copy.addBindValue(static_cast<qint64>(std::min<uint64_t>(c.to, INT64_MAX)));
                        if (!copy.exec())
                            return Connection::fail(copy, why);
                    }
                    return true;
                });
                if (!filled)
                    sqliteCode = Connection::code;
                // Runs after a failed fill as well: the connection lives on, and the next export
                // could not attach under a name still in use. It has to follow the transaction, as
                // SQLite does not detach a database that an open one is using.
                query.exec(QStringLiteral("DETACH DATABASE export"));
                return filled;
            });
            if (!made) {
                QFile::remove(temporary);
                // sqliteCode is still 0 when the logbook's own file could not be opened, which
                // gives ExportSqlError like the remaining codes.
                return finish(sqliteCode == sqlite::kFull       ? ExportNoSpace
                              : sqliteCode == sqlite::kReadOnly ? ExportNoPermission
                                                                : ExportSqlError);
            }
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
                // Saved first, as removing the file may change errno.
                const int error = errno;
                QFile::remove(temporary);
                return finish(fileStatus(error));
            }
        }
    }
    // Still ExportOk here, since each failure above has returned.
    return finish(result);
}

void FakeLogBook::setOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = open;
}

// Affects the two settings writes; the other writes have switches of their own.
void FakeLogBook::setWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeResult = result;
}

void FakeLogBook::setEncInstallResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encInstallResult = result;
}

void FakeLogBook::setEncWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_encWriteResult = result;
}

void FakeLogBook::setObservationWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observationWriteResult = result;
}

void FakeLogBook::setMarkWriteResult(bool result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_markWriteResult = result;
}

// Applies to the window reads, including getSettings; the inspection methods keep the order of
// writing.
void FakeLogBook::setNewestFirst(bool newestFirst)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_newestFirst = newestFirst;
}

// Takes effect on the next read of that name that asks failLimit, so the name must be spelled like
// the method. With 0 the read fails on its first record, while an empty window still succeeds.
void FakeLogBook::failAfter(const std::string& operation, size_t records)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failAfter[operation] = records;
}

// The caller and the map share the gate, so it outlives its removal from the map when a call
// reaches it. Holding an operation again before that replaces the gate for the next call.
std::shared_ptr<Gate> FakeLogBook::hold(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto gate = std::make_shared<Gate>();
    m_gates[operation] = gate;
    return gate;
}

// Lasts until it is set again; 0 ends it.
void FakeLogBook::setDelay(const std::string& operation, std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays[operation] = delay;
}

// When a ship position is set, it replaces the one in the record, on a copy. There is no result to
// return, so a failure shows up in the log alone.
void FakeLogBook::writeAlarm(const LogRecordAlarm& record)
{
    LogRecordAlarm placed = record;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shipPosition) {
            placed.lat = m_shipPosition->first;
            placed.lon = m_shipPosition->second;
        }
    }
    insertAll("writeAlarm", alarmTable(), std::vector<LogRecordAlarm>{placed});
}

void FakeLogBook::setShipPosition(double lat, double lon)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shipPosition = std::make_pair(lat, lon);
}

// The overloads differ by record type. The operation name serves the failure log and does not
// appear in the journal, so seeding also works while the logbook is closed.
bool FakeLogBook::seed(const std::vector<LogRecordTrack>& records)
{
    return insertAll("seed track", trackTable(), records);
}

bool FakeLogBook::seed(const std::vector<LogRecordAlarm>& records)
{
    return insertAll("seed alarms", alarmTable(), records);
}

bool FakeLogBook::seed(const std::vector<LogRecordOperationalMark>& records)
{
    return insertAll("seed marks", markTable(), records);
}

bool FakeLogBook::seed(const std::vector<LogRecordEnc>& records)
{
    return insertAll("seed enc", encTable(), records);
}

bool FakeLogBook::seed(const std::vector<LogRecordManualObservation>& records)
{
    return insertAll("seed observations", observationTable(), records);
}

bool FakeLogBook::seed(const std::vector<LogRecordRawSensorData>& records)
{
    return insertAll("seed raw sensor data", rawSensorDataTable(), records);
}

// Inspection lists records in the order they were written.
template<class Out, class R>
std::vector<Out> FakeLogBook::everything(const char* operation, const Table<R>& table) const
{
    std::vector<Out> all;
    onDatabase(operation, [&](Connection& c, QString& error) {
        return c.select(table, INT64_MIN, INT64_MAX, 0, SIZE_MAX, all, error);
    });
    // select orders by time, but records may be stored with earlier times than those before them;
    // ascending ids restore the order of writing.
    std::stable_sort(all.begin(), all.end(), [](const Out& a, const Out& b) { return a.id < b.id; });
    return all;
}

std::vector<LogRecordEncInstall> FakeLogBook::encInstalls() const
{
    return everything<LogRecordEncInstall>("encInstalls", encInstallTable());
}

std::vector<LogRecordEnc> FakeLogBook::encRecords() const
{
    return everything<LogRecordEnc>("encRecords", encTable());
}

std::vector<LogRecordSettingsActual> FakeLogBook::settingsActual() const
{
    return everything<LogRecordSettingsActual>("settingsActual", settingsActualTable());
}

std::vector<LogRecordSettingsChanged> FakeLogBook::settingsChanged() const
{
    return everything<LogRecordSettingsChanged>("settingsChanged", settingsChangedTable());
}

std::vector<LogRecordAlarm> FakeLogBook::alarms() const
{
    return everything<LogRecordAlarm>("alarms", alarmTable());
}

// Returns -1 for a kind without a table and for a failed query, so 0 means an existing, empty
// table.
int64_t FakeLogBook::count(int kind) const
{
    const QString table = tableOfKind(kind);
    if (table.isEmpty())
        return -1;
    int64_t n = -1;
    onDatabase("count", [&](Connection& c, QString& error) {
        QSqlQuery query(*c.db);
        if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !query.next())
            return Connection::fail(query, error);
        n = query.value(0).toLongLong();
        return true;
    });
    return n;
}

// Lists the names in the order the calls arrived, including those refused later.
std::vector<std::string> FakeLogBook::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& call : m_journal)
        names.push_back(call.operation);
    return names;
}

std::vector<FakeLogBook::Call> FakeLogBook::journal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

InterfaceInfo FakeLogbookPlugin::interfaceInfo() const
{
    return {"1", korvel::ids::kLogbook, "ILogbookPlugin", "v0.0.1", "Logbook shared interface", {}};
}

}  // namespace sim
