#pragma once
// The host's routes database manager: the database (FakeRoutesDatabase) and the route files,
// RTZ (IEC 61174 RTZ 1.0, 1.1, 1.2 read, 1.0 written) through libxml2 with schema validation, and
// RTZP (a zip holding the RTZ file) through libarchive. README.md gives the mapping.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "core/utils/AtomicWriter.h"
#include "korvel/logger/ILogger.h"
#include "korvel/routes/IRoutes.h"
#include "routes/FakeRoutesDatabase.h"

namespace sim {

namespace rtz {
class Schemas;
struct FileInfo;
}  // namespace rtz

class FakeRoutesDatabaseManager : public IRoutesDatabaseManager
{
public:
    struct Options
    {
        QString databasePath;  // empty: a file in a temporary directory of the database's own
        // Where "RTZ_Schema_version_1_0.xsd", "_1_1" and "_1_2" are read (once, then shared);
        // without them only the structural checks are made.
        QString schemaDir = defaultSchemaDir();
    };

    FakeRoutesDatabaseManager();
    explicit FakeRoutesDatabaseManager(Options options);
    ~FakeRoutesDatabaseManager() override;

    std::weak_ptr<IRoutesDatabase> routesDatabase() override;
    // Writes "<directory>/<route name>.rtz" (".rtzp" zipped), a name unfit for a file made fit.
    bool exportRouteFile(const QString& directory, const Route& route, bool zipped) override;
    // Stores the file's route under a fresh uid, as `prepare` left it; its check status starts
    // at 0.
    bool importRouteFile(const QString& path, QString& uidOut, bool zipped, const QString& newName,
                         const ImportPreparation& prepare = {}) override;
    // As exportRouteFile, but refuses a route name unfit for a file.
    bool writeTransferFile(const Route& route, const QString& directory, bool zipped) override;
    bool readRouteFileInfo(const QString& path, bool zipped, int& version, int64_t& changedTime) override;

    // The RTZ schemas beside the project, where the shared test data lies.
    static QString defaultSchemaDir();

    std::shared_ptr<FakeRoutesDatabase> database() const;
    // The manager lets go of the database: references handed out expire.
    void dropDatabase();
    void setLogger(std::weak_ptr<korvel::logger::ILogger> logger);
    // Seconds since the epoch: the creation time of an imported route without one.
    void setClock(std::function<qint64()> clock);
    // Files are written through it; tests make it fail.
    korvel::ecs::AtomicWriter& writer() { return m_writer; }
    // The operation answers false and touches nothing.
    void setFailing(const std::string& operation, bool failing);
    // Operation names in call order.
    std::vector<std::string> calls() const;
    // The text of the last refusal.
    QString lastError() const;

private:
    // Journals the operation, reads and checks a route file; a refusal is logged.
    bool readFile(const char* operation, const QString& path, bool zipped, Route& route, rtz::FileInfo& info);
    // Reads and checks a route file; false with the reason.
    bool readRtz(const QString& path, bool zipped, Route& route, rtz::FileInfo& info, QString& error);
    // Writes the route as RTZ 1.0 (zipped: RTZP) to <directory>/<base name>.<extension>.
    bool writeFile(const QString& directory, const QString& baseName, const Route& route, bool zipped, QString& error);
    std::shared_ptr<const rtz::Schemas> schemas();
    bool begin(const char* operation);
    bool refuse(const char* operation, const QString& file, const QString& why);
    void log(korvel::logger::LogSeverity severity, const QString& text) const;

    const Options m_options;
    // Route files go onto removable media and into the exchange spools.
    korvel::ecs::AtomicWriter m_writer{korvel::ecs::AtomicWriter::Links::Replace};
    mutable std::mutex m_mutex;
    std::shared_ptr<FakeRoutesDatabase> m_database;
    std::weak_ptr<korvel::logger::ILogger> m_logger;
    std::function<qint64()> m_clock;
    std::map<std::string, bool> m_failing;
    std::vector<std::string> m_calls;
    QString m_lastError;
    std::shared_ptr<const rtz::Schemas> m_schemas;
    bool m_schemasLoaded = false;
};

}  // namespace sim
