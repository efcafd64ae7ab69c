/*
 * Moves routes between RTZ or RTZP files and a routes database held in process. A file operation
 * first passes through begin(), which journals its name and applies an injected failure; the work
 * then goes through readFile() or writeFile(), and a failure ends in refuse(), which keeps the
 * reason, logs it and answers false. One mutex guards the database pointer, the logger, the clock,
 * the journal, the last error and the loaded schemas. It is not recursive, so helpers that lock it
 * are called only after it has been released.
 */
#include "routes/FakeRoutesDatabaseManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "StandInLog.h"
#include "routes/Rtz.h"
#include "routes/Rtzp.h"

namespace sim {

namespace {

// Counted in UTF-8 bytes without the extension: the longest file name comes to 205 bytes with
// ".rtzp".
constexpr int kMaxFileNameBytes = 200;

// Both path separators are covered, so a name stays a single path component, as are the control
// characters 0x00-0x1F and 0x7F-0x9F.
bool unfitForFileName(QChar c)
{
    const ushort u = c.unicode();
    return u == '/' || u == '\\' || u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// Why the route's name cannot name a file; empty when it can.
QString fileNameProblem(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("route name \"%1\" cannot name a file").arg(name);
    for (QChar c : name) {
        if (unfitForFileName(c))
            return QStringLiteral("route name \"%1\" holds a character a file name cannot (U+%2)")
                .arg(name)
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // The size is that of the UTF-8 form: 120 Cyrillic letters make 240 bytes and are refused.
    if (name.toUtf8().size() > kMaxFileNameBytes)
        return QStringLiteral("route name is longer than %1 bytes").arg(kMaxFileNameBytes);
    return {};
}

// The name made fit: characters a file name cannot hold become "_", a long one is shortened.
QString fitFileName(const QString& name)
{
    QString fit;
    for (QChar c : name)
        fit.append(unfitForFileName(c) ? QLatin1Char('_') : c);
    // Cuts from the end, taking both halves of a surrogate pair together, because half a pair has
    // no valid UTF-8 form.
    while (fit.toUtf8().size() > kMaxFileNameBytes)
        fit.chop(fit.size() >= 2 && fit.at(fit.size() - 1).isLowSurrogate() ? 2 : 1);
    // Tested after the replacement and the shortening, so the final text is what counts; "a/b" has
    // become "a_b" by now, and an empty name becomes "_".
    if (fit.isEmpty() || fit == QLatin1String("."))
        return QStringLiteral("_");
    if (fit == QLatin1String(".."))
        return QStringLiteral("__");
    return fit;
}

QString name(const Route& route)
{
    return QString::fromStdWString(route.name);
}

}  // namespace

FakeRoutesDatabaseManager::FakeRoutesDatabaseManager() : FakeRoutesDatabaseManager(Options{}) {}

// The database is opened from m_options, not from the parameter, which has been moved from; this
// relies on m_options being declared before m_database.
FakeRoutesDatabaseManager::FakeRoutesDatabaseManager(Options options)
    : m_options(std::move(options)), m_database(std::make_shared<FakeRoutesDatabase>(m_options.databasePath)),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    rtz::initialize();
}

FakeRoutesDatabaseManager::~FakeRoutesDatabaseManager() = default;

QString FakeRoutesDatabaseManager::defaultSchemaDir()
{
    return QDir::cleanPath(QStringLiteral(ECS_RTZ_SCHEMA_DIR));
}

// The caller shares ownership, so the database it got stays alive through a dropDatabase() made
// meanwhile.
std::shared_ptr<FakeRoutesDatabase> FakeRoutesDatabaseManager::database() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_database;
}

void FakeRoutesDatabaseManager::dropDatabase()
{
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // database is torn down with the mutex already released.
    std::shared_ptr<FakeRoutesDatabase> gone;
    std::lock_guard<std::mutex> lock(m_mutex);
    gone.swap(m_database);
}

void FakeRoutesDatabaseManager::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    // A copy is taken under the lock and called after it, so the database's own code does not run
    // while the manager's mutex is held.
    std::shared_ptr<FakeRoutesDatabase> database;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logger = logger;
        database = m_database;
    }
    if (database)
        database->setLogger(logger);
}

void FakeRoutesDatabaseManager::setClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

void FakeRoutesDatabaseManager::setFailing(const std::string& operation, bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing[operation] = failing;
}

std::vector<std::string> FakeRoutesDatabaseManager::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

QString FakeRoutesDatabaseManager::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void FakeRoutesDatabaseManager::log(korvel::logger::LogSeverity severity, const QString& text) const
{
    std::shared_ptr<korvel::logger::ILogger> logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger.lock();
    }
    logTo(logger, severity, text);
}

// The call is journaled before the failure is looked up, so an injected failure still shows in
// calls().
bool FakeRoutesDatabaseManager::begin(const char* operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.emplace_back(operation);
    const auto failing = m_failing.find(operation);
    if (failing != m_failing.end() && failing->second) {
        m_lastError = QStringLiteral("%1 fails (injected)").arg(operation);
        return false;
    }
    return true;
}

// The result is false in every case, so callers can write "work || refuse(...)". The inner scope
// matters: log() takes the same mutex and would deadlock if it were still held.
bool FakeRoutesDatabaseManager::refuse(const char* operation, const QString& file, const QString& why)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = why;
    }
    log(korvel::logger::Error, QStringLiteral("routes database: %1 refused %2: %3").arg(operation, file, why));
    return false;
}

// The flag, not the pointer, marks the load as done, so the warning about missing schemas comes at
// most once per manager. It is logged after unlocking because log() locks again.
std::shared_ptr<const rtz::Schemas> FakeRoutesDatabaseManager::schemas()
{
    QStringList missing;
    std::shared_ptr<const rtz::Schemas> schemas;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_schemasLoaded)
            return m_schemas;
        m_schemas = rtz::Schemas::load(m_options.schemaDir);
        m_schemasLoaded = true;
        missing = m_schemas->missing();
        schemas = m_schemas;
    }
    if (!missing.isEmpty())
        log(korvel::logger::Warning,
            QStringLiteral("routes database: %1 not found or unreadable in %2: route files of those versions "
                           "are checked without their schema")
                .arg(missing.join(QStringLiteral(", ")), m_options.schemaDir));
    return schemas;
}

std::weak_ptr<IRoutesDatabase> FakeRoutesDatabaseManager::routesDatabase()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.emplace_back("routesDatabase");
    return m_database;
}

bool FakeRoutesDatabaseManager::readFile(const char* operation, const QString& path, bool zipped, Route& route,
                                         rtz::FileInfo& info)
{
    if (!begin(operation))
        return false;
    QString error;
    // The reason is filled by readRtz() before refuse() is evaluated, as || runs left to right.
    return readRtz(path, zipped, route, info, error) || refuse(operation, path, error);
}

bool FakeRoutesDatabaseManager::readRtz(const QString& path, bool zipped, Route& route, rtz::FileInfo& info,
                                        QString& error)
{
    QByteArray data;
    if (!rtzp::readRouteText(path, zipped, data, error))
        return false;
    // Holding the shared pointer keeps the schemas alive while read() uses the raw one.
    const auto checks = schemas();
    if (!rtz::read(data, checks.get(), route, info, error))
        return false;
    // Warnings are reported but do not fail the read; they name parts of the file that were
    // skipped.
    for (const QString& warning : info.warnings)
        log(korvel::logger::Warning, QStringLiteral("routes database: %1: %2").arg(path, warning));
    return true;
}

// The text, and the archive if asked for, are complete in memory before the disk is touched, so a
// route that cannot be written leaves an existing file as it was.
bool FakeRoutesDatabaseManager::writeFile(const QString& directory, const QString& baseName, const Route& route,
                                          bool zipped, QString& error)
{
    QByteArray data;
    if (!rtz::write(route, schemas().get(), data, error))
        return false;
    // The entry inside the archive keeps the plain extension: "Kiel.rtzp" holds "Kiel.rtz".
    if (zipped && !rtzp::pack(baseName + QStringLiteral(".rtz"), data, data, error))
        return false;
    const QString path =
        QDir(directory).filePath(baseName + (zipped ? QStringLiteral(".rtzp") : QStringLiteral(".rtz")));
    const auto written = m_writer.write(path, data);
    if (!written) {
        error = QStringLiteral("cannot write %1: %2").arg(path, written.error);
        return false;
    }
    return true;
}

bool FakeRoutesDatabaseManager::exportRouteFile(const QString& directory, const Route& route, bool zipped)
{
    if (!begin("exportRouteFile"))
        return false;
    QString error;
    // The file gets the fitted name, while a refusal is logged under the route's own name.
    return writeFile(directory, fitFileName(name(route)), route, zipped, error) ||
           refuse("exportRouteFile", name(route), error);
}

bool FakeRoutesDatabaseManager::writeTransferFile(const Route& route, const QString& directory, bool zipped)
{
    if (!begin("writeTransferFile"))
        return false;
    // The text doubles as the gate: if it is not empty, writeFile() is skipped and refuse()
    // reports it.
    QString error = fileNameProblem(name(route));
    return (error.isEmpty() && writeFile(directory, name(route), route, zipped, error)) ||
           refuse("writeTransferFile", name(route), error);
}

bool FakeRoutesDatabaseManager::importRouteFile(const QString& path, QString& uidOut, bool zipped,
                                                const QString& newName, const ImportPreparation& prepare)
{
    Route route;
    rtz::FileInfo info;
    if (!readFile("importRouteFile", path, zipped, route, info))
        return false;
    const auto database = this->database();
    if (!database)
        return refuse("importRouteFile", path, QStringLiteral("the routes database is gone"));
    // The clock is copied out and called unlocked, so a clock that calls back into the manager
    // does not deadlock.
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    // A new uid for each import lets the same file be imported twice as two separate routes.
    route.uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdWString();
    if (!newName.isEmpty())
        route.name = newName.toStdWString();
    // A file without the project's extension carries no creation time, so the clock supplies one.
    route.createdTime = info.createdTime ? *info.createdTime : clock();
    // A check made elsewhere, against other charts, does not hold here.
    route.checkStatus = RCS_NotChecked;
    // Runs after the defaults above, so it has the last word on them; uidOut is taken from the
    // route afterwards. The flag tells a minimum distance written in the file from one merely
    // defaulted to zero.
    if (prepare)
        prepare(route, info.minDistGiven);
    if (!database->insertRoute(route))
        return refuse("importRouteFile", path, database->lastError());
    uidOut = QString::fromStdWString(route.uid);
    return true;
}

// The whole file is read and checked, schema included, before the two values are answered; version
// is the route's own, not that of RTZ. On failure the outputs stay untouched.
bool FakeRoutesDatabaseManager::readRouteFileInfo(const QString& path, bool zipped, int& version, int64_t& changedTime)
{
    Route route;
    rtz::FileInfo info;
    if (!readFile("readRouteFileInfo", path, zipped, route, info))
        return false;
    version = info.version;
    changedTime = info.changedTime;
    return true;
}

}  // namespace sim
