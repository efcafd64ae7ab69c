/*
 * Enters a stored route in the module's saved settings as the active one, and tries route files
 * the way the import does. Marking looks the name up in the database, merges two keys into the
 * settings object and writes the whole file back through the atomic writer. The file checks share
 * one reader, which first gets the route text and then parses it with the schemas. Failures travel
 * back as text in the results, and no state is kept here between calls.
 */
#include "ActiveRoute.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

#include "core/utils/AtomicWriter.h"
#include "korvel/routes/IRoutes.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "routes/Rtz.h"
#include "routes/Rtzp.h"

namespace host {

namespace {

// The side page of the active route in the main window's list of side pages.
constexpr int kRoutePage = 4;

// The exact spelling is tried on all stored routes before the one with blanks, so
// "Harbour_approach" finds a route stored under that very name even if "Harbour approach" comes
// earlier in the list. Routes that cannot be read are passed over.
MarkedRoute firstRouteNamed(const QString& name, IRoutesDatabase& database)
{
    std::vector<std::wstring> uids;
    database.listRouteUids(uids);
    for (const QString& wanted : {name, QString(name).replace(QLatin1Char('_'), QLatin1Char(' '))}) {
        for (const std::wstring& uid : uids) {
            Route route;
            if (database.readRoute(uid, route) && QString::fromStdWString(route.name) == wanted)
                return {QString::fromStdWString(uid), wanted, {}};
        }
    }
    return {{}, {}, QStringLiteral("no stored route \"%1\"").arg(name)};
}

MarkedRoute failed(const QString& error)
{
    return {{}, {}, error};
}

}  // namespace

MarkedRoute markRouteActive(const QString& name, IRoutesDatabase& database, const QString& configRoot)
{
    const MarkedRoute route = firstRouteNamed(name, database);
    // An empty uid marks failure; the reason is already in the result.
    if (route.uid.isEmpty())
        return route;
    const QString dir = configRoot + QStringLiteral("/application-ecs/current_config");
    const QString path = dir + QStringLiteral("/common_data.json");
    QJsonObject common;
    QFile file(path);
    if (file.exists()) {
        // A file the module could not read either is left for it to keep aside.
        const QJsonDocument document =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
        // A file that cannot be opened ends here too, as it yields an empty document.
        if (!document.isObject())
            return failed(QStringLiteral("%1 is no JSON object; left as it is").arg(path));
        common = document.object();
    }
    // insert replaces the value of a key already there, so a route marked earlier gives way to
    // this one.
    common.insert(QStringLiteral("ACTIVATED_ROUTE_ID"), route.uid);
    common.insert(QStringLiteral("OPENED_OVERVIEW_WIDGET_INDEX"), kRoutePage);
    if (!QDir().mkpath(dir))
        return failed(QStringLiteral("cannot create %1").arg(dir));
    const auto written = korvel::ecs::AtomicWriter().write(path, QJsonDocument(common).toJson(QJsonDocument::Indented));
    if (!written)
        return failed(written.error);
    return route;
}

// Only `name` has its "_" turned into blanks: "Coastal_passage" names the route "Coastal passage",
// but not the other way round.
bool namesRoute(const QString& name, const QString& routeName)
{
    return routeName == name || routeName == QString(name).replace(QLatin1Char('_'), QLatin1Char(' '));
}

namespace {

// The route of an RTZ or RTZP file as the import reads it; false and `error` when it holds none.
bool readRouteFile(const QString& path, const sim::rtz::Schemas* schemas, Route& route, QString& error)
{
    QByteArray data;
    if (!sim::rtzp::readRouteText(path, path.endsWith(QLatin1String(".rtzp"), Qt::CaseInsensitive), data, error))
        return false;
    sim::rtz::FileInfo info;
    return sim::rtz::read(data, schemas, route, info, error);
}

std::shared_ptr<const sim::rtz::Schemas> routeSchemas()
{
    sim::rtz::initialize();
    return sim::rtz::Schemas::load(sim::FakeRoutesDatabaseManager::defaultSchemaDir());
}

}  // namespace

QStringList routeNamesInFiles(const QStringList& files)
{
    QStringList names;
    if (files.isEmpty())
        return names;
    // Loaded once for the whole list, and not at all for an empty one.
    const auto schemas = routeSchemas();
    for (const QString& path : files) {
        Route route;
        QString error;
        // A refused file adds no entry and its error is dropped, so positions in the result need
        // not match those in `files`.
        if (readRouteFile(path, schemas.get(), route, error))
            names << QString::fromStdWString(route.name);
    }
    return names;
}

QString routeFileProblem(const QString& file)
{
    Route route;
    QString error;
    // The temporary shared pointer lives until the condition is evaluated, so the raw pointer
    // holds during the read.
    if (readRouteFile(file, routeSchemas().get(), route, error))
        return {};
    // An empty result means success, so a failure without a text is given one.
    return error.isEmpty() ? QStringLiteral("no route in it") : error;
}

QString routesDatabasePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("/routes/routes.sqlite");
}

}  // namespace host
