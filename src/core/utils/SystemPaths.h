#pragma once
// Every fixed path of the console that the module reads, writes or runs, with the platform's
// default, in one module-wide object. Tests set it directly; the demo host moves it under one
// root (ECS_SYSTEM_ROOT). Code takes a path from here when it uses it, never from a literal.
#include <iterator>

#include <QDir>
#include <QString>

namespace korvel::ecs {

struct SystemPaths
{
    // Screen scale file: "dpi" and "screenFactor", written by the module.
    QString screenFile = QStringLiteral("/opt/korvel/tamrix/var/graphic.json");
    // Licence texts: this root followed directly by the application's display name.
    QString licensesRoot = QStringLiteral("/opt/korvel/tamrix/share/licenses/");
    // The delivered display presets, when the host names no shared-data directory.
    QString systemPresetsDir = QStringLiteral("/opt/korvel/tamrix/share/presets/");
    // Manuals, one folder each with "meta.json" and "index.html".
    QString helpDir = QStringLiteral("/opt/korvel/tamrix/share/help");
    // Named keyboard shortcut sets ("*.kbd").
    QString shortcutsDir = QStringLiteral("/opt/korvel/tamrix/share/shortcuts");
    // Event-mark and VDR screenshots; the module creates it, one level inside its parent.
    QString screenshotsDir = QStringLiteral("/opt/korvel/tamrix/var/screenshots");
    // Route exchange spools of the sensor manager.
    QString sentRoutesSpool = QStringLiteral("/opt/korvel/tamrix/var/spool/sentRoutes");
    QString receivedRoutesSpool = QStringLiteral("/opt/korvel/tamrix/var/spool/receivedRoutes");
    // Where the log export gathers the journal before packing it.
    QString logDir = QStringLiteral("/opt/korvel/tamrix/var/log");
    // The system log daemon's socket, which the module's system-log lines are sent to.
    QString systemLogSocket = QStringLiteral("/dev/log");
    // The station's SFI for the IEC 61162-450 node; its folder is made when missing.
    QString sfiFile = QStringLiteral("/opt/korvel/tamrix/share/modules/node450/sfi");
    // Removable media are mounted at or below this directory.
    QString mediaRoot = QStringLiteral("/media");
    // The chart engine's data (geodatabase, enc_storage, mariner_objects, manual_updates).
    QString chartEngineDataDir = QStringLiteral("/usr/share/rerizo-sdk/");
    // Backup runs: the working directory is this plus the archive's name.
    QString tempDir = QStringLiteral("/tmp/");
    QString restoreBackupDir = QStringLiteral("/tmp/restore_backup/");
    // The audio volume tool, run by the module itself.
    QString volumeTool = QStringLiteral("/usr/local/sbin/paudio-volume");
    // The platform's maintenance tool. It is handed to sudo, whose rules name this very path,
    // so `under` leaves it as it is.
    QString maintenanceTool = QStringLiteral("/opt/korvel/tamrix/bin/tolvek-maintenance");

    // The same layout below `root` (the demo host's system root, a test's directory). Paths
    // handed to another program as the platform's keep their default.
    static SystemPaths under(const QString& root);

    // The module-wide paths, a copy taken under a lock (pool threads read them too).
    static SystemPaths current();
    static void setCurrent(const SystemPaths& paths);
    // The environment variable the demo host names its system root in.
    static constexpr const char* kRootVariable = "ECS_SYSTEM_ROOT";
    // When ECS_SYSTEM_ROOT is set and not empty, the module-wide paths move under it.
    static void applyEnvironment();
};

// Every field, for code that treats them alike; the assertion below keeps the list whole.
inline constexpr QString SystemPaths::*kSystemPathFields[] = {
    &SystemPaths::screenFile,      &SystemPaths::licensesRoot,        &SystemPaths::systemPresetsDir,
    &SystemPaths::helpDir,         &SystemPaths::shortcutsDir,        &SystemPaths::screenshotsDir,
    &SystemPaths::sentRoutesSpool, &SystemPaths::receivedRoutesSpool, &SystemPaths::logDir,
    &SystemPaths::sfiFile,         &SystemPaths::mediaRoot,           &SystemPaths::chartEngineDataDir,
    &SystemPaths::tempDir,         &SystemPaths::restoreBackupDir,    &SystemPaths::volumeTool,
    &SystemPaths::maintenanceTool, &SystemPaths::systemLogSocket,
};
static_assert(sizeof(SystemPaths) == std::size(kSystemPathFields) * sizeof(QString),
              "every field of SystemPaths belongs in kSystemPathFields");

inline SystemPaths SystemPaths::under(const QString& root)
{
    QString base = QDir::cleanPath(root);
    if (base == QLatin1String("/"))
        base.clear();
    SystemPaths paths;
    for (QString SystemPaths::*field : kSystemPathFields) {
        if (field != &SystemPaths::maintenanceTool)
            paths.*field = base + paths.*field;
    }
    return paths;
}

// Sets the module-wide paths for one scope and puts the previous ones back at its end.
class ScopedSystemPaths
{
public:
    explicit ScopedSystemPaths(const SystemPaths& paths) : m_previous(SystemPaths::current())
    {
        SystemPaths::setCurrent(paths);
    }
    ~ScopedSystemPaths() { SystemPaths::setCurrent(m_previous); }
    ScopedSystemPaths(const ScopedSystemPaths&) = delete;
    ScopedSystemPaths& operator=(const ScopedSystemPaths&) = delete;

private:
    const SystemPaths m_previous;
};

}  // namespace korvel::ecs

namespace korvel::ecs {

// The console's local services the module reaches besides its paths: the routes database
// (PostgreSQL, which the backups dump and restore) and how long a program it runs may take.
// Platform defaults; tests set them, the demo host names its own server's port and password file
// (ECS_ROUTES_DB_PORT, ECS_ROUTES_DB_PASSFILE).
struct LocalServices
{
    QString routesDbHost = QStringLiteral("127.0.0.1");
    int routesDbPort = 5432;
    QString routesDbName = QStringLiteral("routes_db");
    // The role that owns "routes_db" and nothing else, no superuser: a dump restored from a
    // medium is a list of statements, and a superuser's may run programs on the console.
    QString routesDbRole = QStringLiteral("routes_owner");
    // The role's password is the platform's, in PostgreSQL's password file, which the programs
    // read themselves (PGPASSFILE); empty: their default, ~/.pgpass of the module's account.
    QString routesDbPassFile;
    int processLimitMs = 30000;
    // The system bus, where DBUS_SYSTEM_BUS_ADDRESS names none (libdbus's own default).
    QString systemBusAddress = QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");

    // "postgresql://role@host:port/database"; the password is found in the password file.
    QString routesDbUri() const
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(routesDbRole, routesDbHost)
            .arg(routesDbPort)
            .arg(routesDbName);
    }

    static LocalServices current();
    static void setCurrent(const LocalServices& services);
    static constexpr const char* kRoutesDbPortVariable = "ECS_ROUTES_DB_PORT";
    static constexpr const char* kRoutesDbPassFileVariable = "ECS_ROUTES_DB_PASSFILE";
    // A valid port in ECS_ROUTES_DB_PORT and an absolute path in ECS_ROUTES_DB_PASSFILE replace
    // the defaults.
    static void applyEnvironment();
};

}  // namespace korvel::ecs
